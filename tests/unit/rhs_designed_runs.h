// What the tests of the RHS detection on designed runs share: an interval of
// SNPs, and the check that trevasc's detection and the runs of the cutoff
// sweep give the same RHSs of one subject.
#pragma once

#include <ostream>
#include <vector>

#include "testkit.h"

namespace testkit {

// The first and the last SNP of an RHS.
struct Iv {
    int start, end;
    bool operator==(const Iv&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Iv& iv) {
    return o << "(" << iv.start << "," << iv.end << ")";
}

// Patient 0 on the only chromosome of `g` (its settings made), at `cutoff`:
// trevasc's detection finds `rhs`, with their start and end marks and their
// coverage; the cutoff sweep, which keeps its runs from the smallest cutoff
// (0.05) and derives every step from them, finds the same RHSs, with `S` cM
// conserved and `h` heterozygous ends (in halves).
inline void expectRhsBothWays(Genome& g, double cutoff, const std::vector<Iv>& rhs, double S, double h) {
    loadChromosome(g.store, g.store.workers, g.run.work, kPatients, 1, 0, true);

    std::vector<RhsInterval> found;
    findRhs(g.store, g.store.workers, g.run.work, 0, 0, cutoff, found);
    std::vector<Iv> got;
    for (const RhsInterval& r : found) got.push_back(Iv{r.start, r.end});
    EXPECT_EQ(got, rhs);
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    detectRhs(g.store, g.store.workers, g.run.detection(), 0, kPatients, 0, true);
    closeTempFiles(g.run.tempFiles);
    const int count = g.store.snps.chrEnd(0);
    std::vector<int> starts(count, 0), ends(count, 0), cover(count, 0);
    for (const Iv& iv : rhs) {
        starts[iv.start] = ends[iv.end] = 1;
        for (int i = iv.start; i <= iv.end; ++i) cover[i] = 1;
    }
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(g.startMark(i), starts[i]) << "start mark at " << i;
        EXPECT_EQ(g.endMark(i), ends[i]) << "end mark at " << i;
        EXPECT_EQ(g.run.work.inRHSAt(i, 0), cover[i]) << "coverage at " << i;
    }

    SubjectRuns runs;
    findRuns(g.store, g.store.workers, g.run.work, 0, 0, 0.05, runs);
    std::vector<RhsInterval> swept;
    rhsIntervals(runs, cutoff, swept);
    std::vector<Iv> sweptIv;
    for (const RhsInterval& r : swept) sweptIv.push_back(Iv{r.start, r.end});
    EXPECT_EQ(sweptIv, rhs);
    const RhsSums sums = rhsSums(runs, cutoff);
    EXPECT_NEAR(sums.S, S, 1e-12);
    EXPECT_DOUBLE_EQ(sums.h, h);
}

}  // namespace testkit
