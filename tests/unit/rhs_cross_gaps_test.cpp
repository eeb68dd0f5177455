// Runs that cross large gaps between SNPs: on designed chromosomes, through the
// detection of trevasc and the runs of the cutoff sweep; their length in kb
// leaves the gaps out.  And the covered base pairs of a long chromosome,
// summed in stretches on the threads, against a plain sum.
#include <cstdint>

#include "rhs_designed_runs.h"

using namespace testkit;

namespace {

// Three blocks of six SNPs 100 kb and 0.25 cM apart: A (SNPs 0-5, 100 kb to
// 600 kb), a gap of 1,000 kb and 1.5 cM, B (6-11, 1,600 kb to 2,100 kb), a
// gap of 5,000 kb and 0.5 cM, C (12-17, 7,100 kb to 7,600 kb).  Each block
// covers 500 kb; the whole chromosome covers 1,500 kb and spans 7,500 kb,
// and 5.75 cM.
std::vector<SnpPosition> threeBlocks() {
    std::vector<SnpPosition> snps;
    for (int i = 0; i < 18; ++i) {
        const int block = i / 6;
        const int32_t start[] = {100000, 1600000, 7100000};
        const double cm[] = {0.0, 2.75, 4.5};
        snps.push_back({start[block] + 100000 * (i % 6), cm[block] + 0.25 * (i % 6)});
    }
    return snps;
}

// Twelve SNPs 100 kb and 0.25 cM apart, with `gap` bp between SNPs 5 and 6:
// the steps other than the gap cover 1,000 kb.
std::vector<SnpPosition> oneGap(int32_t gap) {
    std::vector<SnpPosition> snps;
    for (int i = 0; i < 12; ++i) snps.push_back({100000 * (i + 1) + (i >= 6 ? gap - 100000 : 0), 0.25 * i});
    return snps;
}

const std::vector<SnpPosition> kThreeBlocks = threeBlocks();
const std::vector<SnpPosition> kLargeGap = oneGap(300000);       // the large-gap distance itself
const std::vector<SnpPosition> kJustBelow = oneGap(299999);      // one bp short of it

const char* kHomozygous = "AAAAAAAAAAAAAAAAAA";
// A heterozygous call on the first SNP after a gap: SNP 6 (after the first
// gap), SNP 12 (after the second).
const char* kCallAfterFirstGap = "AAAAAAHAAAAAAAAAAA";
const char* kCallAfterSecondGap = "AAAAAAAAAAAAHAAAAA";

struct GapCase {
    const char* name;
    const std::vector<SnpPosition>* snps;
    std::string genotypes;
    bool cross;      // runs cross large gaps
    double cutoff;
    double minKb;
    double passKb;
    long hetCalls;   // bridged with a margin of 3 SNPs
    std::vector<Iv> rhs;
    double h;        // heterozygous ends of the RHSs, in halves
};

void PrintTo(const GapCase& tc, std::ostream* out) { *out << tc.name; }

class CrossGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(CrossGaps, RunsGoOnAcrossGapsAndTheirKbLeaveThemOut) {
    const GapCase& tc = GetParam();
    const std::vector<SnpPosition>& snps = *tc.snps;
    Genome g({snps}, {{tc.genotypes.substr(0, snps.size())}}, tc.cutoff);
    g.store.settings.rhsCrossLargeGaps = tc.cross;
    g.store.settings.minKbPerRhs = tc.minKb;
    g.store.settings.passKbPerRhs = tc.passKb;
    g.store.settings.hetCallsPerRhs = tc.hetCalls;
    g.store.settings.hetCallMargin = 3;
    // The cM of an RHS come from the map at its two ends, gaps or not.
    double S = 0;
    for (const Iv& iv : tc.rhs) S += snps[iv.end].genMap - snps[iv.start].genMap;
    expectRhsBothWays(g, tc.cutoff, tc.rhs, S, tc.h);
}

INSTANTIATE_TEST_SUITE_P(
    Rhs, CrossGaps,
    ::testing::Values(
        // A homozygous chromosome: the gaps cut it into its three blocks, or
        // it is one run from the first to the last SNP across both gaps.
        GapCase{"GapsCut", &kThreeBlocks, kHomozygous, false, 1, 0, 0, 0, {{0, 5}, {6, 11}, {12, 17}}, 0},
        GapCase{"GapsCrossed", &kThreeBlocks, kHomozygous, true, 1, 0, 0, 0, {{0, 17}}, 0},
        // Its 1,500 kb without the gaps reach the minimum kb just; 1 bp more
        // and it is no RHS, though it spans 7,500 kb.
        GapCase{"MinimumKbReached", &kThreeBlocks, kHomozygous, true, 1, 1500, 0, 0, {{0, 17}}, 0},
        GapCase{"MinimumKbOneBpShort", &kThreeBlocks, kHomozygous, true, 1, 1500.001, 0, 0, {}, 0},
        // Above its 5.75 cM it passes by kb only, counted the same way.
        GapCase{"PassKbReached", &kThreeBlocks, kHomozygous, true, 6, 0, 1500, 0, {{0, 17}}, 0},
        GapCase{"PassKbOneBpShort", &kThreeBlocks, kHomozygous, true, 6, 0, 1500.001, 0, {}, 0},
        GapCase{"PassKbOfTheBlocks", &kThreeBlocks, kHomozygous, false, 6, 0, 500, 0, {{0, 5}, {6, 11}, {12, 17}}, 0},
        // A call right after the second gap: with the gaps cut, the call
        // starts block C's run and its end next to the gap counts nothing.
        // Crossed, it ends a run over A and B (1,000 kb) and starts one over
        // C (500 kb); both ends at the call count a half.
        GapCase{"CallAfterGapCut", &kThreeBlocks, kCallAfterSecondGap, false, 1, 0, 0, 0, {{0, 5}, {6, 11}, {12, 17}}, 0},
        GapCase{"CallAfterGapCrossed", &kThreeBlocks, kCallAfterSecondGap, true, 1, 0, 0, 0, {{0, 12}, {12, 17}}, 1},
        GapCase{"CallAfterGapMinimumKb", &kThreeBlocks, kCallAfterSecondGap, true, 1, 1000, 0, 0, {{0, 12}}, 0.5},
        // Bridging a call right after a gap: with the gaps cut it has no SNP
        // on its left; crossed it has six there and eleven on its right.
        GapCase{"BridgeAfterGapCut", &kThreeBlocks, kCallAfterFirstGap, false, 1, 0, 0, 1, {{0, 5}, {6, 11}, {12, 17}}, 0},
        GapCase{"BridgeAfterGapCrossedNoCalls", &kThreeBlocks, kCallAfterFirstGap, true, 1, 0, 0, 0, {{0, 6}, {6, 17}}, 1},
        GapCase{"BridgeAfterGapCrossed", &kThreeBlocks, kCallAfterFirstGap, true, 1, 0, 0, 1, {{0, 17}}, 0},
        // A gap of exactly the large-gap distance is large; one bp less is
        // not: it cuts no run and counts in the run's kb (1,299.999 kb).
        GapCase{"GapAtTheDistanceCuts", &kLargeGap, kHomozygous, false, 1, 0, 0, 0, {{0, 5}, {6, 11}}, 0},
        GapCase{"GapJustBelowDoesNotCut", &kJustBelow, kHomozygous, false, 1, 0, 0, 0, {{0, 11}}, 0},
        GapCase{"GapAtTheDistanceLeftOut", &kLargeGap, kHomozygous, true, 1, 1000, 0, 0, {{0, 11}}, 0},
        GapCase{"GapAtTheDistanceLeftOutShort", &kLargeGap, kHomozygous, true, 1, 1000.001, 0, 0, {}, 0},
        GapCase{"GapJustBelowCounted", &kJustBelow, kHomozygous, true, 1, 1299.999, 0, 0, {{0, 11}}, 0},
        GapCase{"GapJustBelowCountedShort", &kJustBelow, kHomozygous, true, 1, 1300, 0, 0, {}, 0}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// The cutoff sweep finds the runs once, at its smallest cutoff, and derives
// every step from them: on the three blocks, the RHSs, S and h at several
// cutoffs.
struct Step {
    double cutoff;
    std::vector<Iv> rhs;
    double S;
    double h;
};

struct SweepCase {
    const char* name;
    std::string genotypes;
    bool cross;
    double passKb;
    std::vector<Step> steps;
};

void PrintTo(const SweepCase& tc, std::ostream* out) { *out << tc.name; }

class CrossGapsSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(CrossGapsSweep, StepsFromRunsFoundOnce) {
    const SweepCase& tc = GetParam();
    Genome g({kThreeBlocks}, {{tc.genotypes}}, 0.05);
    g.store.settings.rhsCrossLargeGaps = tc.cross;
    g.store.settings.passKbPerRhs = tc.passKb;
    loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 1, 0, false);
    SubjectRuns runs;
    findRuns(g.store, g.store.workers, g.run.work, 0, 0, 0.05, runs);
    for (const Step& step : tc.steps) {
        std::vector<RhsInterval> found;
        rhsIntervals(runs, step.cutoff, found);
        std::vector<Iv> got;
        for (const RhsInterval& r : found) got.push_back(Iv{r.start, r.end});
        EXPECT_EQ(got, step.rhs) << "at " << step.cutoff << " cM";
        const RhsSums sums = rhsSums(runs, step.cutoff);
        EXPECT_NEAR(sums.S, step.S, 1e-12) << "at " << step.cutoff << " cM";
        EXPECT_DOUBLE_EQ(sums.h, step.h) << "at " << step.cutoff << " cM";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rhs, CrossGapsSweep,
    ::testing::Values(
        // Three runs of 1.25 cM, or one of 5.75 cM.
        SweepCase{"GapsCut", kHomozygous, false, 0,
                  {{1, {{0, 5}, {6, 11}, {12, 17}}, 3.75, 0}, {1.25, {{0, 5}, {6, 11}, {12, 17}}, 3.75, 0},
                   {1.3, {}, 0, 0}}},
        SweepCase{"GapsCrossed", kHomozygous, true, 0,
                  {{1.3, {{0, 17}}, 5.75, 0}, {5.75, {{0, 17}}, 5.75, 0}, {5.8, {}, 0, 0}}},
        // Crossed, the call after the first gap ends (0,6), 2.75 cM, and
        // starts (6,17), 3 cM over 1,000 kb.
        SweepCase{"CallAfterGap", kCallAfterFirstGap, true, 0,
                  {{1, {{0, 6}, {6, 17}}, 5.75, 1}, {2.9, {{6, 17}}, 3, 0.5}, {3.1, {}, 0, 0}}},
        SweepCase{"CallAfterGapPassKb", kCallAfterFirstGap, true, 1000,
                  {{1, {{0, 6}, {6, 17}}, 5.75, 1}, {2.9, {{6, 17}}, 3, 0.5}, {10, {{6, 17}}, 3, 0.5}}},
        SweepCase{"CallAfterGapPassKbShort", kCallAfterFirstGap, true, 1000.001,
                  {{2.9, {{6, 17}}, 3, 0.5}, {3.1, {}, 0, 0}}}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

// The covered bp of every SNP of a chromosome longer than three stretches of
// 8192 SNPs, with large gaps (and steps one bp short of one) on the last SNP
// of a stretch, on the step between stretches and on the first SNP of the
// next: equal to a plain sum at every thread count, whether runs cross the
// gaps or not; the gaps cut runs only when they do not.
TEST(CrossGaps, CoveredBpOverStretchesEqualAPlainSum) {
    constexpr int kCount = 3 * 8192 + 300;
    constexpr int32_t kLarge = 300000;
    // The step after SNP i, for the chosen SNPs: a stretch ends at 8191,
    // 16383 and 24575.
    const std::vector<std::pair<int, int32_t>> gaps = {
        {8190, kLarge},      {8191, 4000000}, {8192, kLarge - 1}, {16382, kLarge}, {16383, kLarge - 1},
        {16384, 21000000},   {24575, kLarge}, {24576, 1000000},   {kCount - 2, kLarge},
    };
    std::vector<SnpPosition> snps;
    std::vector<int32_t> step(kCount, 0);
    uint32_t seed = 12345;
    for (int i = 0; i + 1 < kCount; ++i) {
        seed = seed * 1103515245u + 12345u;
        step[static_cast<size_t>(i)] = 1 + static_cast<int32_t>((seed >> 8) % 6000);
    }
    for (const auto& [i, d] : gaps) step[static_cast<size_t>(i)] = d;
    int32_t pos = 1000;
    for (int i = 0; i < kCount; ++i) {
        snps.push_back({pos, 0.001 * i});
        pos += step[static_cast<size_t>(i)];
    }
    std::vector<int64_t> plain(kCount, 0);
    for (int i = 1; i < kCount; ++i) {
        const int32_t d = step[static_cast<size_t>(i - 1)];
        plain[static_cast<size_t>(i)] = plain[static_cast<size_t>(i - 1)] + (d < kLarge ? d : 0);
    }

    Genome g({snps}, {{std::string(kCount, 'A')}}, 1);
    g.store.settings.minKbPerRhs = 1;
    for (bool cross : {false, true})
        for (int threads : {1, 2, 7}) {
            g.store.settings.rhsCrossLargeGaps = cross;
            g.store.settings.threads = threads;
            g.store.workers.start(threads);
            ChrGeometry geo;
            prepareGeometry(g.store, g.store.workers, 0, geo);
            ASSERT_EQ(geo.coveredBp, plain) << threads << " threads, cross " << cross;
            for (int i = 0; i < kCount; ++i)
                ASSERT_EQ(static_cast<int>(geo.gapAfter[static_cast<size_t>(i)]),
                          !cross && i + 1 < kCount && step[static_cast<size_t>(i)] >= kLarge ? 1 : 0)
                    << "at " << i << ", " << threads << " threads, cross " << cross;
        }

    // Crossed, the homozygous chromosome is one run whose kb are the whole
    // plain sum: a minimum of exactly that keeps it, 1 bp more drops it.
    g.store.settings.rhsCrossLargeGaps = true;
    for (int threads : {1, 7}) {
        g.store.settings.threads = threads;
        g.store.workers.start(threads);
        for (int64_t extra : {0, 1}) {
            g.store.settings.minKbPerRhs = static_cast<double>(plain.back() + extra) / 1000;
            loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 1, 0, false);
            std::vector<RhsInterval> found;
            findRhs(g.store, g.store.workers, g.run.work, 0, 0, 1, found);
            std::vector<Iv> got;
            for (const RhsInterval& r : found) got.push_back(Iv{r.start, r.end});
            const std::vector<Iv> want = extra == 0 ? std::vector<Iv>{{0, kCount - 1}} : std::vector<Iv>{};
            EXPECT_EQ(got, want) << threads << " threads";
        }
    }
}

}  // namespace
