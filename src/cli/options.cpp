// The option table of trevasc and pellun: every option of the two programs
// declared once, with the checks of its value and the field it fills.
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/numberText.h"
#include "common/parallel.h"
#include "input/analysisFile.h"

namespace trevasc::cli {

namespace {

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

// "ERROR: --name 'VALUE' PROBLEM\n", the line of a value that its option refuses.
std::string badValue(std::string_view name, std::string_view value, std::string_view problem) {
    std::string line = "ERROR: ";
    line.append(name).append(" ").append(quoted(value)).append(" ").append(problem).append("\n");
    return line;
}

std::string storeCutoff(RunOptions& options, std::string_view name, std::string_view value) {
    const auto number = finiteNumber(value);
    if (!number) return badValue(name, value, "is not a finite number of cM");
    if (!isCutoff(*number)) return badValue(name, value, "is below 0 cM; a cutoff is at least 0");
    options.cutoff = *number;
    return {};
}

std::string storeSelect(RunOptions& options, std::string_view name, std::string_view value) {
    bool digit = false;
    for (const char ch : value) {
        if (ch == '\n' || ch == '\r')
            return "ERROR: " + std::string(name) + " holds a line break; give each answer its own " +
                   std::string(name) + "\n";
        if (ch >= '0' && ch <= '9') digit = true;
    }
    if (!digit) return badValue(name, value, "names no patient number");
    options.selections.emplace_back(value);
    return {};
}

std::string storeQuiet(RunOptions& options, std::string_view, std::string_view) {
    options.quiet = true;
    return {};
}

std::string storeOutputDir(RunOptions& options, std::string_view, std::string_view value) {
    options.outputDir = std::string(value);
    return {};
}

std::string storeGenes(RunOptions& options, std::string_view, std::string_view value) {
    options.genesPath = std::string(value);
    return {};
}

std::string storeFamilies(RunOptions& options, std::string_view, std::string_view value) {
    options.familiesPath = std::string(value);
    return {};
}

std::string storeRanking(RunOptions& options, std::string_view name, std::string_view value) {
    if (value == "haplotype") {
        options.classicRanking = false;
    } else if (value == "classic") {
        options.classicRanking = true;
    } else {
        return badValue(name, value, "is neither haplotype nor classic");
    }
    return {};
}

// A whole number of at least `least` for the option `name`, kept in `field`.
template <typename T>
std::string storeWhole(std::optional<T>& field, std::string_view name, T least, std::string_view value) {
    const auto number = wholeNumber<T>(value);
    if (!number || *number < least) return badValue(name, value, "is not a whole number of at least " + std::to_string(least));
    field = *number;
    return {};
}

// A finite number of at least 0 for the option `name`, kept in `field` (-0 as 0).
std::string storeLength(std::optional<double>& field, std::string_view name, std::string_view value) {
    const auto number = finiteNumber(value);
    if (!number || *number < 0) return badValue(name, value, "is not a finite number of at least 0");
    field = *number == 0 ? 0.0 : *number;
    return {};
}

std::string storeMinSnps(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.minSnps, name, 1L, value);
}

std::string storeMinKb(RunOptions& options, std::string_view name, std::string_view value) {
    return storeLength(options.minKb, name, value);
}

std::string storePassKb(RunOptions& options, std::string_view name, std::string_view value) {
    return storeLength(options.passKb, name, value);
}

std::string storeHetCalls(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.hetCalls, name, 0L, value);
}

std::string storeHetMargin(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.hetMargin, name, 1L, value);
}

std::string storeCrossGaps(RunOptions& options, std::string_view name, std::string_view value) {
    const auto answer = yesOrNo(value);
    if (!answer) return badValue(name, value, "is neither yes nor no");
    options.crossGaps = *answer;
    return {};
}

std::string storeThreads(RunOptions& options, std::string_view name, std::string_view value) {
    std::string problem = storeWhole(options.threads, name, 1, value);
    // A whole number above the limit, also one beyond the range of an int.
    std::string_view digits = value.size() > 1 && value[0] == '+' ? value.substr(1) : value;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return problem;
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() <= 4 && (digits.empty() || std::stoi(std::string(digits)) <= kMaxThreads)) return problem;
    options.threads.reset();
    return badValue(name, value, "is more than " + std::to_string(kMaxThreads) + ", the most threads a run uses");
}

constexpr Programs kBoth{Program::trevasc, Program::pellun};
constexpr Programs kTrevasc{Program::trevasc};

// Both programs, in the order of their help.  An option of trevasc alone is
// refused by pellun with its reason.
const OptionTable<RunOptions>& runOptionTable() {
    static const OptionTable<RunOptions> table{
        {{.kind = OptionKind::help,
          .name = "--help",
          .shortName = "-h",
          .help = "print this help and exit",
          .programs = kBoth,
          .heading = "Options:\n"},
         nullptr},
        {{.kind = OptionKind::version,
          .name = "--version",
          .help = "print the version and the build and exit",
          .programs = kBoth},
         nullptr},
        {{.name = "--cutoff",
          .valueName = "CM",
          .help = "the RHS cutoff in cM (a finite number), in place of the prompt; without --select, the selections "
                  "dialogue is skipped",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "its cutoffs are fixed"}},
         storeCutoff},
        {{.name = "--select",
          .valueName = "LIST",
          .help = "one answer of the selections dialogue: patient numbers such as \"2 7\" or 3,5; repeat it for more "
                  "selections, which are made in order; only for a run without controls",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it has no selections dialogue"}},
         storeSelect},
        {{.kind = OptionKind::flag,
          .name = "--quiet",
          .help = "print only warnings, errors and the final line",
          .helpAddition = {Program::trevasc, "; prompts are not shown either, so give the cutoff with --cutoff"},
          .programs = kBoth},
         storeQuiet},
        {{.name = "--output-dir",
          .valueName = "DIR",
          .help = "write the results into DIR in place of the analysis file's output directory",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeOutputDir},
        {{.name = "--genes",
          .valueName = "FILE",
          .help = "the gene table (in place of the analysis file's)",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it writes no gene table"},
          .emptyIsMissing = true},
         storeGenes},
        {{.name = "--families",
          .valueName = "FILE",
          .help = "the patients' families, a line per patient: sample name and family name; patients of one family "
                  "count once in the loci's evidence",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it ranks no loci"},
          .emptyIsMissing = true},
         storeFamilies},
        {{.name = "--ranking",
          .valueName = "HOW",
          .help = "how regions and loci are ranked: haplotype, the default (the exact test of the largest haplotype "
                  "group's families against the controls of its haplotype), or classic (the classic P value)",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it ranks no loci"}},
         storeRanking},
        {{.name = "--min-snps",
          .valueName = "N",
          .help = "an RHS needs at least N SNPs (a whole number, at least 1)",
          .programs = kBoth},
         storeMinSnps},
        {{.name = "--min-kb",
          .valueName = "KB",
          .help = "an RHS needs at least KB kb (a number, at least 0)",
          .programs = kBoth},
         storeMinKb},
        {{.name = "--pass-kb",
          .valueName = "KB",
          .help = "a run of at least KB kb passes the cutoff whatever its length in cM (a number, at least 0; 0, the "
                  "default: none)",
          .programs = kBoth},
         storePassKb},
        {{.name = "--het-calls",
          .valueName = "N",
          .help = "an RHS may hold up to N lone heterozygous calls (a whole number, at least 0; 0, the default: none)",
          .programs = kBoth},
         storeHetCalls},
        {{.name = "--het-margin",
          .valueName = "N",
          .help = "a lone call has at least N SNPs on each side before the next heterozygous call or cut (a whole "
                  "number, at least 1; 20 by default)",
          .programs = kBoth},
         storeHetMargin},
        {{.name = "--cross-gaps",
          .valueName = "YES|NO",
          .help = "YES: a run goes on across a large gap between SNPs, and its kb leave the gaps out; NO, the "
                  "default: a large gap ends every run",
          .programs = kBoth},
         storeCrossGaps},
        {{.name = "--threads",
          .valueName = "N",
          .help = "the number of threads to use (a whole number, 1 to 1024)",
          .programs = kBoth},
         storeThreads},
        {{.kind = OptionKind::endOfOptions,
          .name = "--",
          .help = "end of the options: the next argument is the analysis file",
          .programs = kBoth},
         nullptr},
    };
    return table;
}

constexpr HelpLayout kLayout{.indent = 2, .alignLongNames = true, .helpColumn = 22, .width = 80};

const CommandLineRules kTrevascRules{
    .program = Program::trevasc,
    .summary = "homozygosity mapping of a patient pool and an optional control pool",
    .helpIntro = "Usage: trevasc [OPTIONS] ANALYSIS_FILE\n"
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
                 "\n",
    .helpEnd = "\n"
               "An option's value may also follow an equals sign: --cutoff=2.\n"
               "Exit status: 0 when the run is completed, 1 on any error.\n",
    .layout = kLayout,
};

const CommandLineRules kPellunRules{
    .program = Program::pellun,
    .summary = "sweep of 100 RHS cutoffs with their false-positive and false-negative rates",
    .helpIntro = "Usage: pellun [OPTIONS] ANALYSIS_FILE\n"
                 "\n"
                 "RHS cutoff determination: finds the runs of homozygous SNPs (RHSs) of every\n"
                 "patient named by ANALYSIS_FILE for 100 cutoffs from 0.05 to 5 cM, prints the\n"
                 "mean false-positive and false-negative rates of each cutoff on standard error\n"
                 "and draws them into GraphOfErrors.ps in the output directory, with the same\n"
                 "sweep in cutoff_sweep.tsv (best cutoff marked) and cutoff_sweep.html beside it.\n"
                 "Nothing is read from standard input.\n"
                 "\n",
    .helpEnd = "\n"
               "An option's value may also follow an equals sign: --min-snps=20.\n"
               "The cutoffs of the sweep are fixed: --cutoff, --select and --genes are refused.\n"
               "Exit status: 0 when the run is completed, 1 on any error.\n",
    .layout = kLayout,
};

const CommandLineRules& rulesOf(Program program) { return program == Program::pellun ? kPellunRules : kTrevascRules; }

}  // namespace

ParseResult parseCommandLine(Program program, int argc, const char* const* argv) {
    ParseResult result;
    ParsedArguments parsed = runOptionTable().parse(rulesOf(program), result.options, argc, argv);
    result.action = parsed.action;
    result.text = std::move(parsed.text);
    if (parsed.action != ParseResult::Action::run) result.options = RunOptions();
    else if (parsed.operands.size() == 1) result.options.analysisFile = std::move(parsed.operands[0]);
    return result;
}

std::string helpText(Program program) { return runOptionTable().helpText(rulesOf(program)); }

std::vector<OptionListing> optionListing(Program program) { return runOptionTable().list(program); }

ProgramListing programListing(Program program) { return runOptionTable().listing(rulesOf(program)); }

}  // namespace trevasc::cli
