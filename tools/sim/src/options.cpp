// The simulator's command line: its option table (cli/optionTable.h), each option's checks, and
// the checks of the options together (see options.h).
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cli/optionTable.h"
#include "common/error.h"

namespace sim {

// Turns the simulator's command line into one Options value and stops with a message on bad input.
// The option table pairs each option's help text with a setter that checks the value and stores it
// in Options. parseOptions runs the table over the arguments, answers help and version, then makes
// the checks and fills the defaults that depend on several options. The same table feeds the two
// listing functions, so help, parsing and listings share one source. Errors in values go through
// die, and the code after such a call counts on it not returning.
void die(const std::string& message) { trevasc::fatal("trevasc-sim: %s\n", message.c_str()); }

// Tries the named models first, then the form F:M. On failure it returns false and leaves out
// untouched, so the caller can name the option in its message.
bool parseInbreeding(const std::string& text, Inbreeding& out) {
    struct Known {
        const char* name;
        double f, m;
    };
    // Each row holds the autozygous fraction and the meioses that set segment lengths. For
    // first-cousins, drawAutozygous gets segments of mean 100/6 = 16.7 cM and gaps of mean 16.7 *
    // (15/16) / (1/16) = 250 cM. The 0 meioses of "none" are never divided by there, because it
    // returns at once when the fraction is 0.
    static const Known known[] = {
        {"none", 0, 0},
        {"first-cousins", 1.0 / 16, 6},
        {"second-cousins", 1.0 / 64, 8},
        {"first-cousins-once-removed", 1.0 / 32, 7},
        {"double-first-cousins", 1.0 / 8, 6},
        {"uncle-niece", 1.0 / 8, 4},
        {"half-sibs", 1.0 / 8, 4},
    };
    for (const auto& k : known)
        if (text == k.name) {
            out = {k.name, k.f, k.m};
            return true;
        }
    // F:M, for example 0.0625:6
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    const double f = std::strtod(text.c_str(), &end);
    // The first number must end exactly at the colon, so "0.06x:6" is refused.
    if (end != text.c_str() + colon) return false;
    const double m = std::strtod(text.c_str() + colon + 1, &end);
    // Written as negated ranges so that a NaN fails too. A fraction of 1 would leave no gaps
    // between segments, and M divides 100 to give the mean length, so it must be above 0. An empty
    // M reads as 0 and is refused here.
    if (*end != '\0' || !(f >= 0 && f < 1) || !(m > 0)) return false;
    out = {text, f, m};
    return true;
}

namespace {

namespace cli = trevasc::cli;
using cli::OptionKind;

// Used by the parser, the program listing and the message about a missing --out. The error prefix
// repeats the one die writes, so change both together to keep all messages alike.
const cli::CommandLineRules kRules{
    .program = cli::Program::trevascSim,
    .summary = "synthetic cohorts for homozygosity mapping",
    .helpIntro = "Usage: trevasc-sim --out DIR [options]\n"
                 "Writes a synthetic cohort for homozygosity mapping into DIR.\n"
                 "\n",
    .layout = {.indent = 2, .helpColumn = 27, .gapAfterLongNames = 3},
    .errorPrefix = "trevasc-sim: ",
    .lowerCaseErrors = true,
    .takesOperands = false,
};

// Accepts the text only when strtod reads all of it.
double parseNumber(std::string_view option, const std::string& text) {
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it, so an old error would otherwise refuse
    // a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The empty text needs its own test, since strtod then stops at the terminating NUL just as
    // after a full number. "inf" and "nan" are valid to strtod and fall to the isfinite test.
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
        die("option " + std::string(option) + ": '" + text + "' is not a number");
    return v;
}

// Reads a decimal whole number no smaller than min, which is itself allowed. "1.5" is refused
// because strtol stops at the point, and a value too large for long is refused through errno.
long parseInteger(std::string_view option, std::string_view value, long min) {
    // A string_view need not end in a NUL, which strtol relies on, hence the copy.
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        die("option " + std::string(option) + ": '" + text + "' is not a whole number");
    if (v < min) die("option " + std::string(option) + ": '" + text + "' must be at least " + std::to_string(min));
    return v;
}

// A number that must lie in a range; the message names the value and the rule.
double ranged(std::string_view option, const std::string& text, bool inRange(double), const char* rule) {
    // inRange is a plain function pointer, so a lambda passed here must not capture. The rule
    // completes the sentence: --maf-min 0.7 gives "option --maf-min: '0.7' must be between 0 and
    // 0.5".
    const double v = parseNumber(option, text);
    if (!inRange(v)) die("option " + std::string(option) + ": '" + text + "' " + rule);
    return v;
}

bool positive(double v) { return v > 0; }
// 0 switches the effect off; 1 is excluded.
bool rate(double r) { return r >= 0 && r < 1; }

// The comma-separated items of a list; "" is one empty item.
std::vector<std::string> listItems(std::string_view list) {
    std::vector<std::string> items;
    size_t start = 0;
    // The test is <= so that a trailing comma yields a last empty item. For "100,80" start goes 0,
    // 4, 7 and the loop ends after two items. Empty items are kept, and the callers refuse them as
    // no number or an unknown format.
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        items.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

using Value = std::string_view;
constexpr cli::Programs kSim{cli::Program::trevascSim};

// Every option, in the order of the help; each value is checked as it is read.
const cli::OptionTable<Options>& optionTable() {
    // Built once, on the first call. The setters here return an empty string throughout, as bad
    // values leave through die. A heading belongs to the first option of its group, so moving that
    // option moves the heading with it. Help and version have no setter because parseOptions acts
    // on them.
    static const cli::OptionTable<Options> table{
        {{.name = "--out", .valueName = "DIR", .help = "folder to write (created when missing)", .programs = kSim},
         [](Options& o, Value, Value v) {
             o.outDir = std::string(v);
             return std::string();
         }},
        {{.name = "--snps",
          .valueName = "N",
          .help = "number of SNPs, X included (300000)",
          .programs = kSim,
          .heading = "Genome:\n"},
         [](Options& o, Value name, Value v) {
             // Four is the least for one autosome and X at two SNPs each; buildGenome checks again
             // once the number of chromosomes is known.
             o.snps = parseInteger(name, v, 4);
             return std::string();
         }},
        {{.name = "--chromosomes",
          .valueName = "K",
          .help = "autosomes 1..K with human lengths (22)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             // The limit of 22 is left to buildGenome, since it applies only to human lengths and
             // not to lengths from --chr-lengths.
             o.chromosomes = static_cast<int>(parseInteger(name, v, 1));
             // Tells a given K from the default, which parseOptions needs when --chr-lengths is
             // present too.
             o.chromosomesGiven = true;
             return std::string();
         }},
        {{.name = "--chr-lengths",
          .valueName = "L1,L2,...",
          .help = "autosome lengths in Mb instead (chromosomes 1, 2, ...);\n"
                  "with --chromosomes K a single length stands for all K",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             for (const std::string& length : listItems(v))
                 o.chrLengthsMb.push_back(ranged(name, length, positive, "must be above 0"));
             return std::string();
         }},
        {{.name = "--x-length",
          .valueName = "MB",
          .help = "length of the X block (human X, or the mean autosome)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             // buildGenome takes a value above 0 as given, so 0 cannot be allowed here. The length
             // has no effect when a genetic map brings its own X.
             o.xLengthMb = ranged(name, std::string(v), positive, "must be above 0");
             return std::string();
         }},
        {{.name = "--cm-per-mb",
          .valueName = "R",
          .help = "genetic length per Mb without a map (1.0)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             // Used for chromosomes without map points, which includes an X added beside a map
             // that has none. At 2.0, position 5,000,000 lies at 10 cM.
             o.cmPerMb = ranged(name, std::string(v), positive, "must be above 0");
             return std::string();
         }},
        {{.name = "--genetic-map",
          .valueName = "MAP",
          .help = "place SNPs and cM by a map of lines 'pos chr cM' (plain or\n"
                  "gzip-compressed): a file, a folder of files, or a pattern\n"
                  "with {chr} (1..22, X; e.g. maps/chr{chr}.b37.gmap.gz);\n"
                  "may be given several times",
          .programs = kSim,
          .emptyIsMissing = true},
         [](Options& o, Value, Value v) {
             // Sources add up, but readGeneticMap stops when two files hold the same chromosome.
             o.geneticMaps.emplace_back(v);
             return std::string();
         }},
        {{.name = "--maf-min",
          .valueName = "F",
          .help = "smallest minor-allele frequency (0.05)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             o.mafMin = ranged(
                 name, std::string(v), [](double f) { return f >= 0 && f <= 0.5; }, "must be between 0 and 0.5");
             return std::string();
         }},
        {{.name = "--patients", .valueName = "N", .help = "patients (8)", .programs = kSim, .heading = "Cohort:\n"},
         [](Options& o, Value name, Value v) {
             o.patients = static_cast<int>(parseInteger(name, v, 1));
             return std::string();
         }},
        {{.name = "--controls", .valueName = "N", .help = "controls (8)", .programs = kSim},
         [](Options& o, Value name, Value v) {
             // No controls is a valid cohort, while at least one patient is needed: the shared
             // core is narrowed from the whole chromosome by the patients' stretches.
             o.controls = static_cast<int>(parseInteger(name, v, 0));
             return std::string();
         }},
        {{.name = "--seed", .valueName = "S", .help = "seed of the random numbers (1)", .programs = kSim},
         [](Options& o, Value name, Value v) {
             o.seed = static_cast<uint64_t>(parseInteger(name, v, 0));
             return std::string();
         }},
        {{.name = "--inbreeding",
          .valueName = "MODEL",
          .help = "none, first-cousins (default), second-cousins,\n"
                  "first-cousins-once-removed, double-first-cousins,\n"
                  "uncle-niece, half-sibs, or F:M (autozygous fraction F,\n"
                  "M meioses in the loop: segments average 100/M cM)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             if (!parseInbreeding(std::string(v), o.inbreeding))
                 die("option " + std::string(name) + ": unknown model '" + std::string(v) + "'");
             return std::string();
         }},
        {{.name = "--control-inbreeding",
          .valueName = "MODEL",
          .help = "the controls' model (as the patients')",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             if (!parseInbreeding(std::string(v), o.controlInbreeding))
                 die("option " + std::string(name) + ": unknown model '" + std::string(v) + "'");
             return std::string();
         }},
        {{.name = "--locus-chr",
          .valueName = "C",
          .help = "chromosome of the recessive locus (drawn)",
          .programs = kSim,
          .heading = "Locus:\n"},
         [](Options& o, Value name, Value v) {
             // placeLocus reads a value above 0 as given and otherwise draws an autosome. X cannot
             // be chosen.
             o.locusChr = static_cast<int>(parseInteger(name, v, 1));
             return std::string();
         }},
        {{.name = "--locus-pos",
          .valueName = "BP",
          .help = "its position: the SNP nearest to it (drawn)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             // A position beyond the last SNP is accepted and gives that last SNP.
             o.locusPos = parseInteger(name, v, 1);
             return std::string();
         }},
        {{.name = "--locus-side-cm",
          .valueName = "MEAN",
          .help = "mean extent of a patient's stretch on each side of the\n"
                  "locus, exponential (100/M of the patients' model, or 10)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             o.locusSideCm = ranged(name, std::string(v), positive, "must be above 0");
             return std::string();
         }},
        {{.name = "--error-rate",
          .valueName = "E",
          .help = "share of wrong calls (0.001)",
          .programs = kSim,
          .heading = "Calls:\n"},
         [](Options& o, Value name, Value v) {
             // A wrong call becomes one of the two other genotypes. A no-call at the same SNP
             // overrides it.
             o.errorRate = ranged(name, std::string(v), rate, "must be at least 0 and below 1");
             return std::string();
         }},
        {{.name = "--nocall-rate", .valueName = "Q", .help = "share of no-calls (0.005)", .programs = kSim},
         [](Options& o, Value name, Value v) {
             o.noCallRate = ranged(name, std::string(v), rate, "must be at least 0 and below 1");
             return std::string();
         }},
        {{.name = "--screening-rate",
          .valueName = "R",
          .help = "error rate written into the analysis file (E)",
          .programs = kSim,
          .heading = "Files:\n"},
         [](Options& o, Value name, Value v) {
             // Leaves the calls alone, as simulateCohort draws errors from errorRate.
             o.screeningRate = ranged(name, std::string(v), rate, "must be at least 0 and below 1");
             return std::string();
         }},
        {{.kind = OptionKind::flag,
          .name = "--no-large-gap",
          .help = "the analysis file switches large gaps off",
          .programs = kSim},
         [](Options& o, Value, Value) {
             // Also silences the note on large gaps that simulate prints at the end.
             o.noLargeGap = true;
             return std::string();
         }},
        {{.kind = OptionKind::flag,
          .name = "--absolute-paths",
          .help = "absolute paths in the analysis file (default: relative to\n"
                  "DIR, which trevasc takes from the file's folder wherever it runs)",
          .programs = kSim},
         [](Options& o, Value, Value) {
             o.absolutePaths = true;
             return std::string();
         }},
        {{.kind = OptionKind::flag,
          .name = "--causal-variant",
          .help = "the VCF annotates every variant (CSQ) and holds a rare\n"
                  "frameshift deletion at the locus, homozygous in every\n"
                  "patient; truth.txt names it",
          .programs = kSim},
         [](Options& o, Value, Value) {
             o.causalVariant = true;
             return std::string();
         }},
        {{.name = "--formats",
          .valueName = "LIST",
          .help = "any of trevasc, plink (.ped/.map), bed (.bed/.bim/.fam)\n"
                  "and vcf (with patients.txt and controls.txt) (all)",
          .programs = kSim},
         [](Options& o, Value name, Value v) {
             // The list replaces the default of all formats, so all four are cleared first: "vcf"
             // alone leaves just the VCF output. The genetic map and the truth file are written
             // whatever is chosen.
             o.writeTrevasc = o.writePlink = o.writeBed = o.writeVcf = false;
             for (const std::string& f : listItems(v)) {
                 if (f == "trevasc") o.writeTrevasc = true;
                 else if (f == "plink") o.writePlink = true;
                 else if (f == "bed") o.writeBed = true;
                 else if (f == "vcf") o.writeVcf = true;
                 else die("option " + std::string(name) + ": unknown format '" + f + "'");
             }
             return std::string();
         }},
        {{.kind = OptionKind::help, .name = "--help", .shortName = "-h", .help = "this text", .programs = kSim,
          .heading = "\n"},
         nullptr},
        {{.kind = OptionKind::version, .name = "--version", .help = "version and build", .programs = kSim}, nullptr},
    };
    return table;
}

}  // namespace

std::vector<trevasc::cli::OptionListing> optionListing() { return optionTable().list(kRules.program); }

trevasc::cli::ProgramListing programListing() { return optionTable().listing(kRules); }

Options parseOptions(int argc, char** argv) {
    Options o;
    // The setters fill o during this call, so checks that compare options must wait until it is
    // done, whatever order they were given in.
    const cli::ParsedArguments parsed = optionTable().parse(kRules, o, argc, argv);
    switch (parsed.action) {
        case cli::ParsedArguments::Action::help:
        case cli::ParsedArguments::Action::version:
            std::fputs(parsed.text.c_str(), stdout);
            // Returning here skips the check for --out, so --help works alone; simulate stops on
            // this flag before it makes a folder.
            o.helpOrVersion = true;
            return o;
        case cli::ParsedArguments::Action::error:
            // The message is passed as an argument, not as the format, because it may quote a
            // percent sign from the command line. There is no break: control must not come back
            // from fatal, or the run would go on.
            trevasc::fatal("%s", parsed.text.c_str());
        case cli::ParsedArguments::Action::run:
            break;
    }
    if (o.outDir.empty()) trevasc::fatal("%s", cli::commandLineError(kRules, "--out DIR is required").c_str());
    // With --chromosomes 3, the length 100 becomes 100,100,100, while 100,80 is an error. Without
    // --chromosomes the list alone sets the number, so 100 means one autosome and not 22.
    if (o.chromosomesGiven && !o.chrLengthsMb.empty()) {
        // One length for K chromosomes: K chromosomes of that length.
        if (o.chrLengthsMb.size() == 1) o.chrLengthsMb.assign(static_cast<size_t>(o.chromosomes), o.chrLengthsMb[0]);
        else if (o.chrLengthsMb.size() != static_cast<size_t>(o.chromosomes))
            die("--chromosomes " + std::to_string(o.chromosomes) + " does not match the " +
                std::to_string(o.chrLengthsMb.size()) + " lengths of --chr-lengths");
    }
    // A negative fraction marks a model that was not given; parseInbreeding never yields one.
    if (o.controlInbreeding.f < 0) o.controlInbreeding = o.inbreeding;
    // Follows the patients' model: 6 meioses give 16.7 cM a side. The model "none" has 0 meioses
    // and takes 10, which also avoids a division by zero.
    if (o.locusSideCm < 0) o.locusSideCm = o.inbreeding.meioses > 0 ? 100.0 / o.inbreeding.meioses : 10.0;
    // Only a negative value means not given, so an explicit --screening-rate 0 stays 0.
    if (o.screeningRate < 0) o.screeningRate = o.errorRate;
    return o;
}

}  // namespace sim
