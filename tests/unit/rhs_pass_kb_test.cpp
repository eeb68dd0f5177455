// A run long enough in kb passes the cutoff whatever its genetic length: on
// designed runs over a flat stretch of the map, through the detection of
// trevasc and the runs of the cutoff sweep, together with the minimum size.
#include <cmath>

#include "rhs_designed_runs.h"

using namespace testkit;

namespace {

// Twelve SNPs 100 kb apart.  The map is flat (0 cM) from SNP 0 to SNP 6 and
// climbs from there: 0.1 cM at SNP 7, then 0.5 cM per SNP.
const std::vector<SnpPosition> kSnps = {
    {100000, 0.0}, {200000, 0.0}, {300000, 0.0}, {400000, 0.0}, {500000, 0.0},  {600000, 0.0},
    {700000, 0.0}, {800000, 0.1}, {900000, 0.6}, {1000000, 1.1}, {1100000, 1.6}, {1200000, 2.1},
};

struct PassCase {
    const char* name;
    std::string genotypes;
    double cutoff;
    double passKb;
    long minSnps;
    double minKb;
    std::vector<Iv> rhs;
    double S;  // cM conserved of the RHSs
    double h;  // their heterozygous ends, in halves
};

class PassKb : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassKb, LongRunsPassWhateverTheirCm) {
    const PassCase& tc = GetParam();
    Genome g({kSnps}, {{tc.genotypes}}, tc.cutoff);
    g.store.settings.passKbPerRhs = tc.passKb;
    g.store.settings.minSnpsPerRhs = tc.minSnps;
    g.store.settings.minKbPerRhs = tc.minKb;
    expectRhsBothWays(g, tc.cutoff, tc.rhs, tc.S, tc.h);

    // The sweep keeps, at each larger cutoff, the runs that pass it: the runs
    // long enough in kb are still there at 5 cM, above every run's cM.
    SubjectRuns runs;
    findRuns(g.store, g.store.workers, g.run.work, 0, 0, 0.05, runs);
    std::erase_if(runs.runs, [&](const CandidateRun& r) { return !r.passes(tc.cutoff); });
    std::vector<RhsInterval> swept;
    rhsIntervals(runs, 5.0, swept);
    std::vector<Iv> got;
    for (const RhsInterval& r : swept) got.push_back(Iv{r.start, r.end});
    std::vector<Iv> byKb;
    for (const Iv& iv : tc.rhs)
        if (tc.passKb > 0 && kSnps[iv.end].pos - kSnps[iv.start].pos >= std::lround(tc.passKb * 1000))
            byKb.push_back(iv);
    EXPECT_EQ(got, byKb);
}

// "AAAAHAAAHAAA": runs A = (0,4), 5 SNPs over 400 kb at 0 cM (flat map);
// B = (4,8), 5 SNPs over 400 kb, 0.6 cM; C = (8,11), 4 SNPs over 300 kb,
// 1.5 cM.  h: A 0.5 (its start is the chromosome's first SNP), B 1, C 0.5.
const char* kThreeRuns = "AAAAHAAAHAAA";

INSTANTIATE_TEST_SUITE_P(
    Rhs, PassKb,
    ::testing::Values(
        PassCase{"Unset", kThreeRuns, 1, 0, 0, 0, {{8, 11}}, 1.5, 0.5},
        PassCase{"JustLongEnough", kThreeRuns, 1, 400, 0, 0, {{0, 4}, {4, 8}, {8, 11}}, 0.6 + 1.5, 2},
        // 400.001 kb is 400,001 bp: A and B are one bp short.
        PassCase{"OneBpShort", kThreeRuns, 1, 400.001, 0, 0, {{8, 11}}, 1.5, 0.5},
        PassCase{"OneKbShort", kThreeRuns, 1, 401, 0, 0, {{8, 11}}, 1.5, 0.5},
        // A run that passes by kb passes any cutoff; C does not reach 5 cM.
        PassCase{"AnyCutoff", kThreeRuns, 5, 400, 0, 0, {{0, 4}, {4, 8}}, 0.6, 1.5},
        // The minimum size still applies: C has 4 SNPs and 300 kb.
        PassCase{"MinimumSnps", kThreeRuns, 1, 400, 5, 0, {{0, 4}, {4, 8}}, 0.6, 1.5},
        PassCase{"MinimumSnpsDropAll", kThreeRuns, 1, 400, 6, 0, {}, 0, 0},
        PassCase{"MinimumKb", kThreeRuns, 1, 400, 0, 350, {{0, 4}, {4, 8}}, 0.6, 1.5},
        PassCase{"MinimumKbAboveThePass", kThreeRuns, 1, 300, 0, 400.001, {}, 0, 0},
        // A homozygous chromosome: one run of 1,100 kb and 2.1 cM.
        PassCase{"WholeChromosome", "AAAAAAAAAAAA", 3, 1100, 0, 0, {{0, 11}}, 2.1, 0},
        PassCase{"WholeChromosomeShort", "AAAAAAAAAAAA", 3, 1100.5, 0, 0, {}, 0, 0}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

}  // namespace
