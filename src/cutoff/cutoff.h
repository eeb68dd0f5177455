// The cutoff program: a sweep of 100 RHS cutoffs over the patient pool, the
// table of mean false-positive and false-negative rates per cutoff, and the
// graph of these rates against the cutoff.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "input/store.h"
#include "report/cutoffSweep.h"
#include "rhs/rhs.h"
#include "rhs/run.h"

namespace trevasc::cutoff {

// Number of cutoffs of the sweep; step k uses k / 20 cM.
constexpr int kSteps = 100;

// Cutoff of step k (1 .. kSteps) in cM.
inline double stepCutoff(int k) { return k / 20.0; }

// False-negative rate at cutoff t for a rate r of recombinations per cM:
// 1 - e^(-r t) (r t + 1).  r is 0.06 for m+n=6 and 0.1 for m+n=10.
double falseNegative(double r, double t);

// One row of the table: the mean Type A and Type B false-positive rates and
// the false-negative rates for m+n=6 and m+n=10.
struct ErrorRate {
    double typeA = 0;
    double typeB = 0;
    double fn6 = 0;
    double fn10 = 0;
};
// Indexed by step, 1 .. kSteps (entry 0 is not used).
using ErrorRates = std::array<ErrorRate, kSteps + 1>;

// Reads back the closed temporary RHS files of one step (one line per patient
// and chromosome), writes the step's table line on store.err without a line
// end and returns the mean Type A and Type B rates over chromosomes (weighted
// by their genetic spans) and the n patients.
void displayHFInformation(const Store& store, const Run& run, int n, double& meanTypeA,
                          double& meanTypeB);

// Axis ranges of the graph of errors, derived from the smallest total error.
struct GraphRanges {
    double minTotal = 1000;
    bool hasBestCutoff = false;  // false when every total is not a number
    double bestCutoff = 0;
    double yMax = 1;
    double xMax = 5;
};
GraphRanges graphRanges(const ErrorRates& rates);

// Writes the whole graph of errors into an open stream.
void writeGraphOfErrors(FILE* out, const ErrorRates& rates);
// Writes "%s/GraphOfErrors.ps" into the output directory.
void GraphOfErrors(const Store& store, const ErrorRates& rates);

// The runs of every patient on every chromosome, found once for the whole
// sweep; each step derives its RHSs and temporary lines from them.
class SweepRuns {
public:
    SweepRuns(int n, int chromosomes);
    // Finds the runs of the n patients of the pool on every non-empty
    // chromosome, keeping those of at least minLength cM (the first cutoff).
    void find(Store& store, Run& run, int pool, double minLength);
    // One step at cutoff run.threshold: countRHSSharedByMultiplePatients on
    // every non-empty chromosome.  Cutoffs must not decrease from one step to
    // the next.
    void writeStep(const Store& store, Run& run, int pool);
    // The selected patients (run.targetSt[pool]) among the n of the pool on
    // chromosome c, in order: obtainRHS for each.
    void countRHSSharedByMultiplePatients(const Store& store, Run& run, int pool, int n, int c);
    // Appends to run.tempFile[c] the line of patient `subject` at cutoff
    // run.threshold, derived from its runs: the same bytes as the RHS
    // detection writes at that cutoff.  A chromosome with one SNP or a span of
    // 0 gets no line.
    void obtainRHS(const Store& store, Run& run, int subject, int pool, int c);

private:
    SubjectRuns& at(int c, int q) { return runs_[static_cast<size_t>(c) * static_cast<size_t>(n_) + static_cast<size_t>(q)]; }

    int n_ = 0;
    int chromosomes_ = 0;
    std::vector<SubjectRuns> runs_;  // [c * n + q]
    std::string line_;
};

// The sweep as rows of the cutoff_sweep files, with the graph's best cutoff
// and axis ranges.
report::SweepView sweepView(const ErrorRates& rates);
// Writes "cutoff_sweep.tsv" and "cutoff_sweep.html" into the output directory.
void writeSweepFiles(const Store& store, const ErrorRates& rates);

// Runs the 100 steps of the sweep over the loaded patient pool: per step the
// temporary RHS files, the table line and the entry of `rates`.
void runSweep(Store& store, Run& run, ErrorRates& rates);

// The whole program; returns the exit status.  Messages go to `err`.
int pellunMain(int argc, char** argv, FILE* err);

}  // namespace trevasc::cutoff
