// The error rates of one step of the cutoff sweep: the mean false-positive
// rates read back from the step's temporary RHS files and the false-negative
// rates of the step's cutoff.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "input/lineReader.h"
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

// What the temporary RHS file of one chromosome gives back at one step: per
// patient the Type A and Type B rates times the chromosome's genetic span, and
// the cutoff text of its first line; or why it could not be read.
struct ChromosomeRates {
    bool carriesLines = false;   // chrHasRhsLines: the chromosome has a file to read
    bool cannotOpen = false;     // the file could not be opened for reading
    bool inappropriate = false;  // a patient's line is missing or has too few fields
    bool hasCutoffText = false;
    std::string cutoffText;
    std::vector<double> typeA;   // per patient, in order
    std::vector<double> typeB;
    std::unique_ptr<LineReader> reader;  // kept from step to step for its buffer
};

// Reads back the closed temporary file of chromosome c (one line per patient,
// n patients) into `out`.  Touches nothing else, so chromosomes may be read
// side by side; nothing ends the run here.
void readChromosomeRates(const Store& store, const Run& run, int n, int c, ChromosomeRates& out);

// Reads back the temporary files of every analysed chromosome of one step
// into `rates` (one entry per chromosome index), the chromosomes side by side
// on the run's threads.
void readStepRates(const Store& store, const Run& run, int n, std::vector<ChromosomeRates>& rates);

// From the read-back of one step's files: ends the run when a file could not
// be opened (the lowest chromosome's name is given), then when a file is short
// or broken; else writes the step's table line on store.err without a line end
// and returns the mean Type A and Type B rates over chromosomes (weighted by
// their genetic spans) and the n patients, summed chromosome by chromosome.
void printStepRates(const Store& store, const Run& run, int n, const std::vector<ChromosomeRates>& rates,
                    double& meanTypeA, double& meanTypeB);

// Both of the above: reads back the closed temporary RHS files of one step
// and prints its table line.
void printStepRates(const Store& store, const Run& run, int n, double& meanTypeA, double& meanTypeB);

}  // namespace trevasc::cutoff
