// Entry of the analysis program.
#pragma once

#include <cstdio>

#include "common/runOptions.h"
#include "input/variantCalls.h"

namespace trevasc {

// Runs the whole analysis with the choices of the command line; returns the
// exit status.  Messages go to `err`; answers not given on the command line
// are read from `in`.  `variantReader` reads the file of --variants; null in
// a build without one, which refuses the option.
int runAnalysisProgram(const RunOptions& options, FILE* in, FILE* err, VariantCallsReader variantReader = nullptr);

}  // namespace trevasc
