// The variants a format reader hands on, taken the one way for every consumer
// (the importer's writer, the store of a run read straight from the input):
// the order check, the skip counts, the variant IDs and their duplicates, the
// allele frequencies and the genetic positions, the chromosome blocks, and
// the summary of what was taken.  A consumer derives from VariantCollector and
// keeps the codes of every variant taken (keepCodes).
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

namespace trevasc {

// The ID written for a variant: its own ID (up to the first ';') when it has one, else
// "chr:pos:A:B" (allele A first). IDs the genotype reader would misread are replaced too:
// digits only (a numbered line), a leading '#' or ':' (header syntax), more than 255 characters.
// Long allele texts are replaced by a hash of them.
void variantId(std::string_view rawId, const std::string& chrLabel, int64_t pos, std::string_view alleleA,
               std::string_view alleleB, std::string& out);

// The allele frequency: count of allele A over twice the called genotypes.
double alleleAFrequency(long nAA, long nAB, long nBB);

// The names of the subjects' genotyping files (without ".txt"): the sample ID with every
// character other than letters, digits, '.', '-' and '_' replaced by '_', made unique by a
// suffix "_2", "_3", ...  The analysis names its subjects by them, imported or not.
std::vector<std::string> genotypingFileNames(const std::vector<std::string>& ids);

// One variant taken.
struct TakenVariant {
  int32_t pos;
  double freq;  // allele A frequency in the frequency samples
  double cM;    // the written genetic position (at least kMinGeneticPosition)
  uint64_t idOff;
  uint32_t idLen;
};

// The variants of one chromosome, in input order: variants()[begin, end).
struct ChromosomeBlock {
  Chrom chrom;
  std::string label;
  std::string inputName;  // the input's name of the chromosome where the block begins
  size_t begin, end;
};

// What the summary says of the samples and of the reader's filters.
struct SampleSummary {
  std::string inputDescription;  // "Input: PATH (KIND, N samples)"
  size_t inputSamples = 0, patients = 0, controls = 0;
  std::string poolsFrom, freqFrom;
  CallFilters callFilters;
  CallFilterCounts calls;  // the calls the filters took out
  const SiteMask* mask = nullptr;
};

// The input's description line of the summary.
std::string inputDescription(const std::string& input, const GenotypeSamples& samples);

class VariantCollector : public VariantSink {
 public:
  // freqIndex: the frequency samples' places in the code row; progress: "Variants read"
  // lines on `err`.
  VariantCollector(GeneticMap& map, std::vector<int> freqIndex, size_t codeRowSize, FILE* err, bool progress);
  ~VariantCollector() override;

  // Every input record, in input order: counts it and checks the order (contig ids are the
  // input's own numbering of its contigs). Ends the run on unsorted input.
  void record(int contig, const char* contigName, int64_t pos) override;
  void skip(SkipReason r) override { ++skipped_[r]; }
  void unplaced() override {
    ++read_;
    ++skipped_[kPosition];
  }
  long recordsRead() const override { return read_; }
  const std::string& lastContigName() const override { return lastContigName_; }
  uint8_t* codeRow() override { return row_.data(); }
  void add(const Chrom& c, int64_t pos, std::string_view rawId, std::string_view alleleA,
           std::string_view alleleB) final;

  // Room for about n variants, when the reader knows how many its input holds.
  void expectVariants(size_t n);
  const std::vector<TakenVariant>& variants() const { return taken_; }
  std::string_view id(const TakenVariant& v) const { return std::string_view(ids_.data() + v.idOff, v.idLen); }
  // The blocks holding variants, chromosomes ascending, X last.
  std::vector<ChromosomeBlock> blocksInOrder() const;
  bool xTaken() const { return xSeen_; }
  // Ends the progress line; the summary of the input, the map, the counts and the samples.
  void endProgress();
  void printSummary(FILE* out, const SampleSummary& samples) const;

 protected:
  // The codes of the variant just taken (variants().back()), one per code-row sample.
  virtual void keepCodes(const uint8_t* row) = 0;

 private:
  bool idSeen(std::string_view id, uint32_t index);

  GeneticMap& map_;
  std::vector<int> freqIndex_;
  FILE* err_;
  bool progress_;
  std::vector<uint8_t> row_;
  long read_ = 0;
  long skipped_[kReasons] = {};
  // order check
  int lastContig_ = -1;
  int64_t lastPos_ = 0;
  std::string lastContigName_;
  std::vector<char> contigSeen_;
  // chromosome blocks, in input order
  std::vector<ChromosomeBlock> blocks_;
  std::vector<char> keySeen_;  // not used for X
  bool xSeen_ = false;
  ChromMap* curMap_ = nullptr;
  int curKey_ = -1;
  int64_t curPos_ = 0;
  // variants taken
  std::vector<TakenVariant> taken_;
  std::vector<char> ids_;
  std::vector<uint32_t> idTable_;  // open addressing: variant index + 1, 0 empty
  std::string idTmp_;
};

}  // namespace trevasc
