// Unit tests of the tricky pieces of trevasc-import's writer: variant IDs, allele frequencies
// and genotyping file names.  (The readers' tests are under tests/unit, input_*.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter.h"

using namespace imp;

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

TEST(SampleFiles, NamesAreSafeAndUnique) {
  auto names = genotypingFileNames({"NA1", "a/b", "a_b", "a b", ".hidden", "", "NA1"});
  EXPECT_EQ(names, (std::vector<std::string>{"NA1", "a_b", "a_b_2", "a_b_3", "_.hidden", "_", "NA1_2"}));
}
