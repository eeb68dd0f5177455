// The minimum size of an RHS (fewest SNPs, shortest span in kb) on designed
// runs, through the detection of trevasc and the runs of the cutoff sweep.
#include "rhs_designed_runs.h"

using namespace testkit;

namespace {

// Twelve SNPs 0.1 cM apart.  SNPs 0 to 5 lie 10 kb apart; from SNP 5 on they
// lie 40 kb apart, except for SNPs 9 to 11, which sit 1 kb apart and across
// a jump of 2 cM between SNPs 9 and 10.
const std::vector<SnpPosition> kSnps = {
    {10000, 0.1},  {20000, 0.2},  {30000, 0.3},  {40000, 0.4},  {50000, 0.5},  {60000, 0.6},
    {100000, 0.7}, {140000, 0.8}, {180000, 0.9}, {181000, 1.0}, {182000, 3.0}, {183000, 3.1},
};

struct SizeCase {
    const char* name;
    std::string genotypes;
    double cutoff;
    long minSnps;
    double minKb;
    std::vector<Iv> rhs;
    double S;  // cM conserved of the RHSs left
    double h;  // their heterozygous ends, in halves
};

class MinimumSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(MinimumSize, RunsBelowTheMinimumAreNoRhs) {
    const SizeCase& tc = GetParam();
    Genome g({kSnps}, {{tc.genotypes}}, tc.cutoff);
    g.store.settings.minSnpsPerRhs = tc.minSnps;
    g.store.settings.minKbPerRhs = tc.minKb;
    expectRhsBothWays(g, tc.cutoff, tc.rhs, tc.S, tc.h);
}

// "AAAHAAAAHAAA": runs (0,3) of 4 SNPs over 30 kb, (3,8) of 6 SNPs over
// 140 kb, (8,11) of 4 SNPs over 3 kb across the jump (2.2 cM).
const char* kThreeRuns = "AAAHAAAAHAAA";

INSTANTIATE_TEST_SUITE_P(
    Rhs, MinimumSize,
    ::testing::Values(
        SizeCase{"Unset", kThreeRuns, 0.3, 0, 0, {{0, 3}, {3, 8}, {8, 11}}, 0.3 + 0.5 + 2.2, 2},
        SizeCase{"OneSnpShort", kThreeRuns, 0.3, 5, 0, {{3, 8}}, 0.5, 1},
        SizeCase{"JustEnoughSnps", kThreeRuns, 0.3, 4, 0, {{0, 3}, {3, 8}, {8, 11}}, 0.3 + 0.5 + 2.2, 2},
        SizeCase{"OneBpShort", kThreeRuns, 0.3, 0, 30.001, {{3, 8}}, 0.5, 1},
        SizeCase{"JustLongEnough", kThreeRuns, 0.3, 0, 30, {{0, 3}, {3, 8}}, 0.3 + 0.5, 1.5},
        // Each limit drops a run the other keeps.
        SizeCase{"BothLimits", kThreeRuns, 0.3, 6, 30, {{3, 8}}, 0.5, 1},
        SizeCase{"BothLimitsDropAll", kThreeRuns, 0.3, 7, 30, {}, 0, 0},
        // At a cutoff of 1 cM only the run across the jump is an RHS; the
        // minimum size drops it.
        SizeCase{"JumpAlone", kThreeRuns, 1, 0, 0, {{8, 11}}, 2.2, 0.5},
        SizeCase{"JumpDroppedBySnps", kThreeRuns, 1, 5, 0, {}, 0, 0},
        SizeCase{"JumpDroppedByKb", kThreeRuns, 1, 0, 10, {}, 0, 0},
        // A homozygous chromosome is one run of 12 SNPs over 173 kb.
        SizeCase{"WholeChromosome", "AAAAAAAAAAAA", 1, 12, 173, {{0, 11}}, 3.0, 0},
        SizeCase{"WholeChromosomeShort", "AAAAAAAAAAAA", 1, 13, 173, {}, 0, 0}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

}  // namespace
