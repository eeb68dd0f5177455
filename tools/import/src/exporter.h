// The output side of trevasc-import: checks the order of the input, keeps the skip counts,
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

// The ID written for a variant: its own ID (up to the first ';') when it has one, else
// "chr:pos:A:B" (allele A first). IDs the genotype reader would misread are replaced too:
// digits only (a numbered line), a leading '#' or ':' (header syntax), more than 255 characters.
// Long allele texts are replaced by a hash of them.
void variantId(std::string_view rawId, const std::string& chrLabel, int64_t pos, std::string_view alleleA,
               std::string_view alleleB, std::string& out);

// The written value of an allele frequency: count of allele A over twice the called genotypes.
double alleleAFrequency(long nAA, long nAB, long nBB);

// File names of the genotyping files: the sample ID with every character other than
// letters, digits, '.', '-' and '_' replaced by '_', made unique by a suffix "_2", "_3", ...
std::vector<std::string> genotypingFileNames(const std::vector<std::string>& ids);


// The sink of the format readers: writes what they hand on.
class Exporter final : public VariantSink {
 public:
  Exporter(ExportSetup setup, GeneticMap& map);
  ~Exporter() override;

  // Every input record, in input order: counts it and checks the order (contig ids are the
  // input's own numbering of its contigs). Ends the run on unsorted input.
  void record(int contig, const char* contigName, int64_t pos) override;
  void skip(SkipReason r) override { ++skipped_[r]; }
  // A record without a usable position: counted and skipped, outside the order check.
  void unplaced() override {
    ++read_;
    ++skipped_[kPosition];
  }
  long recordsRead() const override { return read_; }
  const std::string& lastContigName() const override { return lastContigName_; }
  // The caller fills codes for all code-row samples, then calls add.
  uint8_t* codeRow() override { return row_.data(); }
  void add(const Chrom& c, int64_t pos, std::string_view rawId, std::string_view alleleA,
           std::string_view alleleB) override;
  // Writes the remaining genotypes, the annotation, the analysis file and the summary, with
  // the calls the reader's call filters took out.
  void finish(const CallFilterCounts& calls = {});

 private:
  struct Record {
    int32_t pos;
    double freq;
    double cM;
    uint64_t idOff;
    uint32_t idLen;
  };
  struct Block {
    int key;
    std::string label;
    std::string inputName;  // the input's name of the chromosome where the block begins
    size_t begin, end;
  };
  void flush();
  bool idSeen(std::string_view id, uint32_t recordIndex);
  std::string path(const std::string& name) const;
  void printSummary();

  ExportSetup s_;
  GeneticMap& map_;
  std::vector<uint8_t> row_;
  long read_ = 0;
  long skipped_[kReasons] = {};
  CallFilterCounts calls_;
  // order check
  int lastContig_ = -1;
  int64_t lastPos_ = 0;
  std::string lastContigName_;
  std::vector<char> contigSeen_;
  std::vector<std::string> contigNames_;
  // chromosome blocks of the annotation
  std::vector<Block> blocks_;
  std::vector<char> keySeen_;  // not used for X
  bool xSeen_ = false;
  ChromMap* curMap_ = nullptr;
  int curKey_ = -1;
  int64_t curPos_ = 0;
  // exported variants
  std::vector<Record> recs_;
  std::vector<char> ids_;
  std::vector<uint32_t> idTable_;  // open addressing: record index + 1, 0 empty
  std::string idTmp_;
  // current block of genotypes: codes of exported sample j at codes_[j * blockCap_ + v]
  size_t blockCap_ = 0;
  size_t blockFirst_ = 0;  // record index of the block's first variant
  size_t blockCount_ = 0;
  std::vector<uint8_t> codes_;
  std::vector<std::string> fileNames_;
  bool flushedOnce_ = false;
  std::vector<char> outBuf_;
};

// Creates a folder and its parents; false when that fails.
bool makeDirs(const std::string& path);

}  // namespace imp
