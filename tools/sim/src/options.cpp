// The simulator's command line: options, their checks and the help text (see options.h).
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "buildInfo.h"  // TREVASC_VERSION, TREVASC_BUILD
#include "common/error.h"

namespace sim {

void die(const std::string& message) { trevasc::fatal("trevasc-sim: %s\n", message.c_str()); }

bool parseInbreeding(const std::string& text, Inbreeding& out) {
    struct Known {
        const char* name;
        double f, m;
    };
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
    if (end != text.c_str() + colon) return false;
    const double m = std::strtod(text.c_str() + colon + 1, &end);
    if (*end != '\0' || !(f >= 0 && f < 1) || !(m > 0)) return false;
    out = {text, f, m};
    return true;
}

namespace {

const char* usageText =
    "Usage: trevasc-sim --out DIR [options]\n"
    "Writes a synthetic cohort for homozygosity mapping into DIR.\n"
    "\n"
    "  --out DIR                folder to write (created when missing)\n"
    "Genome:\n"
    "  --snps N                 number of SNPs, X included (300000)\n"
    "  --chromosomes K          autosomes 1..K with human lengths (22)\n"
    "  --chr-lengths L1,L2,...  autosome lengths in Mb instead (chromosomes 1, 2, ...);\n"
    "                           with --chromosomes K a single length stands for all K\n"
    "  --x-length MB            length of the X block (human X, or the mean autosome)\n"
    "  --cm-per-mb R            genetic length per Mb without a map (1.0)\n"
    "  --genetic-map MAP        place SNPs and cM by a map of lines 'pos chr cM' (plain or\n"
    "                           gzip-compressed): a file, a folder of files, or a pattern\n"
    "                           with {chr} (1..22, X; e.g. maps/chr{chr}.b37.gmap.gz);\n"
    "                           may be given several times\n"
    "  --maf-min F              smallest minor-allele frequency (0.05)\n"
    "Cohort:\n"
    "  --patients N             patients (8)\n"
    "  --controls N             controls (8)\n"
    "  --seed S                 seed of the random numbers (1)\n"
    "  --inbreeding MODEL       none, first-cousins (default), second-cousins,\n"
    "                           first-cousins-once-removed, double-first-cousins,\n"
    "                           uncle-niece, half-sibs, or F:M (autozygous fraction F,\n"
    "                           M meioses in the loop: segments average 100/M cM)\n"
    "  --control-inbreeding MODEL   the controls' model (as the patients')\n"
    "Locus:\n"
    "  --locus-chr C            chromosome of the recessive locus (drawn)\n"
    "  --locus-pos BP           its position: the SNP nearest to it (drawn)\n"
    "  --locus-side-cm MEAN     mean extent of a patient's stretch on each side of the\n"
    "                           locus, exponential (100/M of the patients' model, or 10)\n"
    "Calls:\n"
    "  --error-rate E           share of wrong calls (0.001)\n"
    "  --nocall-rate Q          share of no-calls (0.005)\n"
    "Files:\n"
    "  --screening-rate R       error rate written into the analysis file (E)\n"
    "  --no-large-gap           the analysis file switches large gaps off\n"
    "  --absolute-paths         absolute paths in the analysis file (default: relative to\n"
    "                           DIR, so run 'cd DIR && trevasc analysis.txt')\n"
    "  --formats LIST           any of trevasc, plink (.ped/.map), bed (.bed/.bim/.fam)\n"
    "                           and vcf (with patients.txt and controls.txt) (all)\n"
    "\n"
    "  -h, --help               this text\n"
    "  --version                version and build\n";

const char seeHelp[] = "; see 'trevasc-sim --help'";

// A fault of the command line itself: one line, and where to look.
[[noreturn]] void badCommandLine(const std::string& message) { die(message + seeHelp); }

double parseNumber(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
        die("option " + option + ": '" + text + "' is not a number");
    return v;
}

long parseInteger(const std::string& option, const std::string& text, long min) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) die("option " + option + ": '" + text + "' is not a whole number");
    if (v < min) die("option " + option + ": '" + text + "' must be at least " + std::to_string(min));
    return v;
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') badCommandLine("unexpected argument '" + arg + "'");
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usageText, stdout);
            o.helpOrVersion = true;
            return o;
        }
        if (arg == "--version") {
            std::printf("trevasc-sim %s\nbuild: %s\n", TREVASC_VERSION, TREVASC_BUILD);
            o.helpOrVersion = true;
            return o;
        }
        const std::string whole = arg;
        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto flag = [&]() {
            if (hasValue) badCommandLine("option '" + arg + "' takes no value");
        };
        auto next = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= argc) badCommandLine("option '" + arg + "' needs a value");
            return argv[++i];
        };
        // A number that must lie in a range; the message names the value and the rule.
        auto ranged = [&](const std::string& text, bool inRange(double), const char* rule) {
            const double v = parseNumber(arg, text);
            if (!inRange(v)) die("option " + arg + ": '" + text + "' " + rule);
            return v;
        };
        auto positive = [](double v) { return v > 0; };
        if (arg == "--out") o.outDir = next();
        else if (arg == "--snps") o.snps = parseInteger(arg, next(), 4);
        else if (arg == "--chromosomes") {
            o.chromosomes = static_cast<int>(parseInteger(arg, next(), 1));
            o.chromosomesGiven = true;
        }
        else if (arg == "--chr-lengths") {
            const std::string list = next();
            size_t start = 0;
            while (start <= list.size()) {
                const size_t comma = std::min(list.find(',', start), list.size());
                o.chrLengthsMb.push_back(ranged(list.substr(start, comma - start), positive, "must be above 0"));
                start = comma + 1;
            }
        } else if (arg == "--x-length") {
            o.xLengthMb = ranged(next(), positive, "must be above 0");
        } else if (arg == "--cm-per-mb") {
            o.cmPerMb = ranged(next(), positive, "must be above 0");
        } else if (arg == "--genetic-map") {
            o.geneticMaps.push_back(next());
            if (o.geneticMaps.back().empty()) badCommandLine("option '--genetic-map' needs a value");
        }
        else if (arg == "--maf-min") {
            o.mafMin = ranged(next(), [](double v) { return v >= 0 && v <= 0.5; }, "must be between 0 and 0.5");
        } else if (arg == "--patients") o.patients = static_cast<int>(parseInteger(arg, next(), 1));
        else if (arg == "--controls") o.controls = static_cast<int>(parseInteger(arg, next(), 0));
        else if (arg == "--seed") o.seed = static_cast<uint64_t>(parseInteger(arg, next(), 0));
        else if (arg == "--inbreeding" || arg == "--control-inbreeding") {
            const std::string v = next();
            Inbreeding& target = arg == "--inbreeding" ? o.inbreeding : o.controlInbreeding;
            if (!parseInbreeding(v, target)) die("option " + arg + ": unknown model '" + v + "'");
        } else if (arg == "--locus-chr") o.locusChr = static_cast<int>(parseInteger(arg, next(), 1));
        else if (arg == "--locus-pos") o.locusPos = parseInteger(arg, next(), 1);
        else if (arg == "--locus-side-cm") {
            o.locusSideCm = ranged(next(), positive, "must be above 0");
        } else if (arg == "--error-rate" || arg == "--nocall-rate" || arg == "--screening-rate") {
            const double v = ranged(next(), [](double r) { return r >= 0 && r < 1; }, "must be at least 0 and below 1");
            (arg == "--error-rate" ? o.errorRate : arg == "--nocall-rate" ? o.noCallRate : o.screeningRate) = v;
        } else if (arg == "--no-large-gap") {
            flag();
            o.noLargeGap = true;
        } else if (arg == "--absolute-paths") {
            flag();
            o.absolutePaths = true;
        } else if (arg == "--formats") {
            o.writeTrevasc = o.writePlink = o.writeBed = o.writeVcf = false;
            const std::string list = next();
            size_t start = 0;
            while (start <= list.size()) {
                const size_t comma = std::min(list.find(',', start), list.size());
                const std::string f = list.substr(start, comma - start);
                if (f == "trevasc") o.writeTrevasc = true;
                else if (f == "plink") o.writePlink = true;
                else if (f == "bed") o.writeBed = true;
                else if (f == "vcf") o.writeVcf = true;
                else die("option --formats: unknown format '" + f + "'");
                start = comma + 1;
            }
        } else if (arg == "--help" || arg == "--version") {
            badCommandLine("option '" + arg + "' takes no value");
        } else {
            badCommandLine("unknown option '" + whole + "'");
        }
    }
    if (o.outDir.empty()) die("--out DIR is required" + std::string(seeHelp));
    if (o.chromosomesGiven && !o.chrLengthsMb.empty()) {
        // One length for K chromosomes: K chromosomes of that length.
        if (o.chrLengthsMb.size() == 1) o.chrLengthsMb.assign(static_cast<size_t>(o.chromosomes), o.chrLengthsMb[0]);
        else if (o.chrLengthsMb.size() != static_cast<size_t>(o.chromosomes))
            die("--chromosomes " + std::to_string(o.chromosomes) + " does not match the " +
                std::to_string(o.chrLengthsMb.size()) + " lengths of --chr-lengths");
    }
    if (o.controlInbreeding.f < 0) o.controlInbreeding = o.inbreeding;
    if (o.locusSideCm < 0) o.locusSideCm = o.inbreeding.meioses > 0 ? 100.0 / o.inbreeding.meioses : 10.0;
    if (o.screeningRate < 0) o.screeningRate = o.errorRate;
    return o;
}

}  // namespace sim
