// Fuzzes the command-line parser of trevasc and pellun.  The first byte picks
// the program; the rest is split at line ends into the arguments.  Besides
// crashes it checks what every command line must give: help and version
// texts that begin with the program's name or usage, an error as one line
// naming the problem, and stored values within their ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using trevasc::cli::ParseResult;
    using trevasc::cli::Program;
    const Program program = (data[0] & 1) ? Program::pellun : Program::trevasc;
    std::vector<std::string> args{trevasc::cli::programName(program)};
    std::string arg;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == '\n') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 1) args.push_back(arg);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());

    const ParseResult r = trevasc::cli::parseCommandLine(program, static_cast<int>(argv.size()), argv.data());
    const std::string name = trevasc::cli::programName(program);
    switch (r.action) {
        case ParseResult::Action::help:
            if (r.text.rfind("Usage: " + name + " ", 0) != 0) std::abort();
            break;
        case ParseResult::Action::version:
            if (r.text.rfind(name + " ", 0) != 0) std::abort();
            break;
        case ParseResult::Action::error:
            // One line; a value with a line break is not echoed.
            if (r.text.rfind("ERROR: ", 0) != 0 || r.text.find('\n') != r.text.size() - 1) std::abort();
            break;
        case ParseResult::Action::run: {
            const trevasc::RunOptions& o = r.options;
            if (o.cutoff && !std::isfinite(*o.cutoff)) std::abort();
            if (o.minSnps && *o.minSnps < 1) std::abort();
            if (o.minKb && !(*o.minKb >= 0 && std::isfinite(*o.minKb))) std::abort();
            if (o.threads && *o.threads < 1) std::abort();
            if (o.outputDir && o.outputDir->empty()) std::abort();
            if (o.genesPath && o.genesPath->empty()) std::abort();
            if (program == Program::pellun && (o.cutoff || !o.selections.empty() || o.genesPath)) std::abort();
            for (const std::string& s : o.selections)
                if (s.find_first_of("0123456789") == std::string::npos || s.find_first_of("\r\n") != std::string::npos)
                    std::abort();
            break;
        }
    }
    return 0;
}
