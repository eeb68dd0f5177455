// The graph of errors: the summed false-positive rate and the two
// false-negative rates against the RHS cutoff.
#pragma once

#include <cstdio>

#include "cutoff/stepRates.h"
#include "input/store.h"

namespace trevasc::cutoff {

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
void writeGraphOfErrorsFile(const Store& store, const ErrorRates& rates);

}  // namespace trevasc::cutoff
