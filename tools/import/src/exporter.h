// The output side of trevasc-import: over the core's checks of the variants (VariantCollector),
// writes one genotyping file per exported sample in blocks of variants, and at the end the
// annotation file, the analysis file and the summary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "input/chromosomeName.h"
#include "input/geneticMap.h"
#include "input/readFilters.h"
#include "input/variantCollector.h"
#include "input/variantSink.h"

namespace imp {

// The readers, the map and the sink interface are the core's (src/input, src/formats).
using namespace trevasc;

struct ExportSetup {
  std::string outDir;                    // as given, without trailing '/'
  std::string inputDescription;          // for the summary
  std::vector<std::string> exportNames;  // sample IDs in pool order: patients, then controls
  std::vector<int> exportIndex;          // their index in the code row
  std::vector<int> freqIndex;            // frequency samples' index in the code row
  size_t nPatients = 0, nControls = 0, nInputSamples = 0;
  std::string poolsFrom, freqFrom;
  size_t codeRowSize = 0;
  bool reserveX = false;
  double screeningRate = 0.01;  // "::suspected genotyping error rate" of the analysis file
  CallFilters callFilters;       // for the summary
  const SiteMask* mask = nullptr;
  FILE* err = stderr;
  bool progress = true;
};

// The sink of the format readers: the checks and counts are the core's (VariantCollector); the
// exporter writes what it takes.
class Exporter final : public VariantCollector {
 public:
  Exporter(ExportSetup setup, GeneticMap& map);
  ~Exporter() override;
  // Writes the remaining genotypes, the annotation, the analysis file and the summary, with
  // the calls the reader's call filters took out.
  void finish(const CallFilterCounts& calls = {});

 private:
  void keepCodes(const uint8_t* row) override;
  void flush();
  std::string path(const std::string& name) const;
  SampleSummary sampleSummary() const;

  ExportSetup s_;
  CallFilterCounts calls_;
  // current block of genotypes: codes of exported sample j at codes_[j * blockCap_ + v]
  size_t blockCap_ = 0;
  size_t blockFirst_ = 0;  // index of the block's first variant
  size_t blockCount_ = 0;
  std::vector<uint8_t> codes_;
  std::vector<std::string> fileNames_;
  bool flushedOnce_ = false;
  std::vector<char> outBuf_;
};

// Creates a folder and its parents; false when that fails.
bool makeDirs(const std::string& path);

}  // namespace imp
