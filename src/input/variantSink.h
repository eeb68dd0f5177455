// What a genotype-format reader (VCF/BCF, PLINK) hands on: its samples and the
// pools chosen from them, and every variant with one genotype code per sample
// of the code row, to a VariantSink (the importer's exporter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/chromosomeName.h"
#include "input/sampleLists.h"

namespace trevasc {

// Why a variant is not exported.
enum SkipReason {
  kMultiAllelic,
  kIndel,
  kChrY,
  kChrMT,
  kOtherContig,
  kMasked,  // in a region of the mask
  kPosition,
  kNoCall,
  kDuplicateId,
  kReasons
};

// Genotype codes of the code row (as the genotyping files write them: NoCall, AA, BB, AB).
enum : uint8_t { kNoCallCode = 0, kAA = 1, kBB = 2, kAB = 3 };

// The samples of an input, read before its variants.
struct GenotypeSamples {
  std::vector<InputSample> samples;  // in input order
  Selection selection;
  std::vector<int> rowOf;  // an input sample's place in the code row (-1: not decoded)
  size_t rowSize = 0;      // codes in a row
  std::string kind;        // "VCF", "BCF", ".bed/.bim/.fam", ".ped/.map"
};

class VariantSink {
 public:
  virtual ~VariantSink() = default;
  // Every input record, in input order (contig ids are the input's own numbering of its
  // contigs); the sink checks the order.
  virtual void record(int contig, const char* contigName, int64_t pos) = 0;
  // A recorded variant that is not exported.
  virtual void skip(SkipReason r) = 0;
  // A record without a usable position: counted and skipped, outside the order check.
  virtual void unplaced() = 0;
  virtual long recordsRead() const = 0;
  virtual const std::string& lastContigName() const = 0;
  // The reader fills the codes of every code-row sample, then calls add.
  virtual uint8_t* codeRow() = 0;
  virtual void add(const Chrom& c, int64_t pos, std::string_view rawId, std::string_view alleleA,
                   std::string_view alleleB) = 0;
};

}  // namespace trevasc
