/*
 * Checks how area files become a table of SNP index ranges, and how single SNPs are looked up in
 * that table. The fixture loads a nine-SNP annotation into the store; a helper writes area text to
 * files, runs the region builder on them and hands back its count or its fatal message. The tests
 * then compare the ranges left in the store, the reported genetic distance and the answers for
 * single SNPs. One test fills the table by hand, and the last one cuts chromosomes into background
 * stretches instead.
 */
#include <string>
#include <vector>

#include "input/store.h"
#include "testkit.h"

using namespace trevasc;
using testkit::InputTest;

namespace {

// Chromosome 1: SNPs 0-4, chromosome 2 absent, chromosome 3: SNPs 5-7, X: 8.
const char* const kAnnotation =
    "1\t100\t0.5\trs1\t1\n1\t200\t0.5\trs2\t2\n1\t300\t0.5\trs3\t3\n1\t400\t0.5\trs4\t4\n1\t500\t0.5\trs5\t6\n"
    "3\t100\t0.5\trs6\t1\n3\t200\t0.5\trs7\t1.5\n3\t300\t0.5\trs8\t3\nX\t100\t0.5\trs9\t1\n";

class Regions : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        const std::string a = write("annot.txt", kAnnotation);
        ASSERT_EQ(fatalOf([&] { readAnnotation(store, a); }), "");
        // Drops whatever reading the annotation reported, so that a test's own messages() call
        // sees only the region builder's text.
        messages();
    }
    // An empty string means no area file at all, not an empty file, so a test of an empty file has
    // to call buildRegions() itself. After a fatal error n is still -1. Without an error pointer a
    // fatal error fails the test; with one, the caller must check the text. The last argument is
    // the start of the last chromosome, 8 in the fixture's table, which keeps the SNP on X out.
    long regions(const std::string& excluded, const std::string& target, std::string* error = nullptr) {
        long n = -1;
        std::string e = fatalOf([&] {
            n = buildRegions(store, excluded.empty() ? "" : write("excl.txt", excluded),
                          target.empty() ? "" : write("target.txt", target), store.snps.chrStart[store.snps.lastChromosome - 1]);
        });
        if (error != nullptr) *error = e;
        else EXPECT_EQ(e, "");
        return n;
    }
    // Both ends belong to a region: {3, 4} holds two SNPs, {0, 0} one, and {5, 4} none.
    std::vector<std::pair<int, int>> table() const {
        std::vector<std::pair<int, int>> t;
        for (const Region& r : store.regions.included) t.push_back({r.first, r.last});
        return t;
    }
    using Table = std::vector<std::pair<int, int>>;
};

}  // namespace

TEST_F(Regions, WithoutAreaFileOneRegionPerChromosomeSlot) {
    EXPECT_EQ(buildRegions(store, "", "", 8), 3);
    EXPECT_EQ(table(), (Table{{0, 4}, {5, 4}, {5, 7}}));  // the empty slot holds nothing
    EXPECT_EQ(messages(), "");
    for (long i = 0; i < 9; ++i) EXPECT_EQ(isInRegion(store, i, 3), i < 8 ? 1 : 0) << i;
}

// Here the absent chromosome 2 leaves no {5, 4} entry, unlike a run with no area file. The
// distance adds up map differences, (6 - 1) + (3 - 1) = 7, which is the whole length, hence the
// ratio of 1.
TEST_F(Regions, EmptyExcludedFileKeepsEveryChromosomeWithSnps) {
    const std::string file = write("excl.txt", "");
    EXPECT_EQ(buildRegions(store, file, "", 8), 2);
    EXPECT_EQ(table(), (Table{{0, 4}, {5, 7}}));
    EXPECT_EQ(messages(), "Total genetic distance included = 7.000000.  Ratio is 1.000000\n");
}

// Two lines make one area, its first and its last SNP. The fifth line has no partner, and SNP 4,
// which it names, stays in. Region {0, 0} has length 0 and {3, 4} has 6 - 4 = 2, so the ratio is 2
// / 7.
TEST_F(Regions, ExcludedAreasSplitAndRemove) {
    // SNPs 1-2 out of chromosome 1, the whole of chromosome 3 out; the third line is ignored.
    EXPECT_EQ(regions("1 200 2\n1 300 3 some text\n3\t100\t1\n3 300 3\n1 500 6\n", ""), 2);
    EXPECT_EQ(table(), (Table{{0, 0}, {3, 4}}));
    EXPECT_EQ(messages(), "Total genetic distance included = 2.000000.  Ratio is 0.285714\n");
    for (long i = 0; i < 9; ++i) EXPECT_EQ(isInRegion(store, i, 2), (i == 0 || i == 3 || i == 4) ? 1 : 0) << i;
}

// The first area runs from SNP 3 to SNP 5 and is cut at the chromosome end into {3, 4} and {5, 5};
// the second names SNP 7 twice. In the later call SNPs 5-6 and 7 touch on one chromosome and
// merge, while SNPs 4 and 5 stay apart because their chromosomes differ.
TEST_F(Regions, TargetAreaAcrossChromosomesAndOneSnpArea) {
    EXPECT_EQ(regions("", "1 400 4\n3 100 1\n3 300 3\n3 300 3\n"), 3);
    EXPECT_EQ(table(), (Table{{3, 4}, {5, 5}, {7, 7}}));
    EXPECT_EQ(messages(), "Total genetic distance included = 2.000000.  Ratio is 0.285714\n");
    // Areas side by side make one region.
    EXPECT_EQ(regions("", "1 400 4\n3 200 1.5\n3 300 3\n3 300 3\n"), 2);
    EXPECT_EQ(table(), (Table{{3, 4}, {5, 7}}));
}

TEST_F(Regions, AreasMustFollowTheTable) {
    std::string e;
    const char* target = "ERROR: The target area file is not compatible.\n";
    const char* excluded = "ERROR: The excluded area file is not compatible.\n";
    const struct {
        const char* text;
        bool isTarget;
        const char* error;
    } cases[] = {
        {"3 100 1\n3 200 1\n1 100 1\n1 200 1\n", true, target},  // reverse genome order
        {"1 300 1\n1 200 1\n", true, target},                    // last before first
        {"1 300 1\n1 250 1\n", false, excluded},                 // no such SNP
        {"9 100 1\n9 100 1\n", true, target},                    // X cannot be named
        {"\n1 100 1\n", true, target},                           // a blank line names no SNP
        {"1 100 1\nrs5\n", false, excluded},
    };
    // X: chromosome 4.
    for (const auto& c : cases) {
        std::string text = c.text;
        // X has number 4 in this table and SNP 8 sits on it at position 100, so the row names an
        // existing SNP and is still refused.
        if (text.rfind("9 ", 0) == 0) text = "4 100 1\n4 100 1\n";
        regions(c.isTarget ? "" : text, c.isTarget ? text : "", &e);
        EXPECT_EQ(e, c.error) << c.text;
    }
    EXPECT_EQ(fatalOf([&] { buildRegions(store, path("nothing.txt"), "", 8); }),
              "ERROR: The excluded area file is not present.\n");
    EXPECT_EQ(fatalOf([&] { buildRegions(store, "", path("nothing.txt"), 8); }),
              "ERROR: The target area file is not present.\n");
}

// The odd indexes 1 to 29999 are each excluded as an area of one SNP, which leaves the 15001 even
// ones as separate regions. The areas give 0 as map value although the table holds i + 1, so
// chromosome and position alone pick the SNP.
TEST_F(Regions, ManyRegionsGrowTheTable) {
    std::string annotation, excluded;
    for (int i = 0; i < 30001; ++i) {
        annotation += "1\t" + std::to_string(i + 1) + "\t0.5\trs" + std::to_string(i) + "\t" +
                      std::to_string(i + 1) + "\n";
        if (i % 2 == 1) excluded += "1 " + std::to_string(i + 1) + " 0\n1 " + std::to_string(i + 1) + " 0\n";
    }
    annotation += "X\t1\t0.5\trsX\t1\n";
    Store fresh;
    store = fresh;
    store.err = errFile;
    const std::string a = write("annot2.txt", annotation);
    ASSERT_EQ(fatalOf([&] { readAnnotation(store, a); }), "");
    EXPECT_EQ(regions(excluded, ""), 15001);
    ASSERT_EQ(store.regions.included.size(), 15001u);
    EXPECT_EQ(store.regions.included.back().first, 30000);
    for (long i = 0; i < 30001; ++i) ASSERT_EQ(isInRegion(store, i, 15001), i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(isInRegion(store, 30000, 15000), 0);  // only the first regions asked for count
}

// The regions start at 10, 5, 30 and 25, so the ascending flag is cleared to match. SNP 30 is
// found only in the fourth region: the third, {30, 29}, is empty although it starts at 30.
TEST_F(Regions, IsInRegionOverATableBuiltByHand) {
    store.regions.included = {{10, 20}, {5, 6}, {30, 29}, {25, 40}};
    store.regions.ascending = false;
    EXPECT_EQ(isInRegion(store, 5, 4), 1);
    EXPECT_EQ(isInRegion(store, 30, 4), 1);
    EXPECT_EQ(isInRegion(store, 30, 3), 0);
    EXPECT_EQ(isInRegion(store, 22, 4), 0);
}

TEST_F(Regions, BackgroundStretchesSplitAtLargeGaps) {
    std::string annotation =
        "1\t100\t0.5\ta\t1\n1\t900000\t0.5\tb\t2\n1\t1000000\t0.5\tc\t3\n1\t1300000\t0.5\td\t4\n"
        "1\t1400000\t0.5\te\t5\n1\t2000000\t0.5\tf\t6\n"  // gaps after b (100000: no), c (300000: yes), e (yes)
        "2\t100\t0.5\tg\t1\n"                              // a single SNP: skipped
        "3\t100\t0.5\th\t1\n3\t200\t0.5\ti\t1\n"           // genetic length 0: skipped
        "4\t100\t0.5\tj\t1\n4\t5000000\t0.5\tk\t2\n"       // the gap after the first SNP is not tested
        "X\t1\t0.5\tx\t1\n";
    Store fresh;
    store = fresh;
    store.err = errFile;
    const std::string a = write("annot3.txt", annotation);
    ASSERT_EQ(fatalOf([&] { readAnnotation(store, a); }), "");
    buildBackgroundStretches(store);
    std::vector<std::pair<int, int>> got;
    for (const Region& r : store.regions.background) got.push_back({r.first, r.last});
    // The leading {0, 0} is there whatever the gap setting is; the stretches follow it. A single
    // SNP cut off by gaps, {5, 5}, is kept, unlike a chromosome of one SNP.
    EXPECT_EQ(got, (Table{{0, 0}, {0, 2}, {3, 4}, {5, 5}, {9, 10}}));
    // No gap reaches this limit, so chromosome 1 stays whole. The second call replaces the earlier
    // stretches rather than adding to them.
    store.settings.largeGap = 900000000;
    buildBackgroundStretches(store);
    got.clear();
    for (const Region& r : store.regions.background) got.push_back({r.first, r.last});
    EXPECT_EQ(got, (Table{{0, 0}, {0, 5}, {9, 10}}));
}
