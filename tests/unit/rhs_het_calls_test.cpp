// Lone heterozygous calls inside an RHS: which calls are bridged, on designed
// runs, through the detection of trevasc and the runs of the cutoff sweep.
#include "rhs_designed_runs.h"

using namespace testkit;

namespace {

// 24 SNPs 0.1 cM and 10 kb apart, with a large gap (400 kb) between SNPs 19
// and 20.
std::vector<SnpPosition> designedSnps() {
    std::vector<SnpPosition> snps;
    for (int i = 0; i < 24; ++i) snps.push_back({10000 * (i + 1) + (i >= 20 ? 400000 : 0), 0.1 * i});
    return snps;
}

struct HetCase {
    const char* name;
    std::string genotypes;  // 'A' homozygous, 'H' heterozygous, '.' no call
    long calls;             // heterozygous calls an RHS may hold
    long minSnps;
    std::vector<Iv> rhs;
    double h;               // heterozygous ends of the RHSs, in halves
};

class HetCalls : public ::testing::TestWithParam<HetCase> {};

TEST_P(HetCalls, LoneCallsAreBridged) {
    const HetCase& tc = GetParam();
    const std::vector<SnpPosition> snps = designedSnps();
    const double cutoff = 0.05;
    Genome g({snps}, {{tc.genotypes}}, cutoff);
    g.store.settings.hetCallsPerRhs = tc.calls;
    g.store.settings.hetCallMargin = 3;
    g.store.settings.minSnpsPerRhs = tc.minSnps;
    double S = 0;
    for (const Iv& iv : tc.rhs) S += snps[iv.end].genMap - snps[iv.start].genMap;
    expectRhsBothWays(g, cutoff, tc.rhs, S, tc.h);
}

// With a margin of 3 SNPs.  Runs end at SNP 19, before the gap, and the
// stretch after the gap (20-23) is a run of its own in every case.
INSTANTIATE_TEST_SUITE_P(
    Rhs, HetCalls,
    ::testing::Values(
        HetCase{"NoneAllowed", "AAAAAAHAAAAAAAAAAAAAAAAA", 0, 0, {{0, 6}, {6, 19}, {20, 23}}, 1},
        HetCase{"LoneCallBridged", "AAAAAAHAAAAAAAAAAAAAAAAA", 1, 0, {{0, 19}, {20, 23}}, 0},
        // No-calls are no heterozygous calls: they count towards the margin.
        HetCase{"NoCallsBesideTheCall", "AAAAAAH..AAAAAAAAAAAAAAA", 1, 0, {{0, 19}, {20, 23}}, 0},
        // Two SNPs between the calls: neither has its margin.
        HetCase{"TwoCallsTooClose", "AAAAAAHAAHAAAAAAAAAAAAAA", 2, 0, {{0, 6}, {6, 9}, {9, 19}, {20, 23}}, 2},
        HetCase{"AdjacentCalls", "AAAAAAHHAAAAAAAAAAAAAAAA", 2, 0, {{0, 6}, {6, 7}, {7, 19}, {20, 23}}, 2},
        // Three SNPs between them: both are bridged.
        HetCase{"TwoCallsJustFarEnough", "AAAAAAHAAAHAAAAAAAAAAAAA", 2, 0, {{0, 19}, {20, 23}}, 0},
        // The limit reached: the second call ends the run, and the next run
        // starts at it.
        HetCase{"LimitReached", "AAAAAAHAAAHAAAAAAAAAAAAA", 1, 0, {{0, 10}, {10, 19}, {20, 23}}, 1},
        HetCase{"LimitReachedAtTheThirdCall", "AAAAHAAAHAAAHAAAAAAAAAAA", 2, 0, {{0, 12}, {12, 19}, {20, 23}}, 1},
        // Next to the run's ends: the chromosome's first SNP and the SNP
        // before the gap.
        HetCase{"TwoSnpsFromTheStart", "AAHAAAAAAAAAAAAAAAAAAAAA", 1, 0, {{0, 2}, {2, 19}, {20, 23}}, 1},
        HetCase{"ThreeSnpsFromTheStart", "AAAHAAAAAAAAAAAAAAAAAAAA", 1, 0, {{0, 19}, {20, 23}}, 0},
        HetCase{"TwoSnpsBeforeTheGap", "AAAAAAAAAAAAAAAAAHAAAAAA", 1, 0, {{0, 17}, {17, 19}, {20, 23}}, 1},
        HetCase{"ThreeSnpsBeforeTheGap", "AAAAAAAAAAAAAAAAHAAAAAAA", 1, 0, {{0, 19}, {20, 23}}, 0},
        // After the gap the margin counts from the stretch's first SNP.
        HetCase{"CallNearTheStartAfterTheGap", "AAAAAAAAAAAAAAAAAAAAAHAA", 1, 0, {{0, 19}, {20, 21}, {21, 23}}, 1},
        // Bridged calls lie inside the runs around them: an end at a call
        // that is not bridged counts a half, as before.
        HetCase{"BridgedThenEnded", "AAAAAHAAAAHHAAAAAAAAAAAA", 1, 0, {{0, 10}, {10, 11}, {11, 19}, {20, 23}}, 2},
        // With the minimum size: two pieces each below 15 SNPs make one RHS
        // of 20; without the bridge none is left.
        HetCase{"JoinedAboveTheMinimum", "AAAAAAHAAAAAAAAAAAAAAAAA", 1, 15, {{0, 19}}, 0},
        HetCase{"PiecesBelowTheMinimum", "AAAAAAHAAAAAAAAAAAAAAAAA", 0, 15, {}, 0}),
    [](const ::testing::TestParamInfo<HetCase>& info) { return std::string(info.param.name); });

}  // namespace
