// The command line of trevasc and pellun: one option table for both programs
// (cli/optionTable.h), each option shared by the two declared once.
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
#include <vector>

#include "cli/optionTable.h"
#include "common/runOptions.h"

namespace trevasc::cli {

struct ParseResult {
    using Action = ParsedArguments::Action;
    Action action = Action::run;
    // When the command line names no analysis file or several, its file is
    // empty; after anything but Action::run every field is empty.
    RunOptions options;
    std::string text;  // the help, the version or the error line
};

// Reads argv[1] .. argv[argc - 1] for trevasc or pellun.  Arguments are taken
// in order; the first of --help, --version or a faulty argument decides the
// result.
ParseResult parseCommandLine(Program program, int argc, const char* const* argv);

// The text printed by --help (the version's is versionText, cli/optionTable.h).
std::string helpText(Program program);

// Every option of trevasc or pellun with its value name and help, in the order of the help.
std::vector<OptionListing> optionListing(Program program);

// The help of trevasc or pellun in the parts of its manual page and completion.
ProgramListing programListing(Program program);

}  // namespace trevasc::cli
