// The shared start of trevasc and pellun.
#include "cli/entry.h"

#include <cstdio>

namespace trevasc::cli {

int runEntry(Program program, int argc, const char* const* argv, int (*run)(const RunOptions& options)) {
    const ParseResult parsed = parseCommandLine(program, argc, argv);
    switch (parsed.action) {
        case ParseResult::Action::help:
        case ParseResult::Action::version:
            std::fputs(parsed.text.c_str(), stdout);
            // The flush pushes buffered text out now, so a failed write, such as to a full disk,
            // gives status 1 here instead of passing unnoticed at exit.
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case ParseResult::Action::error:
            std::fputs(parsed.text.c_str(), stderr);
            return 1;
        case ParseResult::Action::run:
            break;
    }
    RunOptions options = parsed.options;
    // parseCommandLine leaves commandLine unset; the whole argv, program name included, is copied
    // before run gets the options.
    options.commandLine.assign(argv, argv + argc);
    return run(options);
}

}  // namespace trevasc::cli
