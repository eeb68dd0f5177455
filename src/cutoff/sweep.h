// The sweep of 100 RHS cutoffs over the patient pool: the runs found once,
// every step's temporary RHS lines derived from them.
#pragma once

#include <exception>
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
    void find(const Store& store, Run& run, int pool, double minLength);
    // The temporary files of one step at cutoff run.cutoff, as detection
    // writes them: the file of every non-empty chromosome is created, in
    // chromosome order (the first that cannot be created ends the run before
    // any line is written, and the later ones are not created), gets the lines
    // of the selected patients (run.selected[pool]) in order, and is closed
    // (a file that did not get all its lines ends the run once every file is
    // closed).  The chromosomes are worked on side by side on the run's
    // threads.  Cutoffs must not decrease from one step to the next.  With
    // readBack, each file is also read back into its chromosome's entry once
    // closed (readChromosomeRates of n patients; the entries of chromosomes
    // without a file say they carry no lines), ready for printStepRates.
    void writeStep(const Store& store, Run& run, int pool, std::vector<ChromosomeRates>* readBack = nullptr);
    // Removes the step's temporary files, side by side.
    void removeStep(const Store& store, const Run& run);

private:
    // One chromosome's part of a step, owned by the task that works on it.
    struct ChromosomeStep {
        int c = 0;
        std::string line;
        std::string text;              // the lines of the step's file
        std::exception_ptr openFailure;
        std::exception_ptr formatFailure;
        std::exception_ptr closeFailure;
    };

    SubjectRuns& at(int c, int q) { return runs_[static_cast<size_t>(c) * static_cast<size_t>(n_) + static_cast<size_t>(q)]; }
    // Formats the lines of the selected patients on chromosome step.c at
    // run.cutoff into step.text: for each the same bytes as the RHS detection
    // writes at that cutoff.  A chromosome with one SNP or a span of 0 gets no
    // lines.
    void formatLines(const Store& store, const Run& run, int pool, ChromosomeStep& step);

    int n_ = 0;
    int chromosomes_ = 0;
    std::vector<SubjectRuns> runs_;      // [c * n + q]
    std::vector<ChromosomeStep> steps_;  // one per non-empty chromosome, in order
};

// Runs the 100 steps of the sweep over the loaded patient pool: per step the
// temporary RHS files, the table line and the entry of `rates`.
void runSweep(const Store& store, Run& run, ErrorRates& rates);

}  // namespace trevasc::cutoff
