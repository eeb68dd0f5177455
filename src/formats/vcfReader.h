// VCF and BCF (plain, gzip or bgzip) read through htslib for export: the samples
// first (with the pools chosen from the lists), then the variants into a
// VariantSink.  Faults end the run through the suite's one fatal error.
#pragma once

#include <memory>
#include <string>

#include "common/parallel.h"
#include "input/readFilters.h"
#include "input/variantCollector.h"
#include "input/variantSink.h"

namespace trevasc {

class VcfReader {
 public:
  VcfReader();
  VcfReader(const VcfReader&) = delete;
  VcfReader& operator=(const VcfReader&) = delete;
  ~VcfReader();
  // Opens the file, reads its header and chooses the pools (all samples without lists); only
  // the samples exported or giving frequencies are decoded.
  void open(const std::string& path, const SampleLists& lists);
  const GenotypeSamples& samples() const { return samples_; }
  // Hands on every record; a damaged or cut stream and a malformed record end the run.
  // The filters skip sites (indels, the mask) and turn calls into no-calls (GQ, DP, the
  // allele balance of heterozygous calls from AD); counts takes the calls they took out.
  void read(VariantSink& sink, const ReadFilters& filters, CallFilterCounts& counts);
  // The same into a collector, in batches: each batch's records read (and parsed by htslib) in
  // order, their calls decoded, filtered and prepared (VariantCollector::prepare) on the pool's
  // threads part by part, then handed on in input order with the checks and messages of read().
  void readSideBySide(VariantCollector& sink, const ReadFilters& filters, CallFilterCounts& counts,
                      WorkerPool& pool);

 public:
  // The buffers htslib fills with a record's GQ, DP and AD, reused from record to record.
  struct FormatBuffers {
    int32_t* quality = nullptr;
    float* qualityFloat = nullptr;
    int32_t* depth = nullptr;
    int32_t* alleleDepth = nullptr;
    int qualityCap = 0, qualityFloatCap = 0, depthCap = 0, alleleDepthCap = 0;
    FormatBuffers() = default;
    FormatBuffers(const FormatBuffers&) = delete;
    FormatBuffers& operator=(const FormatBuffers&) = delete;
    ~FormatBuffers();
  };

 private:
  // Ends the run when the records ended on a fault (r: bcf_read's last result).
  void endOfRecords(int r, const VariantSink& sink, int64_t lastPos) const;
  struct Handles;  // the htslib file, header, record and genotype buffer
  std::unique_ptr<Handles> h_;
  std::string path_;
  GenotypeSamples samples_;
};

}  // namespace trevasc
