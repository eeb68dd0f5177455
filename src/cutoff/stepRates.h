// The error rates of one step of the cutoff sweep: the mean false-positive
// rates read back from the step's temporary RHS files and the false-negative
// rates of the step's cutoff.
#pragma once

#include <array>

#include "input/store.h"
#include "rhs/runState.h"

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
void printStepRates(const Store& store, const Run& run, int n, double& meanTypeA,
                          double& meanTypeB);

}  // namespace trevasc::cutoff
