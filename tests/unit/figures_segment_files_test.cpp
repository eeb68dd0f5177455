// The segments of the fold levels and of the subjects, against marking them
// with markSegments and reading them back; the files against the chromosome
// part writers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "common/outputFile.h"
#include "figures/chromosomeParts.h"
#include "figures/genomeFigure.h"
#include "figures/segmentFiles.h"
#include "figures/segments.h"
#include "figures/snpFields.h"
#include "rhs/runState.h"
#include "testkit.h"

using namespace trevasc;
using testkit::makeStore;
using testkit::readFile;
using testkit::TempDir;

namespace {

// Every fold level 2 .. n of slot 0 marked one at a time and read back.
std::vector<std::vector<Segment>> levelsByMarks(testkit::FigureStore& s, int n) {
    // Indexed by the level itself, hence n + 1 entries, of which 0 and 1 stay empty.
    std::vector<std::vector<Segment>> levels(static_cast<size_t>(n) + 1);
    for (int c = 0; c < s.snps.analysedChromosomes(); ++c) {
        if (s.snps.chrEmpty(c)) continue;
        // All levels share s.marks, so each one is read back before the next is marked. With
        // chromosomes in the outer loop, every level's list comes out in chromosome order.
        for (int m = n; m >= 2; --m)
            if (markSegments(s.snps, s.regions, s.settings.largeGap, static_cast<uint64_t>(m), SegmentLevel::reached,
                             s.overlaps.of(kPatients), s.marks, c))
                forEachSegmentOnChromosome(s.snps, s.marks, s.regions, c,
                                           [&](int32_t a, int32_t b) { levels[static_cast<size_t>(m)].push_back({a, b}); });
    }
    return levels;
}

// A subject's coverage marked in slot 1 and read back.
std::vector<Segment> subjectByMarks(testkit::FigureStore& s, const std::vector<Segment>& rhs) {
    // The control slot serves as scratch space, leaving the patient counts untouched. It is
    // cleared first so that coverage from an earlier call cannot leak in.
    for (uint64_t& v : s.overlaps.slot[kControls]) v = 0;
    // Both ends of an RHS are included. Values are set to 1 rather than added up, so overlapping
    // or repeated RHSs cover a SNP just once.
    for (const Segment& iv : rhs)
        for (int32_t i = iv.first; i <= iv.last; ++i) s.overlaps.slot[kControls][static_cast<size_t>(i)] = 1;
    std::vector<Segment> out;
    // Threshold 1 turns "level reached" into "covered by at least one RHS".
    for (int c = 0; c < s.snps.analysedChromosomes(); ++c)
        if (markSegments(s.snps, s.regions, s.settings.largeGap, 1, SegmentLevel::reached, s.overlaps.of(kControls),
                         s.marks, c))
            forEachSegmentOnChromosome(s.snps, s.marks, s.regions, c, [&](int32_t a, int32_t b) { out.push_back({a, b}); });
    return out;
}

TEST(LevelSegments, OneSweepGivesEveryLevel) {
    // Counts 1 3 2 | 3 3 0 with a large gap after the third SNP.
    testkit::FigureStore s = makeStore({{1, 100, 1, 1}, {1, 200, 2, 3}, {1, 300, 3, 2}, {1, 400000, 4, 3}, {1, 400100, 5, 3},
                         {1, 400200, 6, 0}},
                        2);
    // Starts without entries: findLevelSegments sets the size itself, as the last call of this
    // test confirms.
    std::vector<std::vector<Segment>> levels;
    findLevelSegments(s.snps, segmentLayout(s.snps, s.regions, s.settings.largeGap), s.overlaps.of(kPatients), 3, levels);
    // SNPs 1 to 4 all have a count of 2 or more, but the step from position 300 to 400000 splits
    // them after SNP 2.
    EXPECT_EQ(levels[2], (std::vector<Segment>{{1, 2}, {3, 4}}));
    // The count of 2 at SNP 2 falls short of level 3, so SNP 1 stands alone.
    EXPECT_EQ(levels[3], (std::vector<Segment>{{1, 1}, {3, 4}}));
    // Counts above the pool size stand for the pool size; nothing below 2.
    s.overlaps.slot[kPatients][0] = 9;
    findLevelSegments(s.snps, segmentLayout(s.snps, s.regions, s.settings.largeGap), s.overlaps.of(kPatients), 3, levels);
    // SNP 0 now counts as 3 and joins SNP 1.
    EXPECT_EQ(levels[3], (std::vector<Segment>{{0, 1}, {3, 4}}));
    EXPECT_TRUE(levels[0].empty() && levels[1].empty());
    // Reuses the filled vector with a pool of one: it must shrink from four entries to two and
    // keep nothing of the earlier result.
    findLevelSegments(s.snps, segmentLayout(s.snps, s.regions, s.settings.largeGap), s.overlaps.of(kPatients), 1, levels);
    EXPECT_EQ(levels.size(), 2u);
    EXPECT_TRUE(levels[0].empty() && levels[1].empty());
}

// The RHSs arrive unsorted and partly repeated. 0-1, 2-2 and 3-3 touch and become 0-3; 4-5 follows
// directly by index but lies on chromosome 2, so it stays separate.
TEST(SubjectSegments, CoverageJoinsTouchingRhssButNotAcrossChromosomes) {
    testkit::FigureStore s = makeStore({{1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 4}, {2, 1, 1}, {2, 2, 2}, {3, 1, 1}}, 3);
    std::vector<Segment> rhs{{3, 3}, {0, 1}, {2, 2}, {4, 5}, {1, 1}, {6, 6}};  // 6 is on X
    std::vector<Segment> out;
    findSubjectSegments(s.snps, segmentLayout(s.snps, s.regions, s.settings.largeGap), rhs, out);
    EXPECT_EQ(out, (std::vector<Segment>{{0, 3}, {4, 5}}));
}

// Random tables: chromosomes of random length (some empty), positions with
// large gaps now and then, counts 0 .. n + 1, and regions of every kind
// (one per chromosome, in order, overlapping, out of order, reaching into
// the next chromosome, empty).
struct RandomTable {
    std::mt19937 rng;
    // A fixed seed makes a failing trial number reproducible with the same build; another standard
    // library may draw different numbers, as the algorithm of the distribution is not prescribed.
    explicit RandomTable(unsigned seed) : rng(seed) {}
    // Both bounds are included, and lo must not exceed hi.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Takes the pool size n; counts go up to n + 1 so that the cap at the pool size is exercised
    // too.
    testkit::FigureStore make(int n) {
        const int last = pick(2, 5);
        std::vector<testkit::Snp> snps;
        for (int chr = 1; chr <= last; ++chr) {
            // One chromosome in four is empty on average, the others have 1 to 30 SNPs.
            const int count = pick(0, 3) == 0 ? 0 : pick(1, 30);
            int pos = pick(1, 100);
            for (int i = 0; i < count; ++i) {
                snps.push_back({chr, pos, 0.5 * i, static_cast<uint64_t>(pick(0, n + 1))});
                // About one step in ten is 300000 or 300001, the others are 1 to 1000, so
                // positions strictly rise within a chromosome.
                pos += pick(0, 9) == 0 ? 300000 + pick(0, 1) : pick(1, 1000);
            }
        }
        testkit::FigureStore s = makeStore(snps, last);
        const int total = static_cast<int>(snps.size());
        // About a third of the tables keep the regions that makeStore set. A table without SNPs
        // keeps them as well, since pick(0, total - 1) would get an upper bound of -1.
        if (pick(0, 2) != 0 && total > 0) {
            std::vector<Region> regions;
            const int count = pick(0, 6);
            for (int k = 0; k < count; ++k) {
                const int a = pick(0, total - 1);
                // One region in five ends just before its start and is empty, for example 0 to -1.
                // The others hold 1 to 13 SNPs, cut at the last SNP of the table but not at a
                // chromosome's end.
                const int b = pick(0, 4) == 0 ? a - 1 : std::min(total - 1, a + pick(0, 12));
                regions.push_back({a, b});
            }
            // Sorts by first SNP only, so regions may still overlap after it.
            if (pick(0, 1) == 0)
                std::sort(regions.begin(), regions.end(), [](const Region& x, const Region& y) { return x.first < y.first; });
            testkit::setRegions(s, regions);
        }
        return s;
    }
};

TEST(LevelSegments, SameAsMarkingEachLevel) {
    RandomTable t(20261220);
    for (int trial = 0; trial < 400; ++trial) {
        // With n = 1 there is no level to compare, and the trial only runs the call.
        const int n = t.pick(1, 7);
        testkit::FigureStore s = t.make(n);
        std::vector<std::vector<Segment>> levels;
        // The sweep gets the layout and the counts but not s.marks, so the two ways of finding
        // segments share no intermediate result.
        findLevelSegments(s.snps, segmentLayout(s.snps, s.regions, s.settings.largeGap), s.overlaps.of(kPatients), n, levels);
        const std::vector<std::vector<Segment>> expected = levelsByMarks(s, n);
        for (int m = 2; m <= n; ++m) ASSERT_EQ(levels[static_cast<size_t>(m)], expected[static_cast<size_t>(m)]) << "trial " << trial << " level " << m;
    }
}

TEST(SubjectSegments, SameAsMarkingTheCoverage) {
    RandomTable t(7);
    for (int trial = 0; trial < 400; ++trial) {
        // The random counts play no part here: findSubjectSegments is not given them, and
        // subjectByMarks overwrites the slot it uses.
        testkit::FigureStore s = t.make(1);
        std::vector<Segment> rhs;
        // Runs to lastChromosome, not analysedChromosomes, so RHSs on chromosomes outside the
        // analysis are passed in too and must yield no segment.
        for (int c = 0; c < s.snps.lastChromosome; ++c) {
            if (s.snps.chrEmpty(c)) continue;
            const int first = s.snps.chrFirst(c);
            // chrEnd is one past the last SNP, while segments include their last one.
            const int last = s.snps.chrEnd(c) - 1;
            for (int k = t.pick(0, 4); k > 0; --k) {
                const int a = t.pick(first, last);
                // Cut at the chromosome's last SNP, so each RHS stays on one chromosome and holds
                // 1 to 9 SNPs.
                rhs.push_back({a, std::min(last, a + t.pick(0, 8))});
            }
        }
        // The result must not depend on the order of the RHSs, whereas the loop above creates them
        // chromosome by chromosome.
        std::shuffle(rhs.begin(), rhs.end(), t.rng);
        const std::vector<Segment> expected = subjectByMarks(s, rhs);
        std::vector<Segment> out;
        findSubjectSegments(s.snps, segmentLayout(s.snps, s.regions, s.settings.largeGap), rhs, out);
        ASSERT_EQ(out, expected) << "trial " << trial;
    }
}

// The files of a pool of two subjects on edge values (negative, huge and
// not-a-number genetic positions, large positions), against the chromosome
// part writers after marking each subject's coverage, behind the prologue of
// the combined figures.
TEST(SegmentFiles, SubjectFilesAreTheJoinedChromosomeParts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    testkit::FigureStore s = makeStore({{1, 2147480000, -0.0000005, 0}, {1, 2147480001, 1e13, 0}, {1, 2147480002, nan, 0},
                         {2, 5, 2.0000005, 0}, {2, 7, -3.25, 0}},
                        3);
    TempDir dir;
    s.settings.outputDir = dir.path;
    s.settings.poolSize[kPatients] = 2;
    s.settings.genotypeFiles[kPatients] = {"g/a.txt", "g/b.txt"};
    // Messages are discarded; the stream has to stay open until writeSegmentFiles returns.
    s.err = std::fopen("/dev/null", "w");
    trevasc::Run run;
    // The first number is the subject, the next two are the first and last SNP. Subject 0 thus has
    // 0-1 and 3-4, subject 1 only SNP 2, as the comparisons at the end expect.
    run.poolRhs[kPatients] = {{0, 0, 1, 0}, {0, 3, 4, 0}, {1, 2, 2, 0}};
    writeSegmentFiles(s.output, s.workers, s.err, s.snps, s.regions, s.settings.largeGap,
                      poolFileNames(s.settings, kPatients), run.poolRhs[kPatients], s.overlaps.of(kPatients), 2);
    std::fclose(s.err);

    std::string prologue;
    {
        // Written through a file of its own and closed before reading, so that buffered text has
        // reached the disk.
        OutputFile f(s.output, dir / "prologue", "x");
        writeCombinedPrologue(f.get(), s.snps, s.regions);
        f.close();
        prologue = readFile(dir / "prologue");
    }
    auto joined = [&](const std::vector<Segment>& rhs, bool figure) {
        // Called for its side effect of filling the control slot; the segments it returns are not
        // needed.
        subjectByMarks(s, rhs);
        std::string text = figure ? prologue : "";
        for (int c = 0; c < 2; ++c) {
            // Skipping matters because the part file has one name for both chromosomes: without
            // it, the text of the previous chromosome would be read and appended again. Subject 1
            // has nothing on chromosome 2.
            if (!markSegments(s.snps, s.regions, s.settings.largeGap, 1, SegmentLevel::reached, s.overlaps.of(kControls),
                              s.marks, c))
                continue;
            if (figure)
                writeChromosomeFigurePart(s.output, s.snps, s.regions, s.marks, dir / "part", c);
            else
                writeChromosomeTextPart(s.output, s.snps, s.regions, s.marks, dir / "part", c);
            text += readFile(dir / "part");
        }
        return text;
    };
    EXPECT_EQ(readFile(dir / "QZ_001_RHSdata_PatientPool.txt"), joined({{0, 1}, {3, 4}}, false));
    EXPECT_EQ(readFile(dir / "QZ_001_RHSdata_PatientPool.ps"), joined({{0, 1}, {3, 4}}, true));
    // A subject with a single one-SNP segment still gets both files, with that SNP as start and
    // end.
    EXPECT_EQ(readFile(dir / "QZ_002_RHSdata_PatientPool.txt"), joined({{2, 2}}, false));
    EXPECT_EQ(readFile(dir / "QZ_002_RHSdata_PatientPool.ps"), joined({{2, 2}}, true));
    EXPECT_FALSE(testkit::exists(dir / "QZ_002_FoldOverlaps_PatientPool.txt"));  // no SNP shared by both
}

// The line formatters give printf's bytes on the edge values.
TEST(SegmentLines, SameBytesAsPrintf) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Edge {
        int chr;
        int32_t pos;
        double genMap;
        const char* rsId;
    };
    // Includes both ends of the 32-bit range, negative zero, -1e-7, which prints as -0.000000, a
    // value at the rounding limit of six decimals, a subnormal number, and signed infinities and
    // NaNs. The smallest int is written as a subtraction because 2147483648 does not fit an int.
    const Edge edges[] = {{1, 0, 0.0, "rs1"},           {22, 2147483647, -0.0, ""},
                          {-3, -2147483647 - 1, 0.0000005, "x"}, {7, 1234567, 1e13, "rs99"},
                          {7, 5, -1e-7, "rs"},             {2, 99999, nan, "rs2"},
                          {2, 100001, -nan, "rs3"},        {3, 15, inf, "rs4"},
                          {4, 16, -inf, "rs5"},            {5, 17, 2.5e-320, "rs6"}};
    char want[2048];
    // Every edge is paired with every edge, itself included: 10 * 10 = 100 pairs.
    for (const Edge& a : edges)
        for (const Edge& b : edges) {
            SnpRecord s;
            s.chr = a.chr;
            s.pos = a.pos;
            s.genMap = a.genMap;
            s.rsId = a.rsId;
            s.serial = a.pos;
            SnpRecord e;
            e.chr = b.chr;
            e.pos = b.pos;
            e.genMap = b.genMap;
            e.rsId = b.rsId;
            // All four formatters append to one block, so each must continue exactly where the one
            // before ended, without a terminator.
            ByteBlock got;
            appendSegmentBar(got, s, e);
            appendSnpFields(got, s);
            appendFixed(got, b.genMap);
            appendWhole(got, static_cast<long>(b.pos));
            // In the format, "%%%%%s" yields two percent signs followed by the id, such as %%rs1.
            // Positions are divided by 10000, so 1234567 prints as 123.456700.
            int n = std::snprintf(want, sizeof want,
                                  "%d\t%f\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%%%%s\tstart\t%ld\n", s.chr,
                                  s.pos / 10000.0, s.rsId.c_str(), static_cast<long>(s.serial));
            n += std::snprintf(want + n, sizeof want - static_cast<size_t>(n),
                               "%d\t%f\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%%%%s\tend\n",
                               e.chr, e.pos / 10000.0, e.rsId.c_str());
            // The SNP fields end with a tab, and nothing separates the last two numbers, which
            // shows that appendFixed and appendWhole add no separator.
            n += std::snprintf(want + n, sizeof want - static_cast<size_t>(n), "%d\t%ld\t%f\t%s\t%f%ld", s.chr,
                               static_cast<long>(s.pos), s.genMap, s.rsId.c_str(), b.genMap, static_cast<long>(b.pos));
            ASSERT_EQ(std::string(got.data(), got.size()), std::string(want, static_cast<size_t>(n)));
        }
    // "%s" stops at a NUL inside the text.
    SnpRecord s;
    // The length 8 is given because construction from the literal alone would already stop at the
    // NUL, and the test would prove nothing.
    s.rsId = std::string("rs1\0tail", 8);
    ByteBlock got;
    appendPrinted(got, s.rsId);
    EXPECT_EQ(std::string(got.data(), got.size()), "rs1");
}

}  // namespace
