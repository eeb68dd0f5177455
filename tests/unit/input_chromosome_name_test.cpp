// Chromosome names as the genotype inputs write them (numbers, "chr" prefixes,
// X, Y, MT, PLINK codes 23-26).
#include <gtest/gtest.h>

#include "input/chromosomeName.h"

using namespace trevasc;

TEST(Chrom, Names) {
  struct Case {
    const char* name;
    bool plink;
    ChromKind kind;
    int number;
  } cases[] = {
      {"20", false, ChromKind::Autosome, 20}, {"chr20", false, ChromKind::Autosome, 20},
      {"01", false, ChromKind::Autosome, 1},  {"X", false, ChromKind::X, 0},
      {"chrX", false, ChromKind::X, 0},       {"Y", false, ChromKind::Y, 0},
      {"chrM", false, ChromKind::MT, 0},      {"MT", false, ChromKind::MT, 0},
      {"23", true, ChromKind::X, 0},          {"24", true, ChromKind::Y, 0},
      {"25", true, ChromKind::Other, 0},      {"26", true, ChromKind::MT, 0},
      {"23", false, ChromKind::Autosome, 23}, {"0", true, ChromKind::Other, 0},
      {"GL000192.1", false, ChromKind::Other, 0}, {"chr1_random", false, ChromKind::Other, 0},
      {"XY", true, ChromKind::Other, 0},      {"", false, ChromKind::Other, 0},
  };
  for (const Case& c : cases) {
    Chrom k = parseChrom(c.name, c.plink);
    EXPECT_EQ(k.kind, c.kind) << c.name;
    EXPECT_EQ(k.number, c.number) << c.name;
  }
  EXPECT_GT(parseChrom("X", false).key(), parseChrom("22", false).key());
  EXPECT_EQ(parseChrom("chrX", false).label(), "X");
  EXPECT_EQ(parseChrom("chr7", false).label(), "7");
}
