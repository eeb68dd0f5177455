// The filters of the genotype readers: which call a call filter takes out and
// under which filter it is counted, the mask's BED coordinates, and the
// allele-balance range as typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "input/readFilters.h"

using namespace trevasc;

namespace {

// Builds the key for a numbered chromosome; the X cases below spell out their Chrom with number 0
// instead.
Chrom autosome(int n) { return Chrom{ChromKind::Autosome, n}; }

}  // namespace

// Each case passes judgeCall() one call against GQ 20, DP 10 and an alt share of 0.25 to 0.75, all
// ends included. A call that fails several filters is counted once, in the order GQ, DP, balance:
// {30, 5, 4, 1} has a share of 1/5, outside the range, yet its verdict is lowDepth.
TEST(CallFilters, Verdicts) {
    CallFilters all;
    all.minQuality = 20;
    all.minDepth = 10;
    all.balanceOn = true;
    all.balanceLow = 0.25;
    all.balanceHigh = 0.75;
    // A missing value fails no filter, and one missing AD value is enough to leave the balance
    // unjudged.
    const int32_t M = kMissingValue;
    struct Case {
        const char* what;
        bool het;
        // In the order GQ, DP, reads of the reference allele, reads of the alt allele. The share
        // is alt over the sum of both: 31 and 9 give 9/40 = 0.225, just below the range. It is
        // judged for heterozygous calls only.
        CallValues values;
        CallVerdict verdict;
    } cases[] = {
        {"every value passes", true, {30, 20, 10, 10}, CallVerdict::kept},
        {"GQ at the minimum", true, {20, 20, 10, 10}, CallVerdict::kept},
        {"GQ one below", false, {19, 20, 20, 0}, CallVerdict::lowQuality},
        {"DP at the minimum", false, {30, 10, 10, 0}, CallVerdict::kept},
        {"DP one below", false, {30, 9, 9, 0}, CallVerdict::lowDepth},
        {"low GQ counted before low DP", false, {5, 2, 2, 0}, CallVerdict::lowQuality},
        {"low DP counted before the balance", true, {30, 5, 4, 1}, CallVerdict::lowDepth},
        {"alt share at the low end", true, {30, 40, 30, 10}, CallVerdict::kept},
        {"alt share at the high end", true, {30, 40, 10, 30}, CallVerdict::kept},
        {"alt share just below", true, {30, 40, 31, 9}, CallVerdict::offBalance},
        {"alt share just above", true, {30, 40, 9, 31}, CallVerdict::offBalance},
        {"homozygous call of lopsided reads", false, {30, 40, 39, 1}, CallVerdict::kept},
        {"missing GQ and DP", true, {M, M, 10, 10}, CallVerdict::kept},
        {"missing AD", true, {30, 40, M, M}, CallVerdict::kept},
        {"one AD value missing", true, {30, 40, 40, M}, CallVerdict::kept},
        {"no reads in AD", true, {30, 40, 0, 0}, CallVerdict::kept},
    };
    for (const Case& c : cases) EXPECT_EQ(judgeCall(all, c.het, c.values), c.verdict) << c.what;

    // Filters that are off take nothing out.
    const CallFilters none;
    EXPECT_FALSE(none.any());
    // GQ 0, DP 0 and a share of 1/101 would each fail the filters above.
    EXPECT_EQ(judgeCall(none, true, CallValues{0, 0, 100, 1}), CallVerdict::kept);
}

TEST(SiteMask, BedCoordinatesAndNames) {
    // mkstemp() writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/trevasc-mask-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    // Header, comment and blank lines come before the regions, fields are split by tabs or spaces,
    // and names come with and without "chr".
    std::fputs("browser position chr1\ntrack name=dups\n# chrom start end\n\n"
               "chr1\t100\t200\n1 150 300 extra columns\n7\t1000\t1001\nchrX\t0\t10\nGL000192.1\t0\t100000\n"
               "2\t50\t50\n",
               f);
    std::fclose(f);
    SiteMask mask;
    mask.read(path);
    std::remove(path);
    struct Case {
        Chrom chrom;
        int64_t pos;  // 1-based
        bool masked;
    } cases[] = {
        {autosome(1), 100, false},  // BED start 100 is 1-based 101
        {autosome(1), 101, true},
        {autosome(1), 250, true},   // the second line, spelt "1", joins the first
        {autosome(1), 300, true},   // the end is the last base
        {autosome(1), 301, false},
        {autosome(7), 1000, false},
        {autosome(7), 1001, true},
        {autosome(7), 1002, false},
        {Chrom{ChromKind::X, 0}, 1, true},
        {Chrom{ChromKind::X, 0}, 11, false},
        {autosome(2), 50, false},   // an empty region masks nothing
        {autosome(2), 51, false},
        {autosome(3), 101, false},  // a chromosome without regions
    };
    for (const Case& c : cases) EXPECT_EQ(mask.contains(c.chrom, c.pos), c.masked) << c.chrom.label() << ":" << c.pos;
}

TEST(SiteMask, ManyRegionsInAnyOrder) {
    // Regions given out of order and nested: the lookup still finds each one.
    SiteMask mask;
    // Added from the highest start down. Region k covers the 1-based positions 1000k + 1 to 1000k
    // + 10.
    for (int k = 99; k >= 0; --k) mask.addRegion(autosome(1), 1000 * k, 1000 * k + 10);
    mask.addRegion(autosome(1), 5000, 5005);  // inside the region at 5000
    // Covers 4991 to 6005 and so overlaps 5001-5010 and 6001-6010; together they mask 4991 to 6010
    // without a gap.
    mask.addRegion(autosome(1), 4990, 6005);  // spanning two
    // Regions added by hand need this call before the first contains(); after read() none is
    // needed.
    mask.finishRegions();
    EXPECT_TRUE(mask.contains(autosome(1), 1));
    EXPECT_FALSE(mask.contains(autosome(1), 11));
    EXPECT_TRUE(mask.contains(autosome(1), 4991));
    EXPECT_TRUE(mask.contains(autosome(1), 5500));
    EXPECT_TRUE(mask.contains(autosome(1), 6010));  // the spanning region reaches the one at 6000
    EXPECT_FALSE(mask.contains(autosome(1), 6011));
    EXPECT_TRUE(mask.contains(autosome(1), 99010));
    EXPECT_FALSE(mask.contains(autosome(1), 99011));
}

TEST(BalanceRange, Parse) {
    struct Case {
        const char* text;
        bool ok;
        double low, high;
    } cases[] = {
        {"0.25-0.75", true, 0.25, 0.75}, {"0-1", true, 0, 1},     {".2-.8", true, 0.2, 0.8},
        {"0.75-0.25", false, 0, 0},      {"0.5-0.5", false, 0, 0}, {"0.2-1.5", false, 0, 0},
        {"0.3", false, 0, 0},            {"-0.1-0.5", false, 0, 0}, {"a-b", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Values no valid range can hold, so an end left unset by a successful parse would show.
        double low = -1, high = -1;
        EXPECT_EQ(parseBalanceRange(c.text, low, high), c.ok) << c.text;
        if (c.ok) {
            // Compared exactly: ".2" has to parse to the same double as the literal 0.2.
            EXPECT_EQ(low, c.low) << c.text;
            EXPECT_EQ(high, c.high) << c.text;
        }
    }
    CallFilters f;
    f.balanceLow = 0.25;
    f.balanceHigh = 0.75;
    // The text needs only the two ends; balanceOn is left unset here.
    EXPECT_EQ(balanceRangeText(f), "0.25-0.75");
}
