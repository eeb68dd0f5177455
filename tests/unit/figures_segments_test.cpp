// The start/end segment table.
#include <gtest/gtest.h>

#include "figures/segments.h"
#include "testkit.h"

using namespace trevasc;
using testkit::makeStore;
using testkit::Snp;

namespace {

// Marks of the SNPs as text: '.' none, 'S' start, 'E' end, 'B' both.
std::string marksOf(const testkit::FigureStore& s) {
    // The text has one character for each record of the store, not of one chromosome, so a test
    // also sees marks that a call left or changed on other chromosomes.
    std::string out;
    for (size_t i = 0; i < s.snps.records.size(); ++i)
        out += s.marks.start[i] ? (s.marks.end[i] ? 'B' : 'S') : (s.marks.end[i] ? 'E' : '.');
    return out;
}

// One row of the table. The values are handed to markSegments as the patients' overlap values, and
// result is its return value: true when it marked at least one segment. With minValue 0 a value of
// 0 still stays outside.
struct SegmentCase {
    const char* name;
    std::vector<int> pos;
    std::vector<uint64_t> values;
    std::vector<Region> regions;  // empty: the whole chromosome
    uint64_t minValue;
    // With reached, neighbours of at least minValue share a segment whatever their values; with
    // byValue a change of value starts a new one. Values 2, 3 with minimum 2 give SE and BB.
    SegmentLevel level;
    const char* marks;
    bool result;
};

// The instantiated suite runs as Cases/SegmentTable, so the plain TESTs below can use the name
// SegmentTable without mixing fixtures.
class SegmentTable : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentTable, MarksSegments) {
    const SegmentCase& k = GetParam();
    std::vector<Snp> snps;
    // The position and value come from the same index, so a row needs at least as many values as
    // positions.
    for (size_t i = 0; i < k.pos.size(); ++i) snps.push_back({1, k.pos[i], 1.0 + static_cast<double>(i), k.values[i]});
    testkit::FigureStore s = makeStore(snps, 2);
    if (!k.regions.empty()) testkit::setRegions(s, k.regions);
    for (size_t i = 0; i < s.snps.records.size(); ++i) s.marks.start[i] = s.marks.end[i] = 1;  // stale marks are cleared
    // The last argument is the chromosome's index from 0, so 0 means chromosome 1.
    EXPECT_EQ(markSegments(s.snps, s.regions, s.settings.largeGap, k.minValue, k.level, s.overlaps.of(kPatients), s.marks, 0), k.result);
    EXPECT_EQ(marksOf(s), k.marks);
}

// The low 32 bits are zero. If values were cut to 32 bits, kHigh + 1 and 1 would look equal and
// pair_codes_in_64_bits would give S.E instead of BSE.
const uint64_t kHigh = uint64_t{1} << 32;

// Positions 1 and 300001 are 300000 apart, which equals largeGap and splits; 1 and 300000 are one
// less and join. Regions {2, 3} and {0, 2} each keep their own run, so SNP 2 ends one and starts
// the other: B. The row names become test names and must stay unique, with letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentTable,
    ::testing::Values(
        SegmentCase{"equal_run", {100, 200, 300}, {2, 2, 2}, {}, 2, SegmentLevel::reached, "S.E", true},
        SegmentCase{"two_levels_by_value", {100, 200}, {3, 2}, {}, 0, SegmentLevel::byValue, "BB", true},
        SegmentCase{"gap_of_largeGap_splits", {1, 300001}, {1, 1}, {}, 0, SegmentLevel::byValue, "BB", true},
        SegmentCase{"gap_below_largeGap_joins", {1, 300000}, {1, 1}, {}, 0, SegmentLevel::byValue, "SE", true},
        SegmentCase{"region_end_ends_run", {1, 2, 3, 4}, {1, 1, 1, 1}, {{0, 1}, {2, 3}}, 0, SegmentLevel::byValue, "SESE", true},
        SegmentCase{"single_on_region_last", {1, 2}, {0, 1}, {}, 0, SegmentLevel::byValue, ".B", true},
        SegmentCase{"zero_stays_outside", {1, 2, 3, 4}, {0, 2, 2, 0}, {}, 0, SegmentLevel::byValue, ".SE.", true},
        SegmentCase{"reached_joins_m_and_more", {1, 2}, {2, 3}, {}, 2, SegmentLevel::reached, "SE", true},
        SegmentCase{"by_value_splits_m_and_more", {1, 2}, {2, 3}, {}, 2, SegmentLevel::byValue, "BB", true},
        SegmentCase{"below_min_is_level0", {1, 2, 3}, {1, 2, 1}, {}, 2, SegmentLevel::reached, ".B.", true},
        SegmentCase{"nothing_reaches_min", {1, 2}, {1, 1}, {}, 2, SegmentLevel::reached, "..", false},
        SegmentCase{"outside_regions_unmarked", {1, 2, 3, 4}, {1, 1, 1, 1}, {{1, 2}}, 0, SegmentLevel::byValue, ".SE.", true},
        SegmentCase{"regions_out_of_order_overlapping", {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {{2, 3}, {0, 2}}, 0,
                    SegmentLevel::byValue, "S.BE.", true},
        SegmentCase{"gaps_between_regions_cleared", {1, 2, 3, 4, 5, 6}, {1, 1, 0, 1, 1, 1}, {{0, 1}, {4, 4}}, 0,
                    SegmentLevel::byValue, "SE..B.", true},
        SegmentCase{"pair_codes_in_64_bits", {1, 2, 3}, {kHigh + 1, 1, 1}, {}, 0, SegmentLevel::byValue, "BSE", true},
        SegmentCase{"min_in_64_bits", {1, 2}, {kHigh, kHigh - 1}, {}, kHigh, SegmentLevel::reached, "B.", true}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

TEST(SegmentTable, RegionReachingIntoNextChromosomeIsIgnored) {
    testkit::FigureStore s = makeStore({{1, 10, 1, 2}, {1, 20, 2, 2}, {2, 10, 1, 2}, {2, 20, 2, 2}}, 3);
    // SNP 1 is the last of chromosome 1 and SNP 2 the first of chromosome 2. The region belongs to
    // neither, although both SNPs have the value 2.
    testkit::setRegions(s, {{1, 2}});
    EXPECT_FALSE(markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, s.overlaps.of(kPatients), s.marks, 0));
    EXPECT_FALSE(markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, s.overlaps.of(kPatients), s.marks, 1));
    EXPECT_EQ(marksOf(s), "....");
}

TEST(SegmentTable, OnlyTheChromosomeIsClearedAndEmptyOnesReturn0) {
    testkit::FigureStore s = makeStore({{1, 10, 1, 2}, {1, 20, 2, 2}, {3, 10, 1, 0}, {3, 20, 2, 0}}, 4);
    EXPECT_TRUE(markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, s.overlaps.of(kPatients), s.marks, 0));
    // A mark set by hand on chromosome 3 shows which call clears it: the one for chromosome 2
    // leaves it, the one for chromosome 3 removes it and returns false, since its values are 0.
    s.marks.start[2] = 1;
    EXPECT_FALSE(markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, s.overlaps.of(kPatients), s.marks, 1));  // chromosome 2 has no SNP
    EXPECT_EQ(marksOf(s), "SES.");
    EXPECT_FALSE(markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, s.overlaps.of(kPatients), s.marks, 2));
    EXPECT_EQ(marksOf(s), "SE..");
}

TEST(SegmentTable, SecondCallKeepsOnlyItsOwnSegments) {
    testkit::FigureStore s = makeStore({{1, 1, 1, 3}, {1, 2, 2, 3}, {1, 3, 3, 1}, {1, 4, 4, 1}}, 2);
    EXPECT_TRUE(markSegments(s.snps, s.regions, s.settings.largeGap, 1, SegmentLevel::reached, s.overlaps.of(kPatients), s.marks, 0));
    EXPECT_EQ(marksOf(s), "S..E");
    // The first call put an end on SNP 3. Had it stayed, the text would read SE.E, and a reader of
    // the marks would meet an end without a start.
    EXPECT_TRUE(markSegments(s.snps, s.regions, s.settings.largeGap, 3, SegmentLevel::reached, s.overlaps.of(kPatients), s.marks, 0));
    EXPECT_EQ(marksOf(s), "SE..");
}

TEST(SegmentTable, ReadBackWalksEachRegion) {
    testkit::FigureStore s = makeStore({{1, 1, 1, 2}, {1, 2, 2, 2}, {1, 3, 3, 3}, {1, 4, 4, 0}, {1, 5, 5, 2}}, 2);
    markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, s.overlaps.of(kPatients), s.marks, 0);
    std::vector<std::pair<int, int>> got;
    // The callback gets the first and last SNP index, both inclusive; a segment of one SNP comes
    // as an equal pair such as {2, 2}.
    forEachSegmentOnChromosome(s.snps, s.marks, s.regions, 0, [&](int32_t a, int32_t b) { got.emplace_back(a, b); });
    // The parentheses keep the macro from splitting the type and the list at their commas.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 1}, {2, 2}, {4, 4}}));
}

}  // namespace
