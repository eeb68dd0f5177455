// The sweep over 100 RHS cutoffs: runs found once, lines per step.
#include "cutoff/sweep.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/allocate.h"
#include "common/parallel.h"
#include "cutoff/stepRates.h"
#include "input/lineReader.h"
#include "rhs/detection.h"
#include "rhs/sharedScan.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace trevasc::cutoff {

SweepRuns::SweepRuns(int n, int chromosomes) : n_(n), chromosomes_(chromosomes) {}

void SweepRuns::find(Store& store, Run& run, int pool, double minLength) {
    runs_.assign(static_cast<size_t>(chromosomes_) * static_cast<size_t>(n_), SubjectRuns());
    for (int c = 0; c < chromosomes_; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        loadChromosome(store, run.work, pool, n_, c, false);
        // Subjects are independent: their runs are found side by side.
        parallelFor(store.workers, n_,
                    [&](long q) { findRuns(store, run.work, static_cast<int>(q), c, minLength, at(c, static_cast<int>(q))); });
        releaseChromosome(run.work);
    }
}

void SweepRuns::writeSubjectLine(const Store& store, Run& run, int subject, int pool, int c) {
    SubjectRuns& runs = at(c, subject);
    if (!runs.hasLine) return;  // one SNP, or a span of 0: no line
    const double t = run.cutoff;
    // The cutoffs only grow: runs that do not pass this one are no RHS at
    // any later step either (a run long enough in kb passes them all).  The kept runs stay in chromosome order, so their
    // lengths add up in the same order at every step.
    if (t > runs.minLength) {
        std::erase_if(runs.runs, [t](const CandidateRun& r) { return !r.passes(t); });
        runs.minLength = t;
    }
    formatRhsLine(store, subject, pool, c, t, rhsSums(runs, t), line_);
    std::fwrite(line_.data(), 1, line_.size(), run.tempFiles[static_cast<size_t>(c)]);
}

void SweepRuns::writeChromosomeLines(const Store& store, Run& run, int pool, int n, int c) {
    const std::vector<uint8_t>& selected = run.selected[pool];
    for (int q = 0; q < n; ++q)
        if (selected[static_cast<size_t>(q)] == 1) writeSubjectLine(store, run, q, pool, c);
}

void SweepRuns::writeStep(const Store& store, Run& run, int pool) {
    for (int c = 0; c < chromosomes_; ++c)
        if (!store.snps.chrEmpty(c)) writeChromosomeLines(store, run, pool, n_, c);
}

void runSweep(Store& store, Run& run, ErrorRates& rates) {
    const int pool = kPatients;
    const int n = store.settings.poolSize[pool];
    const int analysed = store.snps.analysedChromosomes();
    // The runs between boundaries do not depend on the cutoff: they are found
    // once, and every step keeps those that reach its cutoff.
    SweepRuns runs(n, analysed);
    runs.find(store, run, pool, stepCutoff(1));
    for (int k = 1; k <= kSteps; ++k) {
        const double t = stepCutoff(k);
        run.cutoff = t;
        run.selected[pool].assign(static_cast<size_t>(n), 1);
        openTempFiles(store, run);
        runs.writeStep(store, run, pool);
        closeTempFiles(run);
        double meanTypeA = 0;
        double meanTypeB = 0;
        printStepRates(store, run, n, meanTypeA, meanTypeB);
        rates[static_cast<size_t>(k)] = ErrorRate{meanTypeA, meanTypeB, falseNegative(0.06, t),
                                                  falseNegative(0.1, t)};
        removeTempFiles(store, run);
        std::fputc('\n', store.err);
        std::fflush(store.err);
    }
}

}  // namespace trevasc::cutoff
