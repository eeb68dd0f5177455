// The two inputs of trevasc-import: VCF/BCF through htslib, and PLINK 1 binary filesets.
#pragma once

#include <string>
#include <vector>

#include "exporter.h"
#include "geneticMap.h"
#include "samples.h"

namespace imp {

struct Options {
  std::string vcf, bfile, map, out, patients, controls, freqFrom;
  MapLayout mapLayout = MapLayout::Auto;
  bool keepIndels = false;
  bool reserveX = false;
  double errorRate = 0.01;  // the screening rate written into the analysis file
};

void importVcf(const Options& o, GeneticMap& map);
void importPlink(const Options& o, GeneticMap& map);

// The exporter's set-up from the chosen samples; rowOf maps an input sample to its place in
// the code row (-1: not decoded).
ExportSetup makeSetup(const Options& o, const std::vector<InputSample>& samples, const Selection& sel,
                      const std::vector<int>& rowOf, size_t rowSize, std::string description);

// PLINK .bed byte to four genotype codes (allele A = the .bim second allele).
void decodeBedByte(unsigned char byte, unsigned char codes[4]);

}  // namespace imp
