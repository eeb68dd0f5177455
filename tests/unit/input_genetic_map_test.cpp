// The genetic map of the importer: interpolation between map points, the
// smallest written genetic position, the chromosome a map file's name names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/error.h"
#include "common/parallel.h"
#include "input/geneticMap.h"

using namespace trevasc;

TEST(ChromMap, InterpolatesLinearlyAndHoldsFlatBeyondTheEnds) {
  ChromMap m;
  m.pos = {1000, 2000, 4000};
  m.cM = {1.0, 2.0, 2.5};
  m.finish();
  EXPECT_DOUBLE_EQ(m.at(1), 1.0);       // before the first point: its value
  EXPECT_DOUBLE_EQ(m.at(1000), 1.0);
  EXPECT_DOUBLE_EQ(m.at(1500), 1.5);
  EXPECT_DOUBLE_EQ(m.at(2000), 2.0);
  EXPECT_DOUBLE_EQ(m.at(3000), 2.25);
  EXPECT_DOUBLE_EQ(m.at(4000), 2.5);
  EXPECT_DOUBLE_EQ(m.at(9000000), 2.5);  // after the last point: its value
  // Going back (a new chromosome walk) still gives right values.
  EXPECT_DOUBLE_EQ(m.at(1250), 1.25);
}

TEST(ChromMap, SortsPointsAndNeverDecreases) {
  ChromMap m;
  m.pos = {3000, 1000, 2000, 4000};
  m.cM = {3.0, 1.0, 0.5, 4.0};  // after sorting, 2000 has 0.5 < 1.0: raised to 1.0
  m.finish();
  ASSERT_EQ(m.pos, (std::vector<int64_t>{1000, 2000, 3000, 4000}));
  EXPECT_EQ(m.cM, (std::vector<double>{1.0, 1.0, 3.0, 4.0}));
  EXPECT_DOUBLE_EQ(m.at(1500), 1.0);
  EXPECT_DOUBLE_EQ(m.at(2500), 2.0);
}

TEST(ChromMap, ManyPointsWithTheCursorJumping) {
  ChromMap m;
  for (int i = 0; i < 10000; ++i) {
    m.pos.push_back(100 + 10 * i);
    m.cM.push_back(0.01 * i);
  }
  m.finish();
  for (int64_t p = 100; p < 100000; p += 777) EXPECT_NEAR(m.at(p), 0.001 * double(p - 100), 1e-9) << p;
  EXPECT_NEAR(m.at(50105), 0.001 * 50005, 1e-9);
}

TEST(GeneticPosition, ZeroAndTinyValuesBecomeTheSmallestWrittenValue) {
  EXPECT_EQ(writtenGeneticPosition(0.0), 0.000001);
  EXPECT_EQ(writtenGeneticPosition(-3.0), 0.000001);
  EXPECT_EQ(writtenGeneticPosition(0.0000004), 0.000001);
  EXPECT_EQ(writtenGeneticPosition(0.25), 0.25);
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", writtenGeneticPosition(0.0));
  EXPECT_STREQ(text, "0.000001");
}

TEST(GeneticMapFile, ChromosomeFromTheFileName) {
  struct Case {
    const char* path;
    bool found;
    ChromKind kind;
    int number;
  } cases[] = {
      {"chr7.txt", true, ChromKind::Autosome, 7},
      {"maps/chr20.b37.gmap.gz", true, ChromKind::Autosome, 20},
      {"genetic_map_chr1_combined_b37.txt", true, ChromKind::Autosome, 1},
      {"chrX.b37.gmap.gz", true, ChromKind::X, 0},
      {"hapmap/genetic_map_GRCh37_chrX.txt", true, ChromKind::X, 0},
      {"chrX_par1.b37.gmap.gz", true, ChromKind::X, 0},
      {"Chr12", true, ChromKind::Autosome, 12},
      {"chrY.txt", true, ChromKind::Y, 0},
      {"chr1/map.txt", false, ChromKind::Other, 0},   // a folder name does not count
      {"chr1x.txt", false, ChromKind::Other, 0},      // "chr1" followed by a letter
      {"chrom1.txt", false, ChromKind::Other, 0},
      {"rates.txt", false, ChromKind::Other, 0},
      {"chr.txt", false, ChromKind::Other, 0},
      {"achr2_chr3.txt", true, ChromKind::Autosome, 2},  // the first that names one
  };
  for (const Case& c : cases) {
    Chrom got;
    EXPECT_EQ(chromFromFileName(c.path, got), c.found) << c.path;
    if (!c.found) continue;
    EXPECT_EQ(got.kind, c.kind) << c.path;
    EXPECT_EQ(got.number, c.number) << c.path;
  }
}

// A map file read on a pool's threads, batch by batch, gives the points and the first error
// of the reading on one thread: comments, blank lines and a header before the points, every
// chromosome of the layout, and a malformed line far into the file.
TEST(GeneticMapFile, ReadOnThreadsAsOnOne) {
  char folder[] = "/tmp/trevasc-mapXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string good = std::string(folder) + "/good.txt", bad = std::string(folder) + "/bad.txt";
  for (const bool broken : {false, true}) {
    FILE* f = std::fopen((broken ? bad : good).c_str(), "w");
    std::fputs("# a map\n\npos\tchr\tcM\n", f);
    for (int i = 1; i <= 30000; ++i) {
      if (i % 700 == 0) std::fputs("# between\n  \n", f);
      const char* chr = i <= 12000 ? "1" : i <= 20000 ? "chr2" : i <= 29000 ? "X" : "Y";
      if (broken && i == 25001) std::fputs("2500100\tX\tnot-a-cM\n", f);
      std::fprintf(f, "%d\t%s\t%.6f\n", 100 * i, chr, i * 0.001);
    }
    std::fclose(f);
  }
  const Chrom chromosomes[] = {parseChrom("1", false), parseChrom("2", false), parseChrom("X", false)};
  GeneticMap alone;
  alone.open(good, MapLayout::Auto);
  for (int threads : {1, 3, 8}) {
    WorkerPool pool(threads);
    GeneticMap shared;
    shared.open(good, MapLayout::Auto, &pool);
    for (const Chrom& c : chromosomes) {
      EXPECT_EQ(shared.forChromosome(c).pos, alone.forChromosome(c).pos) << c.label() << ", " << threads;
      EXPECT_EQ(shared.forChromosome(c).cM, alone.forChromosome(c).cM) << c.label() << ", " << threads;
    }
    EXPECT_EQ(shared.forChromosome(chromosomes[1]).pos.size(), 8000u);
    std::string error;
    try {
      GeneticMap broken;
      broken.open(bad, MapLayout::Auto, &pool);
    } catch (const FatalError& e) {
      error = e.message();
    }
    // Line 25,001 of the points comes after 3 header lines and 35 comment-and-blank pairs.
    EXPECT_EQ(error, "ERROR: Malformed line 25074 in genetic map " + bad + ".\n") << threads;
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
  rmdir(folder);
}
