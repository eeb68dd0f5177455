// The start/end segment table.
#include <gtest/gtest.h>

#include "figures/segments.h"
#include "figures_helpers.h"

using namespace trevasc;
using figtest::makeStore;
using figtest::Snp;

namespace {

// Marks of the SNPs as text: '.' none, 'S' start, 'E' end, 'B' both.
std::string marksOf(const Store& s) {
    std::string out;
    for (const SnpRecord& r : s.snps.records) out += r.startMark ? (r.endMark ? 'B' : 'S') : (r.endMark ? 'E' : '.');
    return out;
}

struct SegmentCase {
    const char* name;
    std::vector<int> pos;
    std::vector<uint64_t> values;
    std::vector<Region> regions;  // empty: the whole chromosome
    uint64_t minValue;
    int mode;
    const char* marks;
    int result;
};

class SegmentTable : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentTable, MarksSegments) {
    const SegmentCase& k = GetParam();
    std::vector<Snp> snps;
    for (size_t i = 0; i < k.pos.size(); ++i) snps.push_back({1, k.pos[i], 1.0 + static_cast<double>(i), k.values[i]});
    Store s = makeStore(snps, 2);
    if (!k.regions.empty()) figtest::setRegions(s, k.regions);
    for (SnpRecord& r : s.snps.records) r.startMark = r.endMark = 1;  // stale marks are cleared
    EXPECT_EQ(markSegments(s, k.minValue, k.mode, kPatients, 0), k.result);
    EXPECT_EQ(marksOf(s), k.marks);
}

const uint64_t kHigh = uint64_t{1} << 32;

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentTable,
    ::testing::Values(
        SegmentCase{"equal_run", {100, 200, 300}, {2, 2, 2}, {}, 2, 1, "S.E", 1},
        SegmentCase{"two_levels_mode0", {100, 200}, {3, 2}, {}, 0, 0, "BB", 1},
        SegmentCase{"gap_of_largeGap_splits", {1, 300001}, {1, 1}, {}, 0, 0, "BB", 1},
        SegmentCase{"gap_below_largeGap_joins", {1, 300000}, {1, 1}, {}, 0, 0, "SE", 1},
        SegmentCase{"region_end_ends_run", {1, 2, 3, 4}, {1, 1, 1, 1}, {{0, 1}, {2, 3}}, 0, 0, "SESE", 1},
        SegmentCase{"single_on_region_last", {1, 2}, {0, 1}, {}, 0, 0, ".B", 1},
        SegmentCase{"zero_stays_outside", {1, 2, 3, 4}, {0, 2, 2, 0}, {}, 0, 0, ".SE.", 1},
        SegmentCase{"mode1_joins_m_and_more", {1, 2}, {2, 3}, {}, 2, 1, "SE", 1},
        SegmentCase{"mode0_splits_m_and_more", {1, 2}, {2, 3}, {}, 2, 0, "BB", 1},
        SegmentCase{"below_min_is_level0", {1, 2, 3}, {1, 2, 1}, {}, 2, 1, ".B.", 1},
        SegmentCase{"nothing_reaches_min", {1, 2}, {1, 1}, {}, 2, 1, "..", 0},
        SegmentCase{"unknown_mode", {1, 2}, {1, 1}, {}, 0, 7, "..", 0},
        SegmentCase{"outside_regions_unmarked", {1, 2, 3, 4}, {1, 1, 1, 1}, {{1, 2}}, 0, 0, ".SE.", 1},
        SegmentCase{"regions_out_of_order_overlapping", {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {{2, 3}, {0, 2}}, 0, 0,
                    "S.BE.", 1},
        SegmentCase{"gaps_between_regions_cleared", {1, 2, 3, 4, 5, 6}, {1, 1, 0, 1, 1, 1}, {{0, 1}, {4, 4}}, 0, 0,
                    "SE..B.", 1},
        SegmentCase{"pair_codes_in_64_bits", {1, 2, 3}, {kHigh + 1, 1, 1}, {}, 0, 0, "BSE", 1},
        SegmentCase{"min_in_64_bits", {1, 2}, {kHigh, kHigh - 1}, {}, kHigh, 1, "B.", 1}),
    [](const ::testing::TestParamInfo<SegmentCase>& info) { return std::string(info.param.name); });

TEST(SegmentTable, RegionReachingIntoNextChromosomeIsIgnored) {
    Store s = makeStore({{1, 10, 1, 2}, {1, 20, 2, 2}, {2, 10, 1, 2}, {2, 20, 2, 2}}, 3);
    figtest::setRegions(s, {{1, 2}});
    EXPECT_EQ(markSegments(s, 0, 0, kPatients, 0), 0);
    EXPECT_EQ(markSegments(s, 0, 0, kPatients, 1), 0);
    EXPECT_EQ(marksOf(s), "....");
}

TEST(SegmentTable, OnlyTheChromosomeIsClearedAndEmptyOnesReturn0) {
    Store s = makeStore({{1, 10, 1, 2}, {1, 20, 2, 2}, {3, 10, 1, 0}, {3, 20, 2, 0}}, 4);
    EXPECT_EQ(markSegments(s, 0, 0, kPatients, 0), 1);
    s.snps.records[2].startMark = 1;
    EXPECT_EQ(markSegments(s, 0, 0, kPatients, 1), 0);  // chromosome 2 has no SNP
    EXPECT_EQ(marksOf(s), "SES.");
    EXPECT_EQ(markSegments(s, 0, 0, kPatients, 2), 0);
    EXPECT_EQ(marksOf(s), "SE..");
}

TEST(SegmentTable, SecondCallKeepsOnlyItsOwnSegments) {
    Store s = makeStore({{1, 1, 1, 3}, {1, 2, 2, 3}, {1, 3, 3, 1}, {1, 4, 4, 1}}, 2);
    EXPECT_EQ(markSegments(s, 1, 1, kPatients, 0), 1);
    EXPECT_EQ(marksOf(s), "S..E");
    EXPECT_EQ(markSegments(s, 3, 1, kPatients, 0), 1);
    EXPECT_EQ(marksOf(s), "SE..");
}

TEST(SegmentTable, ReadBackWalksEachRegion) {
    Store s = makeStore({{1, 1, 1, 2}, {1, 2, 2, 2}, {1, 3, 3, 3}, {1, 4, 4, 0}, {1, 5, 5, 2}}, 2);
    markSegments(s, 0, 0, kPatients, 0);
    std::vector<std::pair<int, int>> got;
    forEachSegmentOnChromosome(s, 0, [&](int32_t a, int32_t b) { got.emplace_back(a, b); });
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 1}, {2, 2}, {4, 4}}));
}

}  // namespace
