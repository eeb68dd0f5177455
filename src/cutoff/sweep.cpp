// The sweep over 100 RHS cutoffs: runs found once, lines per step.
#include "cutoff/sweep.h"

#include <cstdio>
#include <exception>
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

void SweepRuns::find(const Store& store, Run& run, int pool, double minLength) {
    runs_.assign(static_cast<size_t>(chromosomes_) * static_cast<size_t>(n_), SubjectRuns());
    steps_.clear();
    for (int c = 0; c < chromosomes_; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        steps_.emplace_back();
        steps_.back().c = c;
        loadChromosome(store, store.workers, run.work, pool, n_, c, false);
        // Subjects are independent: their runs are found side by side.
        parallelFor(store.workers, n_,
                    [&](long q) { findRuns(store, store.workers, run.work, static_cast<int>(q), c, minLength, at(c, static_cast<int>(q))); });
        releaseChromosome(run.work);
    }
}

void SweepRuns::formatLines(const Store& store, const Run& run, int pool, ChromosomeStep& step) {
    step.text.clear();
    const std::vector<uint8_t>& selected = run.selected[pool];
    const double t = run.cutoff;
    for (int q = 0; q < n_; ++q) {
        if (selected[static_cast<size_t>(q)] != 1) continue;
        SubjectRuns& runs = at(step.c, q);
        if (!runs.hasLine) continue;  // one SNP, or a span of 0: no line
        // The cutoffs only grow: runs that do not pass this one are no RHS at
        // any later step either (a run long enough in kb passes them all).
        // The kept runs stay in chromosome order, so their lengths add up in
        // the same order at every step.
        if (t > runs.minLength) {
            std::erase_if(runs.runs, [t](const CandidateRun& r) { return !r.passes(t); });
            runs.minLength = t;
        }
        formatRhsLine(store, q, pool, step.c, t, rhsSums(runs, t), step.line);
        step.text += step.line;
    }
}

void SweepRuns::writeStep(const Store& store, Run& run, int pool, std::vector<ChromosomeRates>* readBack) {
    const long count = static_cast<long>(steps_.size());
    for (ChromosomeStep& step : steps_) step.openFailure = step.formatFailure = step.closeFailure = nullptr;
    // Task 0 creates the files one after the other in chromosome order and
    // stops at the first that cannot be created; the other tasks format the
    // chromosomes' lines meanwhile.
    parallelFor(store.workers, count + 1, [&](long i) {
        if (i == 0) {
            for (ChromosomeStep& step : steps_) {
                try {
                    run.tempFiles.open(store.output, static_cast<size_t>(step.c), tempFileName(store.settings, run.tempFileStem, step.c));
                } catch (...) {
                    step.openFailure = std::current_exception();
                    return;
                }
            }
            return;
        }
        ChromosomeStep& step = steps_[static_cast<size_t>(i - 1)];
        try {
            formatLines(store, run, pool, step);
        } catch (...) {
            step.formatFailure = std::current_exception();
        }
    });
    // Every file was created before any line was written: a file that could
    // not be created is the first failure.
    for (const ChromosomeStep& step : steps_)
        if (step.openFailure) std::rethrow_exception(step.openFailure);
    for (const ChromosomeStep& step : steps_)
        if (step.formatFailure) std::rethrow_exception(step.formatFailure);

    if (readBack != nullptr && readBack->size() < static_cast<size_t>(chromosomes_))
        readBack->resize(static_cast<size_t>(chromosomes_));
    parallelFor(store.workers, count, [&](long i) {
        ChromosomeStep& step = steps_[static_cast<size_t>(i)];
        const size_t c = static_cast<size_t>(step.c);
        std::fwrite(step.text.data(), 1, step.text.size(), run.tempFiles[c]);
        try {
            run.tempFiles.close(c);
        } catch (...) {
            step.closeFailure = std::current_exception();
            return;
        }
        // What a file gives back depends on its own bytes only: it is read
        // as soon as it is closed.
        if (readBack != nullptr) readChromosomeRates(store, run, n_, step.c, (*readBack)[c]);
    });
    // Every file is closed before a failure ends the run.
    for (const ChromosomeStep& step : steps_)
        if (step.closeFailure) std::rethrow_exception(step.closeFailure);
}

void SweepRuns::removeStep(const Store& store, const Run& run) {
    parallelFor(store.workers, static_cast<long>(steps_.size()), [&](long i) {
        store.output.remove(tempFileName(store.settings, run.tempFileStem, steps_[static_cast<size_t>(i)].c));
    });
}

void runSweep(const Store& store, Run& run, ErrorRates& rates) {
    const int pool = kPatients;
    const int n = store.settings.poolSize[pool];
    const int analysed = store.snps.analysedChromosomes();
    // The runs between boundaries do not depend on the cutoff: they are found
    // once, and every step keeps those that reach its cutoff.
    SweepRuns runs(n, analysed);
    runs.find(store, run, pool, stepCutoff(1));
    std::vector<ChromosomeRates> readBack;  // one entry per chromosome, reused from step to step
    for (int k = 1; k <= kSteps; ++k) {
        const double t = stepCutoff(k);
        run.cutoff = t;
        run.selected[pool].assign(static_cast<size_t>(n), 1);
        runs.writeStep(store, run, pool, &readBack);
        double meanTypeA = 0;
        double meanTypeB = 0;
        printStepRates(store, run, n, readBack, meanTypeA, meanTypeB);
        rates[static_cast<size_t>(k)] = ErrorRate{meanTypeA, meanTypeB, falseNegative(0.06, t),
                                                  falseNegative(0.1, t)};
        runs.removeStep(store, run);
        std::fputc('\n', store.err);
        std::fflush(store.err);
    }
}

}  // namespace trevasc::cutoff
