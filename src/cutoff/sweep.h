// The sweep of 100 RHS cutoffs over the patient pool: the runs found once,
// every step's temporary RHS lines derived from them.
#pragma once

#include <string>
#include <vector>

#include "cutoff/stepRates.h"
#include "input/store.h"
#include "rhs/detection.h"
#include "rhs/runState.h"

namespace trevasc::cutoff {

// The runs of every patient on every chromosome, found once for the whole
// sweep; each step derives its RHSs and temporary lines from them.
class SweepRuns {
public:
    SweepRuns(int n, int chromosomes);
    // Finds the runs of the n patients of the pool on every non-empty
    // chromosome, keeping those of at least minLength cM (the first cutoff).
    void find(Store& store, Run& run, int pool, double minLength);
    // One step at cutoff run.cutoff: writeChromosomeLines on
    // every non-empty chromosome.  Cutoffs must not decrease from one step to
    // the next.
    void writeStep(const Store& store, Run& run, int pool);
    // The selected patients (run.selected[pool]) among the n of the pool on
    // chromosome c, in order: writeSubjectLine for each.
    void writeChromosomeLines(const Store& store, Run& run, int pool, int n, int c);
    // Appends to run.tempFiles[c] the line of patient `subject` at cutoff
    // run.cutoff, derived from its runs: the same bytes as the RHS
    // detection writes at that cutoff.  A chromosome with one SNP or a span of
    // 0 gets no line.
    void writeSubjectLine(const Store& store, Run& run, int subject, int pool, int c);

private:
    SubjectRuns& at(int c, int q) { return runs_[static_cast<size_t>(c) * static_cast<size_t>(n_) + static_cast<size_t>(q)]; }

    int n_ = 0;
    int chromosomes_ = 0;
    std::vector<SubjectRuns> runs_;  // [c * n + q]
    std::string line_;
};

// Runs the 100 steps of the sweep over the loaded patient pool: per step the
// temporary RHS files, the table line and the entry of `rates`.
void runSweep(Store& store, Run& run, ErrorRates& rates);

}  // namespace trevasc::cutoff
