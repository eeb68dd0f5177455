// Unit tests of the tricky pieces of trevasc-import: map interpolation, chromosome names,
// variant IDs, allele frequencies, .bed decoding and genotyping file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "chrom.h"
#include "exporter.h"
#include "geneticMap.h"
#include "samples.h"
#include "sources.h"
#include "textio.h"

using namespace imp;

// The points are set by hand, and finish() follows before the first at(). The two stretches have
// different slopes, 0.001 and 0.00025 cM a base, so a value taken from the wrong stretch shows.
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
  // Sorting has to carry each cM value along with its position. The raising works on the sorted
  // order, so the 3.0 at 3000 does not lift the points before it.
  m.finish();
  ASSERT_EQ(m.pos, (std::vector<int64_t>{1000, 2000, 3000, 4000}));
  EXPECT_EQ(m.cM, (std::vector<double>{1.0, 1.0, 3.0, 4.0}));
  EXPECT_DOUBLE_EQ(m.at(1500), 1.0);
  EXPECT_DOUBLE_EQ(m.at(2500), 2.0);
}

// The points lie 10 bases apart from 100 to 100090 and rise by 0.001 cM a base. A step of 777
// bases passes over more than 70 points at once, so a cursor that moved on by one point a call
// would lag behind.
TEST(ChromMap, ManyPointsWithTheCursorJumping) {
  ChromMap m;
  for (int i = 0; i < 10000; ++i) {
    m.pos.push_back(100 + 10 * i);
    m.cM.push_back(0.01 * i);
  }
  m.finish();
  for (int64_t p = 100; p < 100000; p += 777) EXPECT_NEAR(m.at(p), 0.001 * double(p - 100), 1e-9) << p;
  // The loop ended at 99556, so this asks for a place far back, midway between the points 50100
  // (50.00) and 50110 (50.01).
  EXPECT_NEAR(m.at(50105), 0.001 * 50005, 1e-9);
}

// With six decimals 0.0000004 would print as zero, so such values, and negative ones, are lifted
// to 0.000001.
TEST(GeneticPosition, ZeroAndTinyValuesBecomeTheSmallestWrittenValue) {
  EXPECT_EQ(writtenGeneticPosition(0.0), 0.000001);
  EXPECT_EQ(writtenGeneticPosition(-3.0), 0.000001);
  EXPECT_EQ(writtenGeneticPosition(0.0000004), 0.000001);
  EXPECT_EQ(writtenGeneticPosition(0.25), 0.25);
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", writtenGeneticPosition(0.0));
  EXPECT_STREQ(text, "0.000001");
}

TEST(Chrom, Names) {
  // With plink true the numbers 23, 24 and 26 stand for X, Y and MT and 25 is Other; without it 23
  // is a plain autosome number. The expected number is 0 for whatever is no autosome.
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

TEST(VariantId, OwnIdOrStableId) {
  std::string id;
  variantId("rs123", "20", 1000, "A", "G", id);
  EXPECT_EQ(id, "rs123");
  variantId("rs1;rs2", "20", 1000, "A", "G", id);
  EXPECT_EQ(id, "rs1");
  variantId(".", "20", 1000, "A", "G", id);
  EXPECT_EQ(id, "20:1000:A:G");
  variantId("", "X", 5, "C", ".", id);
  EXPECT_EQ(id, "X:5:C:.");
  variantId("12345", "3", 7, "T", "C", id);  // digits only would read as a numbered line
  EXPECT_EQ(id, "3:7:T:C");
  variantId("#7", "3", 7, "T", "C", id);  // header syntax of the genotyping files
  EXPECT_EQ(id, "3:7:T:C");
  variantId("::x", "3", 7, "T", "C", id);
  EXPECT_EQ(id, "3:7:T:C");
  variantId(std::string(256, 'r'), "3", 7, "T", "C", id);
  EXPECT_EQ(id, "3:7:T:C");
  variantId("AX-1234", "3", 7, "T", "C", id);
  EXPECT_EQ(id, "AX-1234");
  // Long alleles give way to an "h" and 16 further characters: 5 for "1:9:h" plus 16 is 21. The
  // second call shows that the same variant gets the same ID again.
  const std::string longAllele(60, 'A');
  variantId(".", "1", 9, longAllele, "T", id);
  EXPECT_EQ(id.rfind("1:9:h", 0), 0u);
  EXPECT_EQ(id.size(), 5u + 16u);
  std::string again;
  variantId(".", "1", 9, longAllele, "T", again);
  EXPECT_EQ(id, again);
}

// The arguments count the AA, AB and BB calls. Each call carries two alleles, so 2 AA and 1 AB
// give 2 * 2 + 1 = 5 of 6.
TEST(AlleleFrequency, CountsAllelesOfCalledGenotypes) {
  EXPECT_DOUBLE_EQ(alleleAFrequency(1, 0, 0), 1.0);
  EXPECT_DOUBLE_EQ(alleleAFrequency(0, 0, 3), 0.0);
  EXPECT_DOUBLE_EQ(alleleAFrequency(1, 1, 1), 0.5);
  EXPECT_DOUBLE_EQ(alleleAFrequency(2, 1, 0), 5.0 / 6.0);
}

// The four codes differ, so reading the pairs from the high bits down would give kBB for codes[0]
// and fail.
TEST(Bed, DecodesTwoBitsPerSampleLowBitsFirst) {
  unsigned char codes[4];
  // samples 0..3 = 11 (hom second allele), 10 (het), 01 (missing), 00 (hom first allele)
  decodeBedByte(0b00011011, codes);
  EXPECT_EQ(codes[0], kAA);
  EXPECT_EQ(codes[1], kAB);
  EXPECT_EQ(codes[2], kNoCallCode);
  EXPECT_EQ(codes[3], kBB);
}

TEST(SampleFiles, NamesAreSafeAndUnique) {
  auto names = genotypingFileNames({"NA1", "a/b", "a_b", "a b", ".hidden", "", "NA1"});
  EXPECT_EQ(names, (std::vector<std::string>{"NA1", "a_b", "a_b_2", "a_b_3", "_.hidden", "_", "NA1_2"}));
}

TEST(TextReader, ReadsCrLfAndBlanks) {
  std::string path = testing::TempDir() + "/import_textreader.txt";
  {
    // Binary mode keeps "\r\n" as written, and the inner block closes the file, flushing it,
    // before the reader opens it.
    std::ofstream f(path, std::ios::binary);
    f << "a b\r\n\tc\t d \n";
  }
  TextReader in;
  ASSERT_TRUE(in.open(path));
  std::string_view line;
  std::vector<std::string_view> fields;
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "a b");
  ASSERT_TRUE(in.next(line));
  // The fields point into the reader's buffer, so they are compared before next() is called again.
  splitBlanks(line, fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"c", "d"}));
  EXPECT_FALSE(in.next(line));
  std::remove(path.c_str());
}

TEST(Numbers, WholeFieldParses) {
  int64_t i;
  double d;
  EXPECT_TRUE(parseInt64("123", i));
  EXPECT_EQ(i, 123);
  EXPECT_FALSE(parseInt64("12x", i));
  EXPECT_FALSE(parseInt64("", i));
  EXPECT_FALSE(parseInt64("pos", i));
  EXPECT_TRUE(parseDouble("0.5", d));
  EXPECT_TRUE(parseDouble("1e-3", d));
  EXPECT_FALSE(parseDouble("cM", d));
  // strtod accepts "nan" as a whole, so only the value test refuses it.
  EXPECT_FALSE(parseDouble("nan", d));
}

TEST(GeneticMapFile, ChromosomeFromTheFileName) {
  // A "chr" with no chromosome name after it, or with one that runs on into a letter, is expected
  // to give nothing, while an underscore or a dot ends the name, so "chrX_par1" is X.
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

TEST(PedAlleles, CallsAndAlleleA) {
  // Allele A is the more common allele; on a tie the first to appear.
  PedAlleles tie;
  bool half = false;
  // Allele counts after each call, C then T: 1 and 1, 1 and 3, 3 and 3. The missing call adds
  // none, so the tie stands and C stays allele A.
  EXPECT_EQ(tie.code("C", "T", half), PedAlleles::kHet);
  EXPECT_EQ(tie.code("T", "T", half), PedAlleles::kHomSecond);
  EXPECT_EQ(tie.code("C", "C", half), PedAlleles::kHomFirst);
  EXPECT_EQ(tie.code("0", "0", half), PedAlleles::kMissing);
  EXPECT_FALSE(half);
  EXPECT_TRUE(tie.firstIsA());
  EXPECT_EQ(tie.code("T", "C", half), PedAlleles::kHet);  // the order within a call does not matter
  EXPECT_TRUE(tie.firstIsA());
  // The counts were 4 and 4 after the last call and are now 4 and 6, so T has become the more
  // common allele.
  EXPECT_EQ(tie.code("T", "T", half), PedAlleles::kHomSecond);
  EXPECT_FALSE(tie.firstIsA());
  EXPECT_FALSE(tie.multiAllelic);

  PedAlleles odd;
  EXPECT_EQ(odd.code("A", "0", half), PedAlleles::kMissing);
  EXPECT_TRUE(half);
  EXPECT_FALSE(odd.known[0]);  // a half-missing call names no allele
  // AT and A fill the two places, as the half-missing A before took none; G is then a third
  // allele.
  EXPECT_EQ(odd.code("AT", "A", half), PedAlleles::kHet);  // alleles are whole texts
  EXPECT_EQ(odd.code("A", "G", half), PedAlleles::kMissing);
  EXPECT_TRUE(odd.multiAllelic);
}
