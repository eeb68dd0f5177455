// The inputs of trevasc-import: VCF/BCF through htslib, and PLINK 1 binary and text filesets.
#pragma once

#include <string>
#include <vector>

#include "exporter.h"
#include "geneticMap.h"
#include "samples.h"

namespace imp {

struct Options {
  std::string vcf, bfile, file, map, out, patients, controls, freqFrom;
  MapLayout mapLayout = MapLayout::Auto;
  bool keepIndels = false;
  bool reserveX = false;
  double errorRate = 0.01;  // the screening rate written into the analysis file
};

void importVcf(const Options& o, GeneticMap& map);
void importPlink(const Options& o, GeneticMap& map);
void importPed(const Options& o, GeneticMap& map);

// The exporter's set-up from the chosen samples; rowOf maps an input sample to its place in
// the code row (-1: not decoded).
ExportSetup makeSetup(const Options& o, const std::vector<InputSample>& samples, const Selection& sel,
                      const std::vector<int>& rowOf, size_t rowSize, std::string description);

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

}  // namespace imp
