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

  // Variants prepared side by side, for a reader that decodes a batch of its records on the
  // threads.  startBatch gives room for `slots` variants in `parts` parts; prepare, on the
  // threads (each part on one thread at a time, each slot once), works out from a variant's codes
  // what add would (its ID, the frequency samples' counts) and the consumer's share
  // (prepareCodes); addPrepared then takes the slot's variant, in input order, as add takes it.
  void startBatch(size_t slots, size_t parts);
  void prepare(size_t part, size_t slot, const Chrom& c, int64_t pos, std::string_view rawId,
               std::string_view alleleA, std::string_view alleleB, const uint8_t* codes);
  void addPrepared(const Chrom& c, size_t slot);

  // Room for about n variants, when the reader knows how many its input holds.
  void expectVariants(size_t n);
  const std::vector<TakenVariant>& variants() const { return taken_; }
  std::string_view id(const TakenVariant& v) const { return std::string_view(ids_.data() + v.idOff, v.idLen); }
  // The blocks holding variants, chromosomes ascending, X last.
  std::vector<ChromosomeBlock> blocksInOrder() const;
  bool xTaken() const { return xSeen_; }
  // Ends the progress line; the summary of the input, the map, the counts and the samples.
  // The warnings (a filter whose field some records lack) go to `warningsOut`, and are
  // returned, each a line.
  void endProgress();
  std::vector<std::string> printSummary(FILE* out, FILE* warningsOut, const SampleSummary& samples) const;

 protected:
  // The codes of the variant just taken (variants().back()), one per code-row sample.
  virtual void keepCodes(const uint8_t* row) = 0;
  // Room for the consumer's share of `slots` prepared variants (before they are prepared).
  virtual void reserveBatch(size_t slots);
  // The consumer's share of a variant prepared in `slot`, on a thread: by default its codes,
  // kept for keepPrepared.
  virtual void prepareCodes(size_t slot, const uint8_t* codes);
  // The variant of `slot` was just taken (variants().back()): by default keepCodes of the codes
  // prepareCodes kept.
  virtual void keepPrepared(size_t slot);

 private:
  // What prepare found for one variant.
  struct PreparedVariant {
    int64_t pos;
    long counts[4];  // the frequency samples' codes
    uint64_t idHash;
    uint32_t part, idOff, idLen;
  };
  // The scratch of one part of a batch, reused from batch to batch.
  struct PreparedPart {
    std::vector<char> ids;
    std::string id;
    std::string label;  // the label of chromosome `key`
    int key = -1;
  };
  bool idSeen(std::string_view id, uint64_t hash, uint32_t index);
  // The chromosome blocks and the order checks of a variant about to be taken.
  void enterChromosome(const Chrom& c, int64_t pos);
  // Takes the variant unless its ID was taken before.
  bool take(int64_t pos, std::string_view id, uint64_t hash, const long counts[4]);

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
  std::vector<uint64_t> idTable_;  // open addressing: the hash's high half, variant index + 1; 0 empty
  std::string idTmp_;
  // the batch of prepared variants
  std::vector<PreparedVariant> prepared_;
  std::vector<PreparedPart> parts_;
  std::vector<uint8_t> preparedCodes_;  // slot by slot, a code row each (the default prepareCodes)
};

}  // namespace trevasc
