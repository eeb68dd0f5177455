// The cutoff program: a sweep of 100 RHS cutoffs over the patient pool, the
// table of mean false-positive and false-negative rates per cutoff, and the
// graph of these rates against the cutoff.
#pragma once

#include <cstdio>

#include "common/runOptions.h"

namespace trevasc::cutoff {

// The whole program with the choices of the command line; returns the exit
// status.  Messages go to `err`.
int runCutoffSweepProgram(const RunOptions& options, FILE* err);

}  // namespace trevasc::cutoff
