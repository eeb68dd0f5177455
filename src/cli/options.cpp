// The command-line parser of trevasc and pellun.
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "buildInfo.h"  // TREVASC_VERSION, TREVASC_BUILD
#include "common/numberText.h"
#include "common/parallel.h"
#include "input/analysisFile.h"

namespace trevasc::cli {

namespace {

using Action = ParseResult::Action;

// A whole decimal number filling the whole text, within the range of T.
template <typename T>
std::optional<T> wholeNumber(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return std::nullopt;
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string quoted(std::string_view value) {
    std::string text(1, '\'');
    text.append(value);
    text.push_back('\'');
    return text;
}

std::string seeHelp(Program program) { return std::string("; see '") + programName(program) + " --help'\n"; }

// Stores the value of one option; returns the error line for a bad value,
// or an empty text.
using Setter = std::string (*)(RunOptions& options, std::string_view value);

struct OptionRule {
    const char* name;       // long name, with its dashes
    const char* valueName;  // nullptr: the option takes no value
    Setter store;
    const char* notForPellun;  // nullptr: pellun takes it too; otherwise the reason it does not
    bool path = false;         // the value names a file or folder: it must not be empty
};

std::string storeCutoff(RunOptions& options, std::string_view value) {
    const auto number = finiteNumber(value);
    if (!number) return "ERROR: --cutoff " + quoted(value) + " is not a finite number of cM\n";
    if (!isCutoff(*number)) return "ERROR: --cutoff " + quoted(value) + " is below 0 cM; a cutoff is at least 0\n";
    options.cutoff = *number;
    return {};
}

std::string storeSelect(RunOptions& options, std::string_view value) {
    bool digit = false;
    for (const char ch : value) {
        if (ch == '\n' || ch == '\r') return "ERROR: --select holds a line break; give each answer its own --select\n";
        if (ch >= '0' && ch <= '9') digit = true;
    }
    if (!digit) return "ERROR: --select " + quoted(value) + " names no patient number\n";
    options.selections.emplace_back(value);
    return {};
}

std::string storeQuiet(RunOptions& options, std::string_view) {
    options.quiet = true;
    return {};
}

std::string storeOutputDir(RunOptions& options, std::string_view value) {
    options.outputDir = std::string(value);
    return {};
}

std::string storeGenes(RunOptions& options, std::string_view value) {
    options.genesPath = std::string(value);
    return {};
}

// A whole number of at least `least` for the option `name`, kept in `field`.
template <typename T>
std::string storeWhole(std::optional<T>& field, const char* name, T least, std::string_view value) {
    const auto number = wholeNumber<T>(value);
    if (!number || *number < least)
        return std::string("ERROR: ") + name + " " + quoted(value) + " is not a whole number of at least " +
               std::to_string(least) + "\n";
    field = *number;
    return {};
}

std::string storeMinSnps(RunOptions& options, std::string_view value) {
    return storeWhole(options.minSnps, "--min-snps", 1L, value);
}

std::string storeMinKb(RunOptions& options, std::string_view value) {
    const auto number = finiteNumber(value);
    if (!number || *number < 0) return "ERROR: --min-kb " + quoted(value) + " is not a finite number of at least 0\n";
    options.minKb = *number == 0 ? 0.0 : *number;  // -0 is 0
    return {};
}

std::string storePassKb(RunOptions& options, std::string_view value) {
    const auto number = finiteNumber(value);
    if (!number || *number < 0) return "ERROR: --pass-kb " + quoted(value) + " is not a finite number of at least 0\n";
    options.passKb = *number == 0 ? 0.0 : *number;  // -0 is 0
    return {};
}

std::string storeHetCalls(RunOptions& options, std::string_view value) {
    return storeWhole(options.hetCalls, "--het-calls", 0L, value);
}

std::string storeHetMargin(RunOptions& options, std::string_view value) {
    return storeWhole(options.hetMargin, "--het-margin", 1L, value);
}

std::string storeCrossGaps(RunOptions& options, std::string_view value) {
    const auto answer = yesOrNo(value);
    if (!answer) return "ERROR: --cross-gaps " + quoted(value) + " is neither yes nor no\n";
    options.crossGaps = *answer;
    return {};
}

std::string storeThreads(RunOptions& options, std::string_view value) {
    std::string problem = storeWhole(options.threads, "--threads", 1, value);
    // A whole number above the limit, also one beyond the range of an int.
    std::string_view digits = value.size() > 1 && value[0] == '+' ? value.substr(1) : value;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return problem;
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() <= 4 && (digits.empty() || std::stoi(std::string(digits)) <= kMaxThreads)) return problem;
    options.threads.reset();
    return "ERROR: --threads " + quoted(value) + " is more than " + std::to_string(kMaxThreads) +
           ", the most threads a run uses\n";
}

constexpr OptionRule kOptionTable[] = {
    {"--cutoff", "CM", storeCutoff, "its cutoffs are fixed", false},
    {"--select", "LIST", storeSelect, "it has no selections dialogue", false},
    {"--quiet", nullptr, storeQuiet, nullptr, false},
    {"--output-dir", "DIR", storeOutputDir, nullptr, true},
    {"--genes", "FILE", storeGenes, "it writes no gene table", true},
    {"--min-snps", "N", storeMinSnps, nullptr, false},
    {"--min-kb", "KB", storeMinKb, nullptr, false},
    {"--pass-kb", "KB", storePassKb, nullptr, false},
    {"--het-calls", "N", storeHetCalls, nullptr, false},
    {"--het-margin", "N", storeHetMargin, nullptr, false},
    {"--cross-gaps", "YES|NO", storeCrossGaps, nullptr, false},
    {"--threads", "N", storeThreads, nullptr, false},
};

const OptionRule* findOption(std::string_view name) {
    for (const OptionRule& rule : kOptionTable)
        if (name == rule.name) return &rule;
    return nullptr;
}

ParseResult failure(std::string line) {
    ParseResult result;
    result.action = Action::error;
    result.text = std::move(line);
    return result;
}

}  // namespace

const char* programName(Program program) { return program == Program::trevasc ? "trevasc" : "pellun"; }

ParseResult parseCommandLine(Program program, int argc, const char* const* argv) {
    ParseResult result;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            result.action = Action::help;
            result.text = helpText(program);
            return result;
        }
        if (arg == "--version") {
            result.action = Action::version;
            result.text = versionText(program);
            return result;
        }

        // A long option, with its value after "=" or in the next argument.
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const OptionRule* rule = name.size() > 2 && name[1] == '-' ? findOption(name) : nullptr;
        if (rule == nullptr && (name == "--help" || name == "--version"))
            return failure("ERROR: Option " + quoted(name) + " takes no value" + seeHelp(program));
        if (rule == nullptr) return failure("ERROR: Unknown option " + quoted(arg) + seeHelp(program));
        if (program == Program::pellun && rule->notForPellun != nullptr)
            return failure("ERROR: Option " + quoted(name) + " does not apply to pellun (" + rule->notForPellun + ")" +
                           seeHelp(program));
        std::string_view value;
        if (rule->valueName == nullptr) {
            if (equals != std::string_view::npos)
                return failure("ERROR: Option " + quoted(name) + " takes no value" + seeHelp(program));
        } else if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return failure("ERROR: Option " + quoted(name) + " needs a value" + seeHelp(program));
        }
        if (rule->path && value.empty())
            return failure("ERROR: Option " + quoted(name) + " needs a value" + seeHelp(program));
        std::string problem = rule->store(result.options, value);
        if (!problem.empty()) return failure(std::move(problem));
    }
    if (operands.size() == 1) result.options.analysisFile = std::move(operands[0]);
    return result;
}

std::string helpText(Program program) {
    if (program == Program::trevasc)
        return "Usage: trevasc [OPTIONS] ANALYSIS_FILE\n"
               "\n"
               "Homozygosity mapping: finds the runs of homozygous SNPs (RHSs) of at least the\n"
               "cutoff in every subject of the patient pool and of the optional control pool\n"
               "named by ANALYSIS_FILE, counts how many subjects share an RHS at every SNP, and\n"
               "writes the reports and EPS figures into the output directory.  Messages go to\n"
               "standard error.\n"
               "\n"
               "Without --cutoff the cutoff is asked for on the console and read from standard\n"
               "input, and so are the answers of the selections dialogue that ends a run\n"
               "without controls.  With --cutoff nothing is read from standard input.\n"
               "\n"
               "Options:\n"
               "  -h, --help          print this help and exit\n"
               "      --version       print the version and the build and exit\n"
               "      --cutoff CM     the RHS cutoff in cM (a finite number), in place of the\n"
               "                      prompt; without --select, the selections dialogue is\n"
               "                      skipped\n"
               "      --select LIST   one answer of the selections dialogue: patient numbers\n"
               "                      such as \"2 7\" or 3,5; repeat it for more selections, which\n"
               "                      are made in order; only for a run without controls\n"
               "      --quiet         print only warnings, errors and the final line; prompts\n"
               "                      are not shown either, so give the cutoff with --cutoff\n"
               "      --output-dir DIR\n"
               "                      write the results into DIR in place of the analysis file's\n"
               "                      output directory\n"
               "      --genes FILE    the gene table (in place of the analysis file's)\n"
               "      --min-snps N    an RHS needs at least N SNPs (a whole number, at least 1)\n"
               "      --min-kb KB     an RHS needs at least KB kb (a number, at least 0)\n"
               "      --pass-kb KB    a run of at least KB kb passes the cutoff whatever its\n"
               "                      length in cM (a number, at least 0; 0, the default: none)\n"
               "      --het-calls N   an RHS may hold up to N lone heterozygous calls (a whole\n"
               "                      number, at least 0; 0, the default: none)\n"
               "      --het-margin N  a lone call has at least N SNPs on each side before the\n"
               "                      next heterozygous call or cut (a whole number, at least 1;\n"
               "                      20 by default)\n"
               "      --cross-gaps YES|NO\n"
               "                      YES: a run goes on across a large gap between SNPs, and\n"
               "                      its kb leave the gaps out; NO, the default: a large gap\n"
               "                      ends every run\n"
               "      --threads N     the number of threads to use (a whole number, 1 to 1024)\n"
               "  --                  end of the options: the next argument is the analysis file\n"
               "\n"
               "An option's value may also follow an equals sign: --cutoff=2.\n"
               "Exit status: 0 when the run is completed, 1 on any error.\n";
    return "Usage: pellun [OPTIONS] ANALYSIS_FILE\n"
           "\n"
           "RHS cutoff determination: finds the runs of homozygous SNPs (RHSs) of every\n"
           "patient named by ANALYSIS_FILE for 100 cutoffs from 0.05 to 5 cM, prints the\n"
           "mean false-positive and false-negative rates of each cutoff on standard error\n"
           "and draws them into GraphOfErrors.ps in the output directory, with the same\n"
           "sweep in cutoff_sweep.tsv (best cutoff marked) and cutoff_sweep.html beside it.\n"
           "Nothing is read from standard input.\n"
           "\n"
           "Options:\n"
           "  -h, --help          print this help and exit\n"
           "      --version       print the version and the build and exit\n"
           "      --quiet         print only warnings, errors and the final line\n"
           "      --output-dir DIR\n"
           "                      write the results into DIR in place of the analysis file's\n"
           "                      output directory\n"
           "      --min-snps N    an RHS needs at least N SNPs (a whole number, at least 1)\n"
           "      --min-kb KB     an RHS needs at least KB kb (a number, at least 0)\n"
           "      --pass-kb KB    a run of at least KB kb passes the cutoff whatever its\n"
           "                      length in cM (a number, at least 0; 0, the default: none)\n"
           "      --het-calls N   an RHS may hold up to N lone heterozygous calls (a whole\n"
           "                      number, at least 0; 0, the default: none)\n"
           "      --het-margin N  a lone call has at least N SNPs on each side before the\n"
           "                      next heterozygous call or cut (a whole number, at least 1;\n"
           "                      20 by default)\n"
           "      --cross-gaps YES|NO\n"
           "                      YES: a run goes on across a large gap between SNPs, and\n"
           "                      its kb leave the gaps out; NO, the default: a large gap\n"
           "                      ends every run\n"
           "      --threads N     the number of threads to use (a whole number, 1 to 1024)\n"
           "  --                  end of the options: the next argument is the analysis file\n"
           "\n"
           "An option's value may also follow an equals sign: --min-snps=20.\n"
           "The cutoffs of the sweep are fixed: --cutoff, --select and --genes are refused.\n"
           "Exit status: 0 when the run is completed, 1 on any error.\n";
}

std::string versionText(Program program) {
    return std::string(programName(program)) + " " + TREVASC_VERSION + "\n" + "build: " + TREVASC_BUILD + "\n";
}

}  // namespace trevasc::cli
