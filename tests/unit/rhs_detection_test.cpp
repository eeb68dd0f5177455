// RHS detection of one subject: runs, marks, h, S, coverage, the temporary
// line, and the cutoff-independent runs used by the cutoff sweep.
#include <cmath>
#include <random>

#include "common/numberFormat.h"

#include "rhs_designed_runs.h"

using namespace testkit;

namespace {

// Tests the detection in three ways: tables of small chromosomes with hand-worked results,
// temporary lines compared character by character, and random chromosomes compared with a second,
// simpler implementation or with another route through the detection. A test builds a Genome,
// loads a chromosome into the working data, then calls findRhs for intervals, detectRhs for marks,
// coverage and the line, or findRuns followed by rhsSums and rhsIntervals for the sweep. Where
// detectRhs is called directly, the temporary files are opened before it and closed before their
// text is read. The start and end marks are shared by all subjects and describe the last one
// detected, while coverage is kept per subject.
std::vector<Iv> relative(const std::vector<RhsInterval>& v, int first) {
    std::vector<Iv> out;
    for (const RhsInterval& r : v) out.push_back(Iv{r.start - first, r.end - first});
    return out;
}

// The rules of the detection as plain mark-based steps over the SNP records,
// used as the reference for cutoffs above 0: runs and marks, h from the marks,
// S by searching the next end mark after each start, coverage with a flag.
struct Reference {
    std::string line;
    // Indexed from the chromosome's first SNP, not by the SNP's number in the whole store.
    std::vector<int16_t> startMark, endMark;
    std::vector<int> coverage;
    // S is the cM conserved in RHSs; h adds 0.5 for each RHS end that lies on a heterozygous
    // boundary.
    double S = 0, h = 0;
};

// Works in separate passes: it marks the runs that reach `t`, then derives h, S and coverage from
// the marks alone, and formats the line last. It needs `t` above 0, because a one-SNP run would
// put its start and end mark on the same SNP, and the search for S begins one SNP after the start.
Reference referenceDetection(const Store& store, int subject, int pool, int c, double t) {
    Reference ref;
    const int first = store.snps.chrFirst(c), last = store.snps.chrEnd(c) - 1;
    const std::vector<SnpRecord>& snp = store.snps.records;
    const int count = last - first + 1;
    ref.startMark.assign(count, 0);
    ref.endMark.assign(count, 0);
    ref.coverage.assign(count, 0);
    auto code = [&](int j) { return genotypeAt(store.genotypes.of(pool, j), static_cast<unsigned>(subject)); };
    auto gapAfter = [&](int j) { return snp[j + 1].pos - snp[j].pos >= store.settings.largeGap; };
    const double L = snp[last].genMap - snp[first].genMap;
    // Such a chromosome gets no line and no marks; leaving here also keeps L out of the divisions
    // below.
    if (count < 2 || L <= 0) return ref;
    int s = first;
    // Starting at the second SNP means that neither a heterozygous call on the first SNP nor a gap
    // right after it ends a run.
    for (int j = first + 1; j <= last; ++j) {
        // Code 3 is the heterozygous call. The test for the last SNP must come before gapAfter,
        // which reads the record after `j`.
        if (!(code(j) == 3 || j == last || gapAfter(j))) continue;
        if (snp[j].genMap - snp[s].genMap >= t) {
            ref.startMark[s - first] = 1;
            ref.endMark[j - first] = 1;
        }
        // After a gap the next run starts on the far side; after a heterozygous call it starts on
        // that same SNP, which both runs share. With AAHAA the runs are (0,2) and (2,4).
        if (j != last) s = gapAfter(j) ? j + 1 : j;
    }
    for (int k = first; k <= last; ++k) {
        // An end at the chromosome's edge or next to a large gap adds nothing, even if its call is
        // heterozygous.
        if (ref.startMark[k - first] == 1 && k != first && !gapAfter(k - 1)) ref.h += 0.5;
        if (ref.endMark[k - first] == 1 && k != last && !gapAfter(k)) ref.h += 0.5;
    }
    // The end search starts at k + 1 because a mark on `k` itself closes the previous run. For
    // runs (0,2) and (2,4), the start at 2 must find the end at 4.
    for (int k = first; k <= last; ++k) {
        if (ref.startMark[k - first] != 1) continue;
        int m = k + 1;
        while (m < last && ref.endMark[m - first] != 1) ++m;
        ref.S += snp[m].genMap - snp[k].genMap;
    }
    // The counts are stored subject after subject, with lastChromosome - 1 entries for each.
    long n = store.genotypes.calledSnps[pool][static_cast<size_t>(subject) * (store.snps.lastChromosome - 1) + c];
    double d = 0;
    // This call also sets `d`, so it has to come before the Type B rate, which is d * h / L.
    double a = falsePositive(store.snps, t, n, d, c);
    double b = (d * ref.h) / L;
    // Clears the sign a NaN may carry, so that the line reads nan and not -nan. It arises when an
    // infinite `d` meets an `h` of 0.
    if (std::isnan(b)) b = std::fabs(b);
    char buf[512];
    int w = std::snprintf(buf, sizeof buf, "(%d)\t", subject + 1);
    w += std::snprintf(buf + w, sizeof buf - w, "%9.2f\t%s\t%11.2f\t%9.4f\t%14ld\t", t,
                       fileNameBody(store.settings.genotypeFiles[pool][subject].c_str()), ref.S, ref.S / L, n);
    std::snprintf(buf + w, sizeof buf - w, "%13.4f\t%13.4f\n", a, b);
    ref.line = buf;
    bool on = false;
    for (int k = 0; k < count; ++k) {
        // The start mark is tested first so that a shared SNP counts once and the flag stays on.
        // Were the end tested first, SNP 2 of AAHAA would switch it off and SNP 3 would be lost.
        if (ref.startMark[k] == 1) {
            ++ref.coverage[k];
            on = true;
        } else if (ref.endMark[k] == 1) {
            ++ref.coverage[k];
            on = false;
        } else if (on) {
            ++ref.coverage[k];
        }
    }
    return ref;
}

// A random chromosome: steps of genetic position (some 0), some large gaps.
std::vector<SnpPosition> randomChromosome(std::mt19937& rng, int count) {
    std::vector<SnpPosition> v;
    int32_t pos = 1000;
    double gm = 0.5;
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < count; ++i) {
        v.push_back(SnpPosition{pos, gm});
        // About 3 steps in 100 are 300,000 bp or more, enough to be large gaps; the others are at
        // most 5,000 bp.
        pos += u(rng) < 0.03 ? 300000 + static_cast<int32_t>(u(rng) * 1000) : 1 + static_cast<int32_t>(u(rng) * 5000);
        // One step in ten adds no cM, which gives neighbours with the same genetic position and
        // runs of length 0.
        gm += u(rng) < 0.1 ? 0.0 : u(rng) * 0.08;
    }
    return v;
}

// One draw is compared with cumulative limits: with `het` 0.05 and `noCall` 0.1, below 0.05 is
// heterozygous, from there to 0.15 a missing call, and the rest is split evenly between the two
// homozygous calls.
std::string randomGenotypes(std::mt19937& rng, int count, double het, double noCall) {
    std::uniform_real_distribution<double> u(0, 1);
    std::string g;
    for (int i = 0; i < count; ++i) {
        double x = u(rng);
        g.push_back(x < het ? 'H' : x < het + noCall ? '.' : (u(rng) < 0.5 ? 'A' : 'B'));
    }
    return g;
}

}  // namespace

// ---------------------------------------------------------------------------
// The run rules on small chromosomes.

struct RuleCase {
    const char* name;
    std::vector<SnpPosition> snps;
    std::string genotypes;
    // May be 0 or negative, and then runs of a single SNP qualify as well.
    double cutoff;
    // Both SNP numbers are inclusive, and neighbouring intervals may share a heterozygous SNP.
    std::vector<Iv> rhs;
    double S;
    double h;
};

class RunRules : public ::testing::TestWithParam<RuleCase> {};

// Puts each case through findRhs, through the sweep's runs and through detectRhs, so that the
// three cannot drift apart.
TEST_P(RunRules, IntervalsMarksSumsAndCoverage) {
    const RuleCase& tc = GetParam();
    Genome g({tc.snps}, {{tc.genotypes}}, tc.cutoff);
    loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 1, 0, true);

    std::vector<RhsInterval> found;
    findRhs(g.store, g.store.workers, g.run.work, 0, 0, tc.cutoff, found);
    EXPECT_EQ(relative(found, 0), tc.rhs);

    SubjectRuns runs;
    // The hugely negative minimum keeps every run, those of length 0 too, so the same call serves
    // the cases with a cutoff of 0 or below.
    findRuns(g.store, g.store.workers, g.run.work, 0, 0, -1e300, runs);
    RhsSums sums = rhsSums(runs, tc.cutoff);
    EXPECT_DOUBLE_EQ(sums.S, tc.S);
    EXPECT_DOUBLE_EQ(sums.h, tc.h);

    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    detectRhs(g.store, g.store.workers, g.run.detection(), 0, kPatients, 0, true);
    closeTempFiles(g.run.tempFiles);
    const int count = static_cast<int>(tc.snps.size());
    std::vector<int> starts(count, 0), ends(count, 0), cover(count, 0);
    for (const Iv& iv : tc.rhs) {
        // For a one-SNP RHS both marks fall on the same SNP.
        starts[iv.start] = ends[iv.end] = 1;
        for (int i = iv.start; i <= iv.end; ++i) cover[i] = 1;  // at most 1, also at shared SNPs
    }
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(g.startMark(i), starts[i]) << "start mark at " << i;
        EXPECT_EQ(g.endMark(i), ends[i]) << "end mark at " << i;
        EXPECT_EQ(g.run.work.inRHSAt(i, 0), cover[i]) << "coverage at " << i;
    }
}

// Positions 1000, 2000, 3000, then a large gap, then 1000000, 1001000, 1002000.
const std::vector<SnpPosition> kGapped = {{1000, 1}, {2000, 2}, {3000, 3}, {1000000, 4}, {1001000, 5}, {1002000, 6}};

// S and h can be followed by hand. HetNextToGapAndInside has runs (0,2), (3,4) and (4,5) of 2, 1
// and 1 cM, so S is 4; SNP 4 ends one and starts the next, so h is 1. In CutoffZeroHetAfterGap,
// SNP 2 is both the one-SNP run and the start of (2,3). Both starts touch the gap and count
// nothing, so h is 0.5 from the end of (2,2) alone. CutoffZeroEveryRunQualifies has three runs of
// 0, 1 and 1 cM with four heterozygous ends, giving S 2 and h 2.
INSTANTIATE_TEST_SUITE_P(
    Rhs, RunRules,
    ::testing::Values(
        RuleCase{"AllHomozygous", evenSnps(5), "AABBA", 1, {{0, 4}}, 4, 0},
        RuleCase{"NoCallsDoNotBreakARun", evenSnps(5), "A..B.", 1, {{0, 4}}, 4, 0},
        RuleCase{"SubjectWithoutCalls", evenSnps(5), ".....", 1, {{0, 4}}, 4, 0},
        // Two runs of exactly the cutoff length share the heterozygous SNP 2.
        RuleCase{"ExactCutoffAndSharedHet", evenSnps(5), "AAHAA", 2, {{0, 2}, {2, 4}}, 4, 1},
        RuleCase{"JustBelowCutoff", evenSnps(5), "AAHAA", 2.0000001, {}, 0, 0},
        RuleCase{"InteriorHetPairCountsBothEnds", evenSnps(7), "AHAAAHA", 2, {{1, 5}}, 4, 1},
        RuleCase{"HetOnFirstSnpIsNoBoundary", evenSnps(4), "HAAA", 1, {{0, 3}}, 3, 0},
        RuleCase{"HetOnLastSnpEndsWithoutHalf", evenSnps(4), "AAAH", 1, {{0, 3}}, 3, 0},
        RuleCase{"LargeGapSplitsARun", kGapped, "AAAAAA", 1, {{0, 2}, {3, 5}}, 4, 0},
        RuleCase{"HetBeforeLargeGapAddsNothing", kGapped, "AAHAAA", 1, {{0, 2}, {3, 5}}, 4, 0},
        RuleCase{"HetAfterLargeGapStartsRunWithoutHalf", kGapped, "AAAHAA", 1, {{0, 2}, {3, 5}}, 4, 0},
        RuleCase{"HetNextToGapAndInside", kGapped, "AAAAHA", 0.5, {{0, 2}, {3, 4}, {4, 5}}, 4, 1},
        // The gap after a chromosome's first SNP is no boundary.
        RuleCase{"GapAfterFirstSnpIsNoBoundary", {{1000, 1}, {500000, 2}, {501000, 3}, {502000, 4}}, "AAAA", 1,
                 {{0, 3}}, 3, 0},
        // Cutoff 0: a one-SNP run between two large gaps is an RHS of length 0.
        RuleCase{"CutoffZeroOneSnpRun", {{1000, 1}, {2000, 2}, {500000, 3}, {900000, 4}, {901000, 5}}, "AAAAA", 0,
                 {{0, 1}, {2, 2}, {3, 4}}, 2, 0},
        RuleCase{"NegativeCutoffOneSnpRun", {{1000, 1}, {2000, 2}, {500000, 3}, {900000, 4}, {901000, 5}}, "AAAAA",
                 -1, {{0, 1}, {2, 2}, {3, 4}}, 2, 0},
        // Cutoff 0: a one-SNP run that is heterozygous right after a gap, and
        // the run it opens.
        RuleCase{"CutoffZeroHetAfterGap", {{1000, 1}, {2000, 2}, {500000, 3}, {501000, 4}}, "AAHA", 0,
                 {{0, 1}, {2, 2}, {2, 3}}, 2, 0.5},
        RuleCase{"CutoffZeroEveryRunQualifies", {{1000, 1}, {2000, 1}, {3000, 2}, {4000, 3}}, "AHHA", 0,
                 {{0, 1}, {1, 2}, {2, 3}}, 2, 2}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Temporary lines, checked by hand.

TEST(RhsLine, HomozygousChromosome) {
    // L = 4, p = 0.5, n = 5: d = 4 / (1 * 0.5 * 5) = 1.6, Type A = 1.625 e^-0.625.
    Genome g({evenSnps(5)}, {{"AABBA"}}, 1);
    // With no heterozygous end h is 0, and so is the Type B rate in the last column.
    EXPECT_EQ(g.linesOf(0), "(1)\t     1.00\tst1.txt\t       4.00\t   1.0000\t             5\t       0.8698\t       0.0000\n");
}

TEST(RhsLine, InteriorRhsWithTwoHalves) {
    // L = 6, n = 7, d = 6 / 3.5, h = 1: Type B = d / 6 = 0.2857.
    Genome g({evenSnps(7)}, {{"AHAAAHA"}, {"AAAAAAA"}}, 2);
    // The Type A rate is the same for both subjects because it depends on the cutoff, `n` and `d`,
    // not on the runs: 2 / d is 1.1667, and 2.1667 e^-1.1667 is 0.6747. The first subject keeps 4
    // of 6 cM, hence 0.6667.
    EXPECT_EQ(g.linesOf(0),
              "(1)\t     2.00\tst1.txt\t       4.00\t   0.6667\t             7\t       0.6747\t       0.2857\n"
              "(2)\t     2.00\tst2.txt\t       6.00\t   1.0000\t             7\t       0.6747\t       0.0000\n");
}

TEST(RhsLine, NoCallsGiveNanTypeBNeverMinusNan) {
    // n = 0: d is infinite, Type A is 1, Type B is inf * 0 = NaN.
    Genome g({evenSnps(5)}, {{"....."}}, 1);
    // Missing calls do not end a run, so a subject without calls still has the whole chromosome as
    // one RHS of 4 cM.
    EXPECT_EQ(g.linesOf(0), "(1)\t     1.00\tst1.txt\t       4.00\t   1.0000\t             0\t       1.0000\t          nan\n");
}

TEST(RhsLine, MonomorphicChromosomeGivesInfiniteTypeB) {
    // p = 1: d is infinite; with h = 1 the Type B rate is inf, with h = 0 NaN.
    Genome g({evenSnps(7)}, {{"AHAAAHA"}, {"AAAAAAA"}}, 2, kPatients, 1.0f);
    // The first subject gives inf * 1 / 6, the second inf * 0; both must be printed as they come
    // and not replaced by a number.
    EXPECT_EQ(g.linesOf(0),
              "(1)\t     2.00\tst1.txt\t       4.00\t   0.6667\t             7\t       1.0000\t          inf\n"
              "(2)\t     2.00\tst2.txt\t       6.00\t   1.0000\t             7\t       1.0000\t          nan\n");
}

TEST(RhsLine, LongFileNameIsWrittenWhole) {
    Genome g({evenSnps(5)}, {{"AABBA"}}, 1);
    // 3,000 characters are far more than a line buffer of a few hundred bytes would hold. The
    // directory put in front of the name must not appear in the line.
    const std::string name(3000, 'x');
    g.store.settings.genotypeFiles[kPatients][0] = "/some/dir/" + name;
    EXPECT_EQ(g.linesOf(0), "(1)\t     1.00\t" + name +
                                "\t       4.00\t   1.0000\t             5\t       0.8698\t       0.0000\n");
}

TEST(RhsLine, ChromosomesWithoutLines) {
    // A chromosome with one SNP, one of span 0 and an empty one get no line.
    Genome g({{{1000, 1.5}}, {{1000, 2}, {2000, 2}, {3000, 2}}, {}}, {{"A", "AHA", ""}}, 0);
    // The check behind this goes by span as well as by count: the second chromosome has three SNPs
    // but all of them at 2 cM.
    EXPECT_FALSE(chrHasRhsLines(g.store.snps, 0));
    EXPECT_FALSE(chrHasRhsLines(g.store.snps, 1));
    EXPECT_FALSE(chrHasRhsLines(g.store.snps, 2));
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    // Detection is still called on each of them and has to cope, including with the chromosome
    // that has no SNPs.
    for (int c = 0; c < 3; ++c) g.detectAll(c);
    closeTempFiles(g.run.tempFiles);
    EXPECT_EQ(g.tempText(0), "");
    EXPECT_EQ(g.tempText(1), "");
    // The empty chromosome must not even leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(tempFileName(g.store.settings, g.run.tempFileStem, 2)));
}

TEST(RhsLine, MarksAreClearedBeforeEachSubject) {
    // The first subject's RHS is (1,5). Marks left over from it would show at SNPs 1 and 5, where
    // the second subject has none.
    Genome g({evenSnps(7)}, {{"AHAAAHA"}, {"AAAHAAA"}}, 2);
    g.linesOf(0);
    // The marks describe the last subject: (0,3) and (3,6).
    const std::vector<int> starts = {1, 0, 0, 1, 0, 0, 0}, ends = {0, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(g.startMark(i), starts[i]) << i;
        EXPECT_EQ(g.endMark(i), ends[i]) << i;
    }
}

TEST(RhsLine, WithoutCoverageInRhsIsNotTouched) {
    Genome g({evenSnps(5)}, {{"AABBA"}}, 1);
    EXPECT_EQ(g.linesOf(0, false), "(1)\t     1.00\tst1.txt\t       4.00\t   1.0000\t             5\t       0.8698\t       0.0000\n");
    // When coverage is not asked for, its array must stay empty, while the line equals the one
    // written with coverage.
    EXPECT_TRUE(g.run.work.inRHS.empty());
}

TEST(RhsLine, CutoffProgramFileName) {
    Genome g({evenSnps(5)}, {{"AABBA"}}, 1);
    g.run.tempFileStem = "tempFileRepeat";
    g.linesOf(0, false);
    // Reads the file by its literal path, which pins the name on disk as well as the result of
    // tempFileName.
    EXPECT_EQ(readFile(g.dir.path + "/tempFileRepeat000.txt").substr(0, 4), "(1)\t");
    EXPECT_EQ(tempFileName(g.store.settings, g.run.tempFileStem, 123), g.dir.path + "/tempFileRepeat123.txt");
    g.run.tempFileStem = "tempFile";
    // The chromosome's index counts from 0 and is padded to three digits, so 9 becomes 009 and 123
    // stays as it is.
    EXPECT_EQ(tempFileName(g.store.settings, g.run.tempFileStem, 9), g.dir.path + "/tempFile009.txt");
}

TEST(FalsePositive, ClosedForm) {
    Genome g({evenSnps(5)}, {{"AABBA"}}, 1);
    double d = 0;
    // d = 4 / (2 * 0.5 * 0.5 * 10) = 0.8, lambda = 1.25, t = 2: 3.5 e^-2.5.
    EXPECT_DOUBLE_EQ(falsePositive(g.store.snps, 2, 10, d, 0), 3.5 * std::exp(-2.5));
    EXPECT_DOUBLE_EQ(d, 0.8);
    // Without called SNPs the rate is 1 and `d` is overwritten with infinity, the values that the
    // lines of a subject without calls rest on.
    EXPECT_EQ(falsePositive(g.store.snps, 2, 0, d, 0), 1.0);
    EXPECT_TRUE(std::isinf(d));
}

TEST(PrintableDouble, NanLosesItsSign) {
    const double zero = 0;
    const double nan = -std::numeric_limits<double>::infinity() * zero;  // may carry the sign bit
    char buf[32];
    std::snprintf(buf, sizeof buf, "%13.4f|%.3f", printableDouble(nan), printableDouble(-std::nan("")));
    EXPECT_STREQ(buf, "          nan|nan");
    // Infinities must keep their sign; NaN alone is changed.
    std::snprintf(buf, sizeof buf, "%.3f|%.3f", printableDouble(-1.0 / zero), printableDouble(1.0 / zero));
    EXPECT_STREQ(buf, "-inf|inf");
}

// ---------------------------------------------------------------------------
// Random chromosomes against the mark-based rules.

TEST(RhsRandom, SameAsMarkBasedRulesAboveZero) {
    // The fixed seed makes a failing round repeatable. The expected values come from the same
    // random genome, so they do not depend on particular draws.
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        const int count = 30 + static_cast<int>(rng() % 300);
        std::vector<SnpPosition> snps = randomChromosome(rng, count);
        std::vector<std::vector<std::string>> geno;
        // The four subjects have heterozygous rates of 0.05, 0.10, 0.15 and 0.20, which moves them
        // from longer to shorter runs.
        for (int s = 0; s < 4; ++s) geno.push_back({randomGenotypes(rng, count, 0.05 + 0.05 * s, 0.1)});
        // All above 0, as the reference requires.
        const double cutoffs[] = {0.01, 0.05, 0.1, 0.3, 1.0, 3.0};
        for (double t : cutoffs) {
            Genome g({snps}, geno, t);
            openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
            loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 4, 0, true);
            std::string lines;
            for (int s = 0; s < 4; ++s) {
                detectRhs(g.store, g.store.workers, g.run.detection(), s, kPatients, 0, true);
                // The comparison has to follow each detectRhs at once, because the next subject
                // overwrites the marks.
                Reference ref = referenceDetection(g.store, s, kPatients, 0, t);
                lines += ref.line;
                for (int i = 0; i < count; ++i) {
                    ASSERT_EQ(g.startMark(i), ref.startMark[i]) << "round " << round << " t " << t << " at " << i;
                    ASSERT_EQ(g.endMark(i), ref.endMark[i]) << "round " << round << " t " << t << " at " << i;
                    ASSERT_EQ(g.run.work.inRHSAt(i, s), ref.coverage[i]) << "round " << round << " at " << i;
                }
            }
            closeTempFiles(g.run.tempFiles);
            // The file must hold the subjects' lines in the order of the calls, with nothing
            // between them.
            ASSERT_EQ(g.tempText(0), lines) << "round " << round << " t " << t;
        }
    }
}

TEST(RhsRandom, SelectedSubjectsOnThreadsAsOneByOne) {
    // 23 subjects, some left out of the selection (the last of them too), one
    // homozygous throughout; the scan on several threads against detectRhs
    // called for each selected subject in turn.
    std::mt19937 rng(4242);
    constexpr int n = 23;
    for (int round = 0; round < 6; ++round) {
        const int count = 200 + static_cast<int>(rng() % 800);
        std::vector<SnpPosition> snps = randomChromosome(rng, count);
        std::vector<std::vector<std::string>> geno;
        for (int s = 0; s < n; ++s)
            geno.push_back({s == 5 ? std::string(static_cast<size_t>(count), 'A')
                                   : randomGenotypes(rng, count, 0.01 + 0.01 * (s % 7), 0.05)});
        std::vector<uint8_t> selected(n, 1);
        // Leaves out two neighbours, one in the middle and the last, so that neither the line
        // order nor the final marks can rely on an unbroken range of subjects.
        for (int s : {2, 3, 11, 22}) selected[s] = 0;
        if (round % 2 == 1) selected[17] = 2;  // any mark but 1 leaves a subject out

        // The expected result: one subject at a time through detectRhs, with findRhs supplying the
        // intervals that detectRhs does not return.
        Genome one({snps}, geno, 0.3);
        one.run.selected[kPatients] = selected;
        openTempFiles(one.store, one.store.output, one.run.tempFileStem, one.run.tempFiles);
        loadChromosome(one.store, one.store.workers, one.run.work, kPatients, n, 0, true);
        std::vector<std::vector<Iv>> wantRhs;
        std::vector<int> wantOrder;
        for (int s = 0; s < n; ++s) {
            if (selected[s] != 1) continue;
            detectRhs(one.store, one.store.workers, one.run.detection(), s, kPatients, 0, true);
            std::vector<RhsInterval> rhs;
            findRhs(one.store, one.store.workers, one.run.work, s, 0, 0.3, rhs);
            wantRhs.push_back(relative(rhs, 0));
            wantOrder.push_back(s);
        }
        closeTempFiles(one.run.tempFiles);

        // One thread, a few, and more than there are large shares of work must all give the same
        // result.
        for (int threads : {1, 3, 8}) {
            Genome g({snps}, geno, 0.3);
            g.store.settings.threads = threads;
            g.store.workers.start(threads);
            g.run.selected[kPatients] = selected;
            openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
            loadChromosome(g.store, g.store.workers, g.run.work, kPatients, n, 0, true);
            // Marks left by an earlier scan are cleared.
            for (int i = 0; i < count; i += 7) g.run.marks.start[i] = g.run.marks.end[i] = 1;
            std::vector<std::vector<Iv>> gotRhs;
            std::vector<int> gotOrder;
            // The callback appends to plain vectors without a lock, so it depends on being called
            // for one subject at a time and in rising order, whatever thread did the scan.
            scanSelectedSubjects(g.store, g.store.workers, g.run.detection(), g.run.selected[kPatients], kPatients, n, 0, true, [&](int q, const std::vector<RhsInterval>& rhs) {
                gotOrder.push_back(q);
                gotRhs.push_back(relative(rhs, 0));
            });
            closeTempFiles(g.run.tempFiles);
            ASSERT_EQ(gotOrder, wantOrder) << "round " << round << ", " << threads << " threads";
            ASSERT_EQ(gotRhs, wantRhs) << "round " << round << ", " << threads << " threads";
            // The lines must be in subject order too, not in the order in which threads finish.
            ASSERT_EQ(g.tempText(0), one.tempText(0)) << "round " << round << ", " << threads << " threads";
            for (int i = 0; i < count; ++i) {
                // After the scan the marks must be those of the last selected subject, which is 21
                // because 22 is left out.
                ASSERT_EQ(g.startMark(i), one.startMark(i)) << "round " << round << " at " << i;
                ASSERT_EQ(g.endMark(i), one.endMark(i)) << "round " << round << " at " << i;
                for (int s = 0; s <= n; ++s)
                    ASSERT_EQ(g.run.work.inRHSAt(i, s), one.run.work.inRHSAt(i, s)) << "subject " << s << " at " << i;
            }
        }
    }
}

TEST(RhsRandom, SweepGivesObtainRhsLineForEveryCutoff) {
    std::mt19937 rng(777);
    for (int round = 0; round < 10; ++round) {
        const int count = 50 + static_cast<int>(rng() % 400);
        std::vector<SnpPosition> snps = randomChromosome(rng, count);
        std::vector<std::vector<std::string>> geno;
        for (int s = 0; s < 3; ++s) geno.push_back({randomGenotypes(rng, count, 0.03 + 0.04 * s, 0.05)});
        Genome g({snps}, geno, 0);
        loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 3, 0, false);
        std::vector<SubjectRuns> runs(3);
        // The runs are found once, at 0.05, the smallest cutoff used below. A lower cutoff could
        // not be served from them, since shorter runs are not kept.
        for (int s = 0; s < 3; ++s) findRuns(g.store, g.store.workers, g.run.work, s, 0, 0.05, runs[s]);
        for (int k = 1; k <= 100; ++k) {
            const double t = k / 20.0;
            // detectRhs takes no cutoff argument, so the step's value is set in the run before its
            // detection data is asked for.
            g.run.cutoff = t;
            // Opened again for each cutoff: the text compared below must hold this step's three
            // lines and none of the earlier ones.
            openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
            for (int s = 0; s < 3; ++s) detectRhs(g.store, g.store.workers, g.run.detection(), s, kPatients, 0, false);
            closeTempFiles(g.run.tempFiles);
            std::string swept, line;
            for (int s = 0; s < 3; ++s) {
                // `line` is rewritten for each subject and then appended, so that the swept text
                // is built like the file.
                formatRhsLine(g.store, s, kPatients, 0, t, rhsSums(runs[s], t), line);
                swept += line;
                std::vector<RhsInterval> a, b;
                rhsIntervals(runs[s], t, a);
                findRhs(g.store, g.store.workers, g.run.work, s, 0, t, b);
                // Equal lines could hide different intervals behind rounded sums, so the intervals
                // are compared as well.
                ASSERT_EQ(relative(a, 0), relative(b, 0));
            }
            ASSERT_EQ(swept, g.tempText(0)) << "round " << round << " step " << k;
        }
    }
}

TEST(RhsRandom, CutoffZeroStaysSound) {
    // At a cutoff of 0 every run is an RHS: S is the sum of all run lengths,
    // the coverage is 1 on every SNP that some run covers, and the marks are
    // exactly the run ends.
    std::mt19937 rng(99);
    for (int round = 0; round < 20; ++round) {
        const int count = 20 + static_cast<int>(rng() % 100);
        std::vector<SnpPosition> snps = randomChromosome(rng, count);
        Genome g({snps}, {{randomGenotypes(rng, count, 0.3, 0.1)}}, 0);
        loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 1, 0, true);
        SubjectRuns all;
        // The expected values are built from the runs themselves, as the mark-based reference does
        // not hold at a cutoff of 0.
        findRuns(g.store, g.store.workers, g.run.work, 0, 0, -1e300, all);
        openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
        detectRhs(g.store, g.store.workers, g.run.detection(), 0, kPatients, 0, true);
        closeTempFiles(g.run.tempFiles);
        std::vector<int> cover(count, 0), starts(count, 0), ends(count, 0);
        double S = 0;
        for (const CandidateRun& r : all.runs) {
            S += r.length;
            // A run of one SNP sets both marks there, and a shared SNP gets its end mark from one
            // run and its start mark from the next.
            starts[r.start] = ends[r.end] = 1;
            // Set, not added up: a SNP shared by two or three runs still has coverage 1.
            for (int i = r.start; i <= r.end; ++i) cover[i] = 1;
        }
        EXPECT_DOUBLE_EQ(rhsSums(all, 0).S, S);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(g.run.work.inRHSAt(i, 0), cover[i]) << i;
            ASSERT_EQ(g.startMark(i), starts[i]) << i;
            ASSERT_EQ(g.endMark(i), ends[i]) << i;
        }
    }
}
