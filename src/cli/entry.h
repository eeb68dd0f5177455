// The shared start of trevasc and pellun: the command line is parsed, the
// help, the version or a faulty argument answered, and otherwise the program
// run with the options.
#pragma once

#include "cli/options.h"

namespace trevasc::cli {

// Returns the exit status: 0 after --help or --version, 1 after a faulty
// argument, otherwise what `run` returns.
int runEntry(Program program, int argc, const char* const* argv, int (*run)(const RunOptions& options));

}  // namespace trevasc::cli
