// The command line of trevasc and pellun: one parser for both programs.
//
//   trevasc [OPTIONS] ANALYSIS_FILE
//   pellun  [OPTIONS] ANALYSIS_FILE
//
// Options may come before or after the analysis file; "--" ends them.  A value
// follows its option as the next argument or after "=" (--cutoff=2).  Every
// value is checked here, so a run never starts on a bad one.  The parser only
// reads its arguments: printing and exiting are left to the program entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace trevasc::cli {

enum class Program { trevasc, pellun };

// Name of the program as typed on the command line.
const char* programName(Program program);

// What the command line asks for.  An option that is absent leaves its field
// empty; a value given twice keeps the last one (--select keeps them all).
struct Options {
    std::string analysisFile;
    std::optional<double> cutoff;          // --cutoff CM: the RHS cutoff; no prompt
    std::vector<std::string> selections;   // --select LIST: answers of the selections dialogue, in order
    bool quiet = false;                    // --quiet: only warnings, errors and the final line
    std::optional<std::string> outputDir;  // --output-dir DIR: in place of the analysis file's
    std::optional<std::string> genesPath;  // --genes FILE: the gene table
    std::optional<long> minSnps;           // --min-snps N: fewest SNPs of an RHS, at least 1
    std::optional<double> minKb;           // --min-kb KB: shortest RHS in kb, at least 0
    std::optional<int> threads;            // --threads N: worker threads, at least 1
};

struct ParseResult {
    enum class Action {
        run,      // run the program with `options`
        help,     // print `text` on standard output, status 0
        version,  // print `text` on standard output, status 0
        usage,    // no analysis file, or more than one: print `text` (the usage message), status 1
        error,    // print `text` (one line) on standard error, status 1
    };
    Action action = Action::run;
    Options options;
    std::string text;
};

// Reads argv[1] .. argv[argc - 1].  Arguments are taken in order; the first
// of --help, --version or a faulty argument decides the result.
ParseResult parseCommandLine(Program program, int argc, const char* const* argv);

// The texts printed by --help and --version.
std::string helpText(Program program);
std::string versionText(Program program);

// The two-line message of a command line without exactly one analysis file,
// also printed when the analysis file cannot be opened.
std::string usageMessage(Program program);

}  // namespace trevasc::cli
