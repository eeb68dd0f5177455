// Chromosome names as the genotype inputs write them (numbers, "chr" prefixes,
// X, Y, MT, PLINK codes 23-26).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/annotation.h"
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

// The input's own names from the analysis file's lines, by the annotation's numbering: X is the
// last slot only when the annotation holds X; labels the annotation lacks name nothing.
TEST(ChromosomeSpellings, NamedByTheAnnotationsNumbers) {
  const std::vector<std::string> lines = {"1\tchr1", "2 chr2", "X\tchrX", "9\tchr9", "0\tchr0"};
  ChromosomeSpellings withX;
  nameChromosomes(lines, true, 3, withX);  // chromosomes 1, 2 and X in slot 3
  ASSERT_NE(withX.of(1), nullptr);
  EXPECT_EQ(*withX.of(1), "chr1");
  EXPECT_EQ(*withX.of(2), "chr2");
  ASSERT_NE(withX.of(3), nullptr);
  EXPECT_EQ(*withX.of(3), "chrX");
  EXPECT_EQ(withX.of(9), nullptr);
  EXPECT_EQ(withX.of(0), nullptr);

  ChromosomeSpellings withoutX;
  nameChromosomes({"1\tchr1", "X\tchrX", "3\tchr3"}, false, 3, withoutX);  // 1..3, no X line
  EXPECT_EQ(*withoutX.of(1), "chr1");
  EXPECT_EQ(*withoutX.of(3), "chr3");  // the highest number stands in the X slot under its own name
  EXPECT_EQ(withoutX.of(2), nullptr);

  // With X in the annotation, a number in the X slot is no chromosome of the input.
  ChromosomeSpellings shadowed;
  nameChromosomes({"3\tchr3"}, true, 3, shadowed);
  EXPECT_EQ(shadowed.of(3), nullptr);

  EXPECT_TRUE(hasChromosomePrefix("chr7"));
  EXPECT_TRUE(hasChromosomePrefix("CHRX"));
  EXPECT_FALSE(hasChromosomePrefix("7"));
  EXPECT_FALSE(hasChromosomePrefix("chr"));
}
