// VCF and BCF (plain, gzip or bgzip) read through htslib for export: the samples
// first (with the pools chosen from the lists), then the variants into a
// VariantSink.  Faults end the run through the suite's one fatal error.
#pragma once

#include <memory>
#include <string>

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
  void read(VariantSink& sink, bool keepIndels);

 private:
  struct Handles;  // the htslib file, header, record and genotype buffer
  std::unique_ptr<Handles> h_;
  std::string path_;
  GenotypeSamples samples_;
};

}  // namespace trevasc
