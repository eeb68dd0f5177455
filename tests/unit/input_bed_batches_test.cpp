// The .bed fileset read in batches on the threads (BedFileset::readSideBySide) hands a
// collector exactly what the reading in order (BedFileset::read) hands it: the same
// variants with the same codes, the same skips and duplicate IDs, the same first error,
// at any number of threads, also where a batch or a thread's part ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "input/geneticMap.h"
#include "input/plinkFiles.h"
#include "input/variantCollector.h"
#include "testkit.h"

using namespace trevasc;

namespace {

// Every variant taken, with its codes, as one text.
class TranscriptSink final : public VariantCollector {
 public:
  TranscriptSink(GeneticMap& map, const GenotypeSamples& g)
      : VariantCollector(map, allRows(g), g.rowSize, stderr, false), rowSize_(g.rowSize) {}
  std::string transcript;

 private:
  static std::vector<int> allRows(const GenotypeSamples& g) {
    std::vector<int> rows;
    for (size_t i = 0; i < g.samples.size(); ++i) rows.push_back(g.rowOf[i]);
    return rows;
  }
  void keepCodes(const uint8_t* row) override {
    const TakenVariant& v = variants().back();
    transcript += std::string(id(v)) + ' ' + std::to_string(v.pos) + ' ' + std::to_string(v.cM) + ' ' +
                  std::to_string(v.freq) + ' ';
    for (size_t s = 0; s < rowSize_; ++s) transcript += char('0' + row[s]);
    transcript += '\n';
  }
  size_t rowSize_;
};

// What a reading gave: the transcript, the summary (skip counts, blocks), or the error.
struct Reading {
  std::string transcript, summary, error;
};

// threads 0: BedFileset::read; else readSideBySide on a pool of that many threads.
Reading readFileset(const std::string& prefix, const std::string& mapPath, int threads) {
  Reading r;
  r.error = testkit::fatalMessage([&] {
    GeneticMap map;
    map.open(mapPath, MapLayout::Auto);
    BedFileset bed;
    bed.open(prefix, SampleLists{"", "", ""});
    TranscriptSink sink(map, bed.samples());
    sink.expectVariants(size_t(bed.variantCount()));
    if (threads == 0) {
      bed.read(sink, ReadFilters{});
    } else {
      WorkerPool pool(threads);
      bed.readSideBySide(sink, ReadFilters{}, pool);
    }
    r.transcript = sink.transcript;
    FILE* f = std::tmpfile();
    SampleSummary summary;
    sink.printSummary(f, f, summary);
    std::rewind(f);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) r.summary.append(buffer, n);
    std::fclose(f);
  });
  return r;
}

// A fileset of `lines` .bim lines over 7 samples (two .bed bytes a variant, the last half
// padding) that holds every kind of line the reader tells apart, spread over the lines so that
// batches and parts end between them: chromosomes 1, 2 and X, then Y, MT and another contig;
// unplaced variants, indels, "." IDs, blank lines, an ID taken again far after its first use,
// variants without a call.  `edit(number, line)` may change a line (numbered from 1).
template <class Edit>
void writeFileset(const testkit::TempDir& dir, int lines, Edit edit) {
  std::ofstream fam(dir / "set.fam");
  for (int s = 0; s < 7; ++s) fam << "f" << s << " s" << s << " 0 0 " << (s % 2 + 1) << ' ' << (s < 4 ? 2 : 1) << '\n';
  std::ofstream bim(dir / "set.bim", std::ios::binary);
  std::string bed = "\x6c\x1b\x01";
  for (int i = 1; i <= lines; ++i) {
    const char* chr = i <= lines * 4 / 10 ? "1" : i <= lines * 7 / 10 ? "2" : i <= lines * 9 / 10 ? "X" : i <= lines * 19 / 20 ? "Y" : "MT";
    if (i > lines - 5) chr = "GL000192.1";
    std::string id = i % 97 == 0 ? "." : "rs" + std::to_string(i);
    if (i == lines / 2) id = "rs17";  // taken again, in another part and batch
    const long pos = i % 101 == 0 ? 0 : 1000L * i;
    const char* a1 = i % 89 == 0 ? "AT" : "A";
    std::string line = std::string(chr) + '\t' + id + "\t0\t" + std::to_string(pos) + '\t' + a1 + "\tG";
    line = edit(i, line);
    if (i % 1000 == 0) bim << "  \t\n";  // a blank line takes no .bed row
    bim << line << '\n';
    // Two bytes: samples 0-3, then samples 4-6 and a padding pair; every code somewhere,
    // and no call at all in every 53rd variant.
    const unsigned char b0 = i % 53 == 0 ? 0x55 : (unsigned char)(i * 37 % 256);
    const unsigned char b1 = i % 53 == 0 ? 0x15 : (unsigned char)((i * 11 + 5) % 64);
    bed += char(b0);
    bed += char(b1);
  }
  std::ofstream(dir / "set.bed", std::ios::binary) << bed;
  std::ofstream map(dir / "map.txt");
  map << "pos\tchr\tcM\n";
  for (const char* chr : {"1", "2", "X"})
    for (long p : {1L, 5000000L, 40000000L}) map << p << '\t' << chr << '\t' << double(p) / 1e6 << '\n';
}

}  // namespace

TEST(BedBatches, SameVariantsCodesAndCountsAsTheReadingInOrder) {
  testkit::TempDir dir;
  // 40,000 lines: at one thread a batch holds 2,048 (two parts of 1,024), so that the
  // variants cross many batches and parts at every thread count.
  writeFileset(dir, 40000, [](int, const std::string& line) { return line; });
  const Reading inOrder = readFileset(dir / "set", dir / "map.txt", 0);
  ASSERT_EQ(inOrder.error, "");
  ASSERT_NE(inOrder.transcript.find("rs17 "), std::string::npos);
  ASSERT_NE(inOrder.summary.find("duplicate ID"), std::string::npos);
  for (int threads : {1, 2, 3, 8}) {
    const Reading batches = readFileset(dir / "set", dir / "map.txt", threads);
    EXPECT_EQ(batches.error, "") << threads << " threads";
    EXPECT_EQ(batches.summary, inOrder.summary) << threads << " threads";
    EXPECT_TRUE(batches.transcript == inOrder.transcript) << threads << " threads: the variants differ";
  }
}

TEST(BedBatches, TheFirstErrorInInputOrderEndsTheRun) {
  struct Case {
    const char* name;
    int badLine;         // a malformed .bim line, 0: none
    int unsortedLine;    // a line moved back onto chromosome 1, 0: none
    const char* expect;  // the start of the message
  };
  const Case cases[] = {
      {"malformed, late in the last batch", 39990, 0, "ERROR: Malformed line 40029 in "},
      {"malformed, first line of a part", 4097, 0, "ERROR: Malformed line 4101 in "},
      {"unsorted before a malformed line", 30000, 20000, "ERROR: The input is not sorted: chromosome 1 appears again"},
      {"malformed before an unsorted line", 20000, 30000, "ERROR: Malformed line 20020 in "},
  };
  for (const Case& c : cases) {
    testkit::TempDir dir;
    writeFileset(dir, 40000, [&](int i, const std::string& line) {
      if (i == c.badLine) return std::string("1\tbroken\t0\tnot-a-position\tA\tG");
      if (i == c.unsortedLine) return "1\trs_back\t0\t" + std::to_string(1000L * i) + "\tA\tG";
      return line;
    });
    const Reading inOrder = readFileset(dir / "set", dir / "map.txt", 0);
    EXPECT_EQ(inOrder.error.rfind(c.expect, 0), 0u) << c.name << ": " << inOrder.error;
    for (int threads : {1, 4}) {
      const Reading batches = readFileset(dir / "set", dir / "map.txt", threads);
      EXPECT_EQ(batches.error, inOrder.error) << c.name << ", " << threads << " threads";
    }
  }
}
