// PLINK 1 filesets read for export: the binary PREFIX.bed/.bim/.fam (SNP-major)
// and the text PREFIX.ped/.map; their samples first, then their variants into a
// VariantSink.  Faults end the run through the suite's one fatal error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "input/readFilters.h"
#include "input/variantSink.h"

namespace trevasc {

// PLINK .bed byte to four genotype codes (allele A = the .bim second allele).
void decodeBedByte(unsigned char byte, unsigned char codes[4]);

// The alleles of one .ped variant in the order they first appear, and how often each appears.
struct PedAlleles {
  enum Call : uint8_t { kMissing = 0, kHomFirst = 1, kHomSecond = 2, kHet = 3 };
  std::string allele[2];
  bool known[2] = {false, false};
  long count[2] = {0, 0};
  bool multiAllelic = false;

  // The call of a pair of allele texts ("0" is missing; halfMissing when only one is). A third
  // allele marks the variant multi-allelic and gives a missing call.
  Call code(std::string_view a, std::string_view b, bool& halfMissing);
  // Whether the first allele to appear is allele A: it is the more common one, or as common.
  bool firstIsA() const;

 private:
  int index(std::string_view a);
};

// PREFIX.bed/.bim/.fam: open() reads the .fam, counts the .bim, checks the .bed's mode and
// size and chooses the pools (lists, else the .fam phenotypes); read() hands on the variants.
class BedFileset {
 public:
  BedFileset() = default;
  BedFileset(const BedFileset&) = delete;
  BedFileset& operator=(const BedFileset&) = delete;
  ~BedFileset();
  void open(const std::string& prefix, const SampleLists& lists);
  const GenotypeSamples& samples() const { return samples_; }
  // The variants of the .bim, counted by open().
  long variantCount() const { return variantCount_; }
  void read(VariantSink& sink, const ReadFilters& filters);

 private:
  std::string famPath_, bimPath_, bedPath_;
  long variantCount_ = 0;
  GenotypeSamples samples_;
  size_t bytesPer_ = 0;
  FILE* bed_ = nullptr;
};

// PREFIX.ped/.map: open() reads both whole (the calls two bits each) and chooses the pools
// (lists, else the .ped phenotypes); read() hands on the variants, allele A the more common.
class PedFileset {
 public:
  void open(const std::string& prefix, const SampleLists& lists);
  const GenotypeSamples& samples() const { return samples_; }
  void read(VariantSink& sink, const ReadFilters& filters);

 private:
  struct Variant {
    uint32_t chr;  // index into chrNames_
    uint32_t idOff, idLen;
    int64_t pos;
  };
  GenotypeSamples samples_;
  std::vector<Variant> vars_;
  std::vector<std::string> chrNames_;
  std::vector<char> ids_;
  std::vector<PedAlleles> alleles_;
  std::vector<uint8_t> calls_;  // one row of bytes per sample
};

}  // namespace trevasc
