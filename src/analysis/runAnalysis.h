// Entry of the analysis program.
#pragma once

#include <cstdio>

#include "common/runOptions.h"

namespace trevasc {

// Runs the whole analysis with the choices of the command line; returns the
// exit status.  Messages go to `err`; answers not given on the command line
// are read from `in`.
int runAnalysisProgram(const RunOptions& options, FILE* in, FILE* err);

}  // namespace trevasc
