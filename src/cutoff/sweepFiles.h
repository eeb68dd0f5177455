// The sweep's table and page beside the graph of errors.
#pragma once

#include "cutoff/stepRates.h"
#include "input/store.h"
#include "report/cutoffSweep.h"

namespace trevasc::cutoff {

// The sweep as rows of the cutoff_sweep files, with the graph's best cutoff
// and axis ranges.
report::SweepView sweepView(const ErrorRates& rates);
// Writes "cutoff_sweep.tsv" and "cutoff_sweep.html" into the output directory.
void writeSweepFiles(const Store& store, const ErrorRates& rates);

}  // namespace trevasc::cutoff
