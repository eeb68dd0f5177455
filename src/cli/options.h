// The command line of trevasc and pellun: one parser for both programs.
//
//   trevasc [OPTIONS] ANALYSIS_FILE
//   pellun  [OPTIONS] ANALYSIS_FILE
//
// Options may come before or after the analysis file; "--" ends them.  A value
// follows its option as the next argument or after "=" (--cutoff=2).  Every
// value is checked here, so a run never starts on a bad one.  The choices go
// into one RunOptions (common/runOptions.h), which the programs read.  The
// parser only reads its arguments: printing and exiting are left to the
// program entry.
#pragma once

#include <string>

#include "common/runOptions.h"

namespace trevasc::cli {

enum class Program { trevasc, pellun };

// Name of the program as typed on the command line.
const char* programName(Program program);

struct ParseResult {
    enum class Action {
        run,      // run the program with `options`
        help,     // print `text` on standard output, status 0
        version,  // print `text` on standard output, status 0
        error,    // print `text` (one line) on standard error, status 1
    };
    Action action = Action::run;
    RunOptions options;  // when the command line names no analysis file or several, its file is empty
    std::string text;
};

// Reads argv[1] .. argv[argc - 1].  Arguments are taken in order; the first
// of --help, --version or a faulty argument decides the result.
ParseResult parseCommandLine(Program program, int argc, const char* const* argv);

// The texts printed by --help and --version.
std::string helpText(Program program);
std::string versionText(Program program);

}  // namespace trevasc::cli
