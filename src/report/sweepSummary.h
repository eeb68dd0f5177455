// The summary pellun prints on standard output when its sweep has finished:
// the best cutoff, the cautions that go with it, and the files it wrote.
//
// Every line is "key: value" (the keys: pellun, patients, best cutoff,
// caution, files, log), one "caution" line per caution.
#pragma once

#include <string>

#include "report/cutoffSweep.h"

namespace trevasc::report {

// What makes the best cutoff of a sweep doubtful.
struct SweepCautions {
    bool noBest = false;            // no total is a number
    bool atLowerEdge = false;       // the best is the smallest cutoff of the sweep
    bool atUpperEdge = false;       // the best is the largest
    bool noFalsePositives = false;  // every false-positive rate that is a number is 0 as the table writes it
};
SweepCautions sweepCautions(const SweepView& sweep);

struct SweepSummaryFacts {
    std::string analysisFile;  // as given on the command line
    std::string poolName;
    int patients = 0;
    std::string outputDir;     // as the settings give it
};

// The summary text, every line ending in a line end.
std::string sweepSummaryText(const SweepSummaryFacts& facts, const SweepView& sweep);

}  // namespace trevasc::report
