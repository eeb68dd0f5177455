// The PLINK readers' decoding: .bed bytes to genotype codes, the alleles of a
// .ped variant and which of them is allele A.
#include <gtest/gtest.h>

#include "input/plinkFiles.h"

using namespace trevasc;

TEST(Bed, DecodesTwoBitsPerSampleLowBitsFirst) {
  unsigned char codes[4];
  // samples 0..3 = 11 (hom second allele), 10 (het), 01 (missing), 00 (hom first allele)
  decodeBedByte(0b00011011, codes);
  EXPECT_EQ(codes[0], kAA);
  EXPECT_EQ(codes[1], kAB);
  EXPECT_EQ(codes[2], kNoCallCode);
  EXPECT_EQ(codes[3], kBB);
}

TEST(PedAlleles, CallsAndAlleleA) {
  // Allele A is the more common allele; on a tie the first to appear.
  PedAlleles tie;
  bool half = false;
  EXPECT_EQ(tie.code("C", "T", half), PedAlleles::kHet);
  EXPECT_EQ(tie.code("T", "T", half), PedAlleles::kHomSecond);
  EXPECT_EQ(tie.code("C", "C", half), PedAlleles::kHomFirst);
  EXPECT_EQ(tie.code("0", "0", half), PedAlleles::kMissing);
  EXPECT_FALSE(half);
  EXPECT_TRUE(tie.firstIsA());
  EXPECT_EQ(tie.code("T", "C", half), PedAlleles::kHet);  // the order within a call does not matter
  EXPECT_TRUE(tie.firstIsA());
  EXPECT_EQ(tie.code("T", "T", half), PedAlleles::kHomSecond);
  EXPECT_FALSE(tie.firstIsA());
  EXPECT_FALSE(tie.multiAllelic);

  PedAlleles odd;
  EXPECT_EQ(odd.code("A", "0", half), PedAlleles::kMissing);
  EXPECT_TRUE(half);
  EXPECT_FALSE(odd.known[0]);  // a half-missing call names no allele
  EXPECT_EQ(odd.code("AT", "A", half), PedAlleles::kHet);  // alleles are whole texts
  EXPECT_EQ(odd.code("A", "G", half), PedAlleles::kMissing);
  EXPECT_TRUE(odd.multiAllelic);
}
