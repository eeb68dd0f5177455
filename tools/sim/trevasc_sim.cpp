// trevasc-sim: writes a synthetic cohort of patients and controls for homozygosity mapping.
//
// Every patient is homozygous by descent for one shared ancestral haplotype around a planted
// recessive locus; the stretch each patient carries ends at its own places on either side, so
// the patients share only a core around the locus.  All subjects (patients and controls) are
// offspring of related parents (first cousins by default): along each chromosome they carry
// autozygous segments whose lengths in cM are exponential, in between unrelated haplotypes.
// Genotyping errors and no-calls are laid over the true genotypes.
//
// The cohort is written as the analysis program's inputs (annotation file, one genotyping file
// per subject, analysis file), as PLINK text files (.ped/.map with cM) and binary files
// (.bed/.bim/.fam), as VCF with the sample lists of the two pools and a genetic map per
// chromosome, and a truth file that tells where the locus, each patient's stretch and the
// shared core lie.  The same seed gives the same files on every platform: the random numbers come
// from our own generator, and no library distribution is used.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "buildInfo.h"  // TREVASC_VERSION, TREVASC_BUILD
#include "common/error.h"
#include "common/outputFolder.h"

namespace {

// Ends the run with the simulator's message, through the suite's one fatal error.
[[noreturn]] void die(const std::string& message) { trevasc::fatal("trevasc-sim: %s\n", message.c_str()); }

// ---------------------------------------------------------------------------------------------
// Random numbers: xoshiro256** seeded through splitmix64.  Each purpose (SNP placement, allele
// frequencies, one subject's haplotypes, ...) has its own stream derived from the seed, so that
// changing one setting (say the number of controls) leaves everything else as it was.

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class Rng {
public:
    Rng(uint64_t seed, uint64_t stream, uint64_t index) {
        uint64_t x = seed;
        x = splitmix64(x) ^ (stream * 0xd1b54a32d192ed03ULL);
        x = splitmix64(x) ^ (index * 0x8cb92ba72f3d8dd7ULL);
        for (auto& w : s_) w = splitmix64(x);
    }
    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Uniform in [0, 1) with 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform integer in [0, n).
    uint64_t below(uint64_t n) { return static_cast<uint64_t>(uniform() * static_cast<double>(n)); }
    double exponential(double mean) { return -mean * std::log1p(-uniform()); }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

enum Stream : uint64_t {
    streamPlacement = 1,
    streamFrequency = 2,
    streamLocusEnds = 3,
    streamFounder = 4,
    streamLocus = 5,
    streamSubject = 10,  // + pool
    streamErrors = 20,   // + pool
};

// ---------------------------------------------------------------------------------------------
// Settings.

struct Inbreeding {
    std::string name;
    double f = 0;        // fraction of the genome that is autozygous
    double meioses = 0;  // meioses in the inbreeding loop; autozygous segments average 100/m cM
};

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

struct Options {
    std::string outDir;
    long snps = 300000;
    int chromosomes = 22;
    bool chromosomesGiven = false;
    std::vector<double> chrLengthsMb;
    double xLengthMb = -1;
    double cmPerMb = 1.0;
    std::vector<std::string> geneticMaps;  // files, folders or {chr} patterns
    int patients = 8;
    int controls = 8;
    uint64_t seed = 1;
    Inbreeding inbreeding{"first-cousins", 1.0 / 16, 6};
    Inbreeding controlInbreeding{"", -1, 0};  // unset: as the patients
    int locusChr = 0;                         // 0: drawn
    long locusPos = 0;                        // 0: drawn
    double locusSideCm = -1;                  // unset: 100 / meioses of the patients
    double errorRate = 0.001;
    double noCallRate = 0.005;
    double screeningRate = -1;  // unset: the error rate
    double mafMin = 0.05;
    bool noLargeGap = false;
    bool absolutePaths = false;
    bool writeTrevasc = true, writePlink = true, writeBed = true, writeVcf = true;
    bool helpOrVersion = false;  // printed: nothing to simulate
};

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

// ---------------------------------------------------------------------------------------------
// Genome: chromosomes, SNPs, map.

struct Chromosome {
    std::string name;  // "1", "2", ..., "X"
    bool isX = false;
    long lo = 1, hi = 0;                          // SNPs are placed in [lo, hi] (base pairs)
    std::vector<std::pair<long, double>> map;     // (pos, cM) points; empty: linear
    std::vector<std::pair<long, long>> covered;   // the stretches of [lo, hi] outside the map's gaps
    long first = 0, end = 0;                      // SNP index range
    // Base pairs that receive SNPs: [lo, hi] without the map's gaps.
    long coveredLength() const {
        long total = 0;
        for (const auto& [a, b] : covered) total += b - a;
        return total;
    }
    // The position at an offset of base pairs into the covered stretches.
    long coveredPosition(double offset) const {
        for (const auto& [a, b] : covered) {
            if (offset < static_cast<double>(b - a)) return a + static_cast<long>(offset);
            offset -= static_cast<double>(b - a);
        }
        return covered.back().second;
    }
};

// A gap of a genetic map: two neighbouring rows more than a Mb apart, and more than a hundred
// times the map's usual (median) spacing of rows.  Such a gap is a stretch the map does not
// measure, most often a centromere or a large repeat, where arrays have no SNPs either; on a map
// of a few rows far apart (a coarse model of a chromosome) no spacing is a gap.
const long mapGapMinBp = 1000000;
const long mapGapTimesMedian = 100;

std::vector<std::pair<long, long>> coveredStretches(const std::vector<std::pair<long, double>>& map) {
    std::vector<long> spacing;
    for (size_t i = 1; i < map.size(); ++i) spacing.push_back(map[i].first - map[i - 1].first);
    std::nth_element(spacing.begin(), spacing.begin() + static_cast<long>(spacing.size() / 2), spacing.end());
    const long limit = std::max(mapGapMinBp, mapGapTimesMedian * spacing[spacing.size() / 2]);
    std::vector<std::pair<long, long>> out{{map.front().first, map.front().first}};
    for (size_t i = 1; i < map.size(); ++i) {
        if (map[i].first - map[i - 1].first > limit) out.emplace_back(map[i].first, map[i].first);
        else out.back().second = map[i].first;
    }
    return out;
}

struct Genome {
    std::vector<Chromosome> chrs;  // autosomes in ascending number, X last
    std::vector<int32_t> pos;
    std::vector<double> cm;
    std::vector<double> freqA;  // rounded to four decimals, as written
    std::vector<int> chrOf;
    std::vector<char> alleleA, alleleB;
    std::vector<std::string> rs;
};

const double humanMb[] = {249.25, 243.20, 198.02, 191.15, 180.92, 171.12, 159.14, 146.36,
                          141.21, 135.53, 135.01, 133.85, 115.17, 107.35, 102.53, 90.35,
                          81.20,  78.08,  59.13,  63.03,  48.13,  51.30};
const double humanXMb = 155.27;

// Reads a text file line by line, plain or gzip-compressed alike.
class TextFile {
public:
    explicit TextFile(const std::string& path) : path_(path), f_(gzopen(path.c_str(), "rb")) {
        if (!f_) die("cannot open genetic map " + path);
        gzbuffer(f_, 1 << 17);
    }
    ~TextFile() {
        if (f_) gzclose(f_);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    // The next line without its line end; false at the end of the file.
    bool next(std::string& line) {
        line.clear();
        char chunk[4096];
        while (gzgets(f_, chunk, sizeof chunk)) {
            line += chunk;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
        }
        int code = 0;
        gzerror(f_, &code);
        if (code != Z_OK && code != Z_STREAM_END) die("cannot read genetic map " + path_ + ": the file is damaged");
        return !line.empty();
    }

private:
    std::string path_;
    gzFile f_;
};

// The files a --genetic-map names: the file itself, every file of a folder (in name order), or
// for a pattern holding "{chr}" the files of chromosomes 1 to 22 (and on while they exist) and X.
void addGeneticMapFiles(const std::string& source, std::vector<std::string>& files) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (source.find("{chr}") != std::string::npos) {
        auto expand = [&](const std::string& label) {
            std::string path = source;
            for (size_t at; (at = path.find("{chr}")) != std::string::npos;) path.replace(at, 5, label);
            return path;
        };
        const size_t before = files.size();
        for (int k = 1;; ++k) {
            const std::string path = expand(std::to_string(k));
            const bool exists = fs::is_regular_file(path, ec);
            if (exists) files.push_back(path);
            else if (k > 22) break;
        }
        if (fs::is_regular_file(expand("X"), ec)) files.push_back(expand("X"));
        if (files.size() == before) die("genetic map " + source + ": no file for chromosomes 1 to 22 or X");
    } else if (fs::is_directory(source, ec)) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(source, ec))
            if (entry.path().filename().string()[0] != '.' && entry.is_regular_file(ec)) names.push_back(entry.path().string());
        if (names.empty()) die("genetic map folder " + source + " holds no file");
        std::sort(names.begin(), names.end());
        files.insert(files.end(), names.begin(), names.end());
    } else {
        files.push_back(source);
    }
}

// Genetic map files: whitespace-separated lines "pos chr cM"; blank lines, lines beginning with
// '#' and lines whose first field is no number (a header) are skipped.  Chromosome names may
// carry a "chr" prefix; Y and mitochondrial lines are ignored.  A chromosome must come from one
// file only.
void readGeneticMap(const std::vector<std::string>& sources, std::vector<Chromosome>& chrs) {
    std::vector<std::string> files;
    for (const std::string& source : sources) addGeneticMapFiles(source, files);
    std::vector<std::vector<std::pair<long, double>>> autosomes;
    std::vector<std::pair<long, double>> x;
    std::vector<std::string> fileOf;  // by autosome number - 1; X last
    std::string xFile;
    auto claim = [&](std::string& owner, const std::string& name, const std::string& path) {
        if (owner.empty()) owner = path;
        else if (owner != path)
            die("genetic map: chromosome " + name + " appears in two files: " + owner + " and " + path);
    };
    std::string line;
    for (const std::string& path : files) {
        TextFile in(path);
        long lineNo = 0;
        long lastNumber = -1;  // the chromosome of the line before, -1 none, 0 X
        while (in.next(line)) {
            ++lineNo;
            if (line.empty() || line[0] == '#') continue;
            // The first three whitespace-separated fields.
            const char* field[3];
            size_t length[3];
            size_t n = 0;
            for (const char* p = line.c_str(); *p && n < 3;) {
                while (*p == ' ' || *p == '\t') ++p;
                if (!*p) break;
                const char* start = p;
                while (*p && *p != ' ' && *p != '\t') ++p;
                field[n] = start;
                length[n++] = static_cast<size_t>(p - start);
            }
            if (n < 3) continue;
            const std::string posText(field[0], length[0]), chrText(field[1], length[1]), cmText(field[2], length[2]);
            char* end = nullptr;
            const long pos = std::strtol(posText.c_str(), &end, 10);
            if (*end != '\0') continue;  // header
            const double cm = std::strtod(cmText.c_str(), &end);
            if (*end != '\0' || pos < 1 || !std::isfinite(cm))
                die("genetic map " + path + ", line " + std::to_string(lineNo) + ": expected 'pos chr cM'");
            const char* c = chrText.c_str();
            if (std::strncmp(c, "chr", 3) == 0) c += 3;
            if ((*c == 'X' || *c == 'x') && c[1] == '\0') {
                if (lastNumber != 0) claim(xFile, "X", path);
                lastNumber = 0;
                x.emplace_back(pos, cm);
                continue;
            }
            const long number = std::strtol(c, &end, 10);
            if (*end != '\0' || number < 1) continue;  // Y, MT and other contigs
            if (number > 1000) die("genetic map " + path + ": chromosome number " + std::to_string(number) + " too high");
            if (autosomes.size() < static_cast<size_t>(number)) {
                autosomes.resize(static_cast<size_t>(number));
                fileOf.resize(static_cast<size_t>(number));
            }
            if (number != lastNumber) claim(fileOf[static_cast<size_t>(number - 1)], std::to_string(number), path);
            lastNumber = number;
            autosomes[static_cast<size_t>(number - 1)].emplace_back(pos, cm);
        }
    }
    auto add = [&](std::vector<std::pair<long, double>>& points, const std::string& name, bool isX,
                   const std::string& path) {
        std::sort(points.begin(), points.end());
        if (points.size() < 2 || points.back().first == points.front().first)
            die("genetic map " + path + ": chromosome " + name + " needs at least two positions");
        for (size_t i = 1; i < points.size(); ++i)
            if (points[i].second < points[i - 1].second)
                die("genetic map " + path + ": cM decreases on chromosome " + name + " at position " +
                    std::to_string(points[i].first));
        Chromosome c;
        c.name = name;
        c.isX = isX;
        c.lo = points.front().first;
        c.hi = points.back().first;
        c.map = std::move(points);
        c.covered = coveredStretches(c.map);
        chrs.push_back(std::move(c));
    };
    for (size_t k = 0; k < autosomes.size(); ++k)
        if (!autosomes[k].empty()) add(autosomes[k], std::to_string(k + 1), false, fileOf[k]);
    if (chrs.empty()) {
        std::string all;
        for (const std::string& source : sources) all += (all.empty() ? "" : ", ") + source;
        die("genetic map " + all + ": no autosome found");
    }
    if (!x.empty()) add(x, "X", true, xFile);
}

Genome buildGenome(const Options& o) {
    Genome g;
    if (!o.geneticMaps.empty()) {
        readGeneticMap(o.geneticMaps, g.chrs);
    } else {
        std::vector<double> mb = o.chrLengthsMb;
        if (mb.empty()) {
            if (o.chromosomes > 22) die("--chromosomes: at most 22 human autosomes; use --chr-lengths for more");
            mb.assign(humanMb, humanMb + o.chromosomes);
        }
        for (size_t k = 0; k < mb.size(); ++k) {
            Chromosome c;
            c.name = std::to_string(k + 1);
            c.hi = std::lround(mb[k] * 1e6);
            c.covered = {{c.lo, c.hi}};
            g.chrs.push_back(c);
        }
    }
    // Every cohort has an X block: the analysis takes the highest chromosome slot for X, so
    // without one the last autosome would drop out of the analysis.
    if (g.chrs.back().isX == false) {
        double meanMb = 0;
        for (const auto& c : g.chrs) meanMb += static_cast<double>(c.hi - c.lo + 1) / 1e6;
        meanMb /= static_cast<double>(g.chrs.size());
        const bool human = o.geneticMaps.empty() && o.chrLengthsMb.empty();
        const double xMb = o.xLengthMb > 0 ? o.xLengthMb : human ? humanXMb : meanMb;
        Chromosome c;
        c.name = "X";
        c.isX = true;
        c.hi = std::lround(xMb * 1e6);
        c.covered = {{c.lo, c.hi}};
        g.chrs.push_back(c);
    }

    // SNPs per chromosome in proportion to the length outside the map's gaps (largest
    // remainder), at least two each.
    const size_t nChr = g.chrs.size();
    if (o.snps < static_cast<long>(2 * nChr))
        die("--snps: at least two SNPs per chromosome are needed (" + std::to_string(2 * nChr) + ")");
    double totalBp = 0;
    for (const auto& c : g.chrs) totalBp += static_cast<double>(c.coveredLength() + 1);
    std::vector<long> count(nChr, 2);
    const long spare = o.snps - static_cast<long>(2 * nChr);
    std::vector<std::pair<double, size_t>> remainder;
    long given = 0;
    for (size_t k = 0; k < nChr; ++k) {
        const double share = static_cast<double>(spare) * static_cast<double>(g.chrs[k].coveredLength() + 1) / totalBp;
        const long whole = static_cast<long>(share);
        count[k] += whole;
        given += whole;
        remainder.emplace_back(share - static_cast<double>(whole), k);
    }
    std::stable_sort(remainder.begin(), remainder.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (long i = 0; i < spare - given; ++i) ++count[remainder[static_cast<size_t>(i)].second];

    const size_t n = static_cast<size_t>(o.snps);
    g.pos.resize(n);
    g.cm.resize(n);
    g.freqA.resize(n);
    g.chrOf.resize(n);
    g.alleleA.resize(n);
    g.alleleB.resize(n);
    g.rs.resize(n);

    // Positions: one SNP per equal slice of the chromosome outside the map's gaps, jittered
    // within the middle 80 % of its slice (evenly spread, as on an array, with no two SNPs at one
    // position and none in a gap).
    Rng place(o.seed, streamPlacement, 0);
    long index = 0;
    for (size_t k = 0; k < nChr; ++k) {
        Chromosome& c = g.chrs[k];
        c.first = index;
        const double step = static_cast<double>(c.coveredLength()) / static_cast<double>(count[k]);
        if (step < 10) die("chromosome " + c.name + " is too short for " + std::to_string(count[k]) + " SNPs");
        if (c.hi > 2000000000L) die("chromosome " + c.name + " is longer than 2,000 Mb");
        size_t seg = 0;
        double last = 0;
        for (long j = 0; j < count[k]; ++j, ++index) {
            const double offset = (static_cast<double>(j) + 0.1 + 0.8 * place.uniform()) * step;
            const long p = c.coveredPosition(offset);
            double cm;
            if (c.map.empty()) {
                cm = static_cast<double>(p) / 1e6 * o.cmPerMb;
            } else {
                while (seg + 2 < c.map.size() && c.map[seg + 1].first <= p) ++seg;
                const auto& a = c.map[seg];
                const auto& b = c.map[seg + 1];
                const double t = static_cast<double>(p - a.first) / static_cast<double>(b.first - a.first);
                cm = a.second + t * (b.second - a.second);
            }
            // Written with six decimals; above 0 and never decreasing along the chromosome.
            cm = std::max(std::round(cm * 1e6) / 1e6, 1e-6);
            if (j > 0) cm = std::max(cm, last);
            last = cm;
            const size_t i = static_cast<size_t>(index);
            g.pos[i] = static_cast<int32_t>(p);
            g.cm[i] = cm;
            g.chrOf[i] = static_cast<int>(k);
        }
        c.end = index;
    }

    Rng freq(o.seed, streamFrequency, 0);
    static const char bases[] = "ACGT";
    for (size_t i = 0; i < n; ++i) {
        const double maf = o.mafMin + (0.5 - o.mafMin) * freq.uniform();
        double f = freq.uniform() < 0.5 ? maf : 1 - maf;
        g.freqA[i] = std::round(f * 10000) / 10000;
        const uint64_t a = freq.below(4);
        const uint64_t b = (a + 1 + freq.below(3)) % 4;
        g.alleleA[i] = bases[a];
        g.alleleB[i] = bases[b];
        g.rs[i] = "rs" + std::to_string(i + 1);
    }
    return g;
}

// ---------------------------------------------------------------------------------------------
// Cohort.

enum Call : uint8_t { noCall = 0, callAA = 1, callBB = 2, callAB = 3 };

struct Segment {
    long first, last;  // SNP indices, both inside
};

struct Subject {
    std::string id;
    int pool = 0;                 // 0 patients, 1 controls
    std::vector<uint8_t> packed;  // 2 bits per SNP, four SNPs per byte
    std::vector<Segment> autozygous;
    Segment locus{-1, -1};
    Call get(size_t i) const { return static_cast<Call>((packed[i >> 2] >> ((i & 3) * 2)) & 3); }
    void put(size_t i, Call c) { packed[i >> 2] = static_cast<uint8_t>(packed[i >> 2] | (c << ((i & 3) * 2))); }
};

struct Locus {
    int chr = 0;  // index into Genome::chrs
    long snp = 0;
    Segment core{0, 0};
};

// SNP range of a chromosome whose cM lies in [from, to]; first > last when none.
Segment snpsWithin(const Genome& g, const Chromosome& c, double from, double to) {
    const auto b = g.cm.begin();
    const long first = std::lower_bound(b + c.first, b + c.end, from) - b;
    const long last = (std::upper_bound(b + c.first, b + c.end, to) - b) - 1;
    return {first, last};
}

Locus placeLocus(const Options& o, const Genome& g) {
    Locus L;
    Rng r(o.seed, streamLocus, 0);
    const size_t nAuto = g.chrs.size() - 1;
    if (o.locusChr > 0) {
        bool found = false;
        for (size_t k = 0; k < nAuto; ++k)
            if (g.chrs[k].name == std::to_string(o.locusChr)) {
                L.chr = static_cast<int>(k);
                found = true;
            }
        if (!found) die("--locus-chr: chromosome " + std::to_string(o.locusChr) + " is not simulated");
    } else {
        const long autosomal = g.chrs[nAuto].first;
        const long pick = static_cast<long>(r.below(static_cast<uint64_t>(autosomal)));
        L.chr = g.chrOf[static_cast<size_t>(pick)];
    }
    const Chromosome& c = g.chrs[static_cast<size_t>(L.chr)];
    if (o.locusPos > 0) {
        // The SNP nearest to the given position.
        const auto b = g.pos.begin();
        long i = std::lower_bound(b + c.first, b + c.end, static_cast<int32_t>(std::min(o.locusPos, 2000000000L))) - b;
        if (i == c.end) --i;
        if (i > c.first && o.locusPos - g.pos[static_cast<size_t>(i - 1)] < g.pos[static_cast<size_t>(i)] - o.locusPos) --i;
        L.snp = i;
    } else {
        // Away from the chromosome ends: in the middle 60 % of its SNPs.
        const long n = c.end - c.first;
        L.snp = c.first + n / 5 + static_cast<long>(r.below(static_cast<uint64_t>(std::max(1L, n - 2 * (n / 5)))));
    }
    return L;
}

// Autozygous stretches of one chromosome: alternating renewal along the genetic map, autozygous
// with probability f at the start, segments of mean 100/m cM, the rest of mean
// (100/m)(1 - f)/f, so that a fraction f of the genome is autozygous.
void drawAutozygous(Rng& r, const Inbreeding& model, double startCm, double endCm,
                    std::vector<std::pair<double, double>>& out) {
    out.clear();
    if (model.f <= 0) return;
    const double meanIn = 100.0 / model.meioses;
    const double meanOut = meanIn * (1 - model.f) / model.f;
    bool in = r.uniform() < model.f;
    double at = startCm;
    while (at <= endCm) {
        const double length = r.exponential(in ? meanIn : meanOut);
        if (in) out.emplace_back(at, at + length);
        at += length;
        in = !in;
    }
}

std::vector<Subject> simulateCohort(const Options& o, const Genome& g, Locus& L) {
    const size_t n = g.pos.size();
    std::vector<Subject> subjects;
    const Chromosome& lc = g.chrs[static_cast<size_t>(L.chr)];
    const double locusCm = g.cm[static_cast<size_t>(L.snp)];

    // The ancestral haplotype that every patient carries on both chromosomes around the locus.
    std::vector<uint8_t> founder(static_cast<size_t>(lc.end - lc.first));
    {
        Rng r(o.seed, streamFounder, 0);
        for (long i = lc.first; i < lc.end; ++i)
            founder[static_cast<size_t>(i - lc.first)] = r.uniform() < g.freqA[static_cast<size_t>(i)] ? 0 : 1;
    }
    L.core = {lc.first, lc.end - 1};

    std::vector<std::pair<double, double>> stretches;
    for (int pool = 0; pool < 2; ++pool) {
        const int count = pool == 0 ? o.patients : o.controls;
        const Inbreeding& model = pool == 0 ? o.inbreeding : o.controlInbreeding;
        for (int s = 0; s < count; ++s) {
            Subject sub;
            char id[32];
            std::snprintf(id, sizeof id, "%c%03d", pool == 0 ? 'P' : 'C', s + 1);
            sub.id = id;
            sub.pool = pool;
            sub.packed.assign((n + 3) / 4, 0);
            if (pool == 0) {
                Rng ends(o.seed, streamLocusEnds, static_cast<uint64_t>(s));
                const double left = ends.exponential(o.locusSideCm);
                const double right = ends.exponential(o.locusSideCm);
                sub.locus = snpsWithin(g, lc, locusCm - left, locusCm + right);  // holds the locus SNP
                L.core.first = std::max(L.core.first, sub.locus.first);
                L.core.last = std::min(L.core.last, sub.locus.last);
            }
            Rng r(o.seed, streamSubject + static_cast<uint64_t>(pool), static_cast<uint64_t>(s));
            Rng e(o.seed, streamErrors + static_cast<uint64_t>(pool), static_cast<uint64_t>(s));
            for (const Chromosome& c : g.chrs) {
                drawAutozygous(r, model, g.cm[static_cast<size_t>(c.first)], g.cm[static_cast<size_t>(c.end - 1)], stretches);
                size_t next = 0;
                for (const auto& st : stretches) {
                    const Segment seg = snpsWithin(g, c, st.first, st.second);
                    if (seg.first <= seg.last) sub.autozygous.push_back(seg);
                }
                const bool locusChr = &c == &lc && pool == 0;
                for (long i = c.first; i < c.end; ++i) {
                    const size_t u = static_cast<size_t>(i);
                    while (next < stretches.size() && stretches[next].second < g.cm[u]) ++next;
                    const bool autozygous = next < stretches.size() && stretches[next].first <= g.cm[u];
                    int h1 = r.uniform() < g.freqA[u] ? 0 : 1;
                    int h2 = r.uniform() < g.freqA[u] ? 0 : 1;
                    if (autozygous) h2 = h1;
                    if (locusChr && i >= sub.locus.first && i <= sub.locus.last)
                        h1 = h2 = founder[static_cast<size_t>(i - c.first)];
                    Call call = h1 != h2 ? callAB : h1 == 0 ? callAA : callBB;
                    // Errors and no-calls come from their own stream, so the true genotypes do
                    // not depend on the rates.
                    const double uErr = e.uniform(), uWhich = e.uniform(), uMiss = e.uniform();
                    if (uErr < o.errorRate) {
                        const int other = 1 + static_cast<int>(uWhich * 2);  // 1 or 2 steps on
                        call = static_cast<Call>((call - 1 + other) % 3 + 1);
                    }
                    if (uMiss < o.noCallRate) call = noCall;
                    sub.put(u, call);
                }
            }
            subjects.push_back(std::move(sub));
        }
    }
    return subjects;
}

// ---------------------------------------------------------------------------------------------
// Writing.

// Creates a folder of the output (and its parents) or ends the run.
void makeFolder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) die("cannot create " + path.string() + ": " + ec.message());
}

class Writer {
public:
    explicit Writer(const std::filesystem::path& path) : path_(path.string()) {
        // Created afresh, never through a link planted under its name.
        f_ = trevasc::createOutputStream(path_);
        if (!f_) die("cannot create " + path_);
        buf_.reserve(1 << 20);
    }
    // Closes without checking: only reached without close() when the run is already ending.
    ~Writer() {
        if (f_) std::fclose(f_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void put(const char* s, size_t n) {
        if (buf_.size() + n > (1 << 20)) flush();
        buf_.insert(buf_.end(), s, s + n);
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* s) { put(s, std::strlen(s)); }
    void put(char c) { put(&c, 1); }
    [[gnu::format(printf, 2, 3)]] void printf(const char* fmt, ...) {
        char tmp[512];
        va_list args;
        va_start(args, fmt);
        const int k = std::vsnprintf(tmp, sizeof tmp, fmt, args);
        va_end(args);
        put(tmp, static_cast<size_t>(std::min(k, static_cast<int>(sizeof tmp) - 1)));
    }
    // Writes the rest and closes the file; a failed write ends the run.
    void close() {
        if (!f_) return;
        flush();
        FILE* f = f_;
        f_ = nullptr;
        if (std::fclose(f) != 0) die("cannot write " + path_);
    }

private:
    void flush() {
        const bool failed = !buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size();
        buf_.clear();
        if (failed) die("cannot write " + path_);
    }
    std::string path_;
    FILE* f_ = nullptr;
    std::vector<char> buf_;
};

const char* callText[4] = {"NoCall", "AA", "BB", "AB"};

void writeTrevascInputs(const Options& o, const Genome& g, const std::vector<Subject>& subjects,
                        const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    {
        Writer w(dir / "annotation.txt");
        for (size_t i = 0; i < n; ++i)
            w.printf("%s\t%d\t%.4f\t%s\t%.6f\n", g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.pos[i],
                     g.freqA[i], g.rs[i].c_str(), g.cm[i]);
        w.close();
    }
    // One "rsID<TAB>" prefix per SNP, shared by all genotyping files.
    std::string prefixes;
    std::vector<size_t> at(n + 1);
    for (size_t i = 0; i < n; ++i) {
        at[i] = prefixes.size();
        prefixes += g.rs[i];
        prefixes += '\t';
    }
    at[n] = prefixes.size();
    makeFolder(dir / "patients");
    if (o.controls > 0) makeFolder(dir / "controls");
    for (const Subject& s : subjects) {
        Writer w(dir / (s.pool == 0 ? "patients" : "controls") / (s.id + ".txt"));
        for (size_t i = 0; i < n; ++i) {
            w.put(prefixes.data() + at[i], at[i + 1] - at[i]);
            w.put(callText[s.get(i)]);
            w.put('\n');
        }
        w.close();
    }
    makeFolder(dir / "out");
    auto path = [&](const std::filesystem::path& p) {
        return o.absolutePaths ? std::filesystem::absolute(dir / p).lexically_normal().string() : p.string();
    };
    Writer w(dir / "analysis.txt");
    w.put("::annotation file\n" + path("annotation.txt") + "\n\n");
    w.put("::excluded area file\n\n");
    w.put("::target area file\n\n");
    w.put("::patient pool\n");
    for (const Subject& s : subjects)
        if (s.pool == 0) w.put(path(std::filesystem::path("patients") / (s.id + ".txt")) + "\n");
    w.put("\n::control pool\n");
    for (const Subject& s : subjects)
        if (s.pool == 1) w.put(path(std::filesystem::path("controls") / (s.id + ".txt")) + "\n");
    w.put("\n::output directory\n" + path("out") + "\n\n");
    w.put(std::string("::use large gap\n") + (o.noLargeGap ? "NO" : "YES") + "\n\n");
    w.printf("::suspected genotyping error rate\n%g\n\n", o.screeningRate);
    // The recommended minimum size of an RHS (README, "Minimum size of an RHS"): runs of a few
    // SNPs across a jump of the genetic map are no RHS; the lone heterozygous calls an RHS may
    // hold, so that a genotyping error left by the screening does not cut a run, each with 15
    // SNPs on both sides; the length in kb that passes the cutoff, for long runs where the map is
    // flat; and runs that go on across large gaps (a centromere), their kb counted without them.
    w.put("::minimum SNPs per RHS\n50\n\n::minimum kb per RHS\n300\n\n::heterozygous calls per RHS\n10\n\n"
          "::heterozygous call margin\n15\n\n::RHS length in kb that passes the cutoff\n3000\n\n"
          "::RHSs cross large gaps\nYES\n");
    w.close();
}

void writePlink(const Genome& g, const std::vector<Subject>& subjects, const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    {
        Writer w(dir / "cohort.map");
        for (size_t i = 0; i < n; ++i)
            w.printf("%s\t%s\t%.6f\t%d\n", g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.rs[i].c_str(),
                     g.cm[i], g.pos[i]);
        w.close();
    }
    Writer w(dir / "cohort.ped");
    std::vector<char> line(4 * n);
    for (const Subject& s : subjects) {
        // Family = individual, no parents, female (X is diploid), affected 2 / unaffected 1.
        w.printf("%s %s 0 0 2 %d", s.id.c_str(), s.id.c_str(), s.pool == 0 ? 2 : 1);
        for (size_t i = 0; i < n; ++i) {
            char* p = line.data() + 4 * i;
            const Call c = s.get(i);
            p[0] = ' ';
            p[2] = ' ';
            p[1] = c == noCall ? '0' : c == callBB ? g.alleleB[i] : g.alleleA[i];
            p[3] = c == noCall ? '0' : c == callAA ? g.alleleA[i] : g.alleleB[i];
        }
        w.put(line.data(), line.size());
        w.put('\n');
    }
    w.close();
}

// PLINK 1 binary fileset, SNP-major.  Allele 1 of the .bim is allele B and allele 2 allele A, so
// that allele A is the second allele, as PLINK writes the more common one.
void writeBed(const Genome& g, const std::vector<Subject>& subjects, const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    {
        Writer w(dir / "cohort.bim");
        for (size_t i = 0; i < n; ++i)
            w.printf("%s\t%s\t%.6f\t%d\t%c\t%c\n", g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.rs[i].c_str(),
                     g.cm[i], g.pos[i], g.alleleB[i], g.alleleA[i]);
        w.close();
    }
    {
        Writer w(dir / "cohort.fam");
        for (const Subject& s : subjects) w.printf("%s %s 0 0 2 %d\n", s.id.c_str(), s.id.c_str(), s.pool == 0 ? 2 : 1);
        w.close();
    }
    // Two bits per subject, the first subject in the lowest bits: 00 homozygous allele 1 (B),
    // 01 missing, 10 heterozygous, 11 homozygous allele 2 (A).
    static const uint8_t code[4] = {1, 3, 0, 2};  // by Call: noCall, AA, BB, AB
    Writer w(dir / "cohort.bed");
    w.put("\x6c\x1b\x01", 3);
    std::vector<char> row((subjects.size() + 3) / 4);
    for (size_t i = 0; i < n; ++i) {
        std::fill(row.begin(), row.end(), 0);
        for (size_t k = 0; k < subjects.size(); ++k)
            row[k >> 2] = static_cast<char>(row[k >> 2] | code[subjects[k].get(i)] << ((k & 3) * 2));
        w.put(row.data(), row.size());
    }
    w.close();
}

// The VCF sample IDs of each pool, one a line, as the importer's --patients and --controls read
// them; no control list when there are no controls.
void writePoolLists(const std::vector<Subject>& subjects, const std::filesystem::path& dir) {
    for (int pool = 0; pool < 2; ++pool) {
        bool any = false;
        for (const Subject& s : subjects) any = any || s.pool == pool;
        if (!any) continue;
        Writer w(dir / (pool == 0 ? "patients.txt" : "controls.txt"));
        for (const Subject& s : subjects)
            if (s.pool == pool) w.put(s.id + "\n");
        w.close();
    }
}

void writeVcf(const Genome& g, const std::vector<Subject>& subjects, const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    Writer w(dir / "cohort.vcf");
    w.put("##fileformat=VCFv4.2\n##source=trevasc-sim\n");
    for (const auto& c : g.chrs) w.printf("##contig=<ID=%s,length=%ld>\n", c.name.c_str(), c.hi);
    w.put("##INFO=<ID=AF,Number=A,Type=Float,Description=\"Population frequency of the ALT allele\">\n");
    w.put("##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n");
    w.put("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT");
    for (const Subject& s : subjects) w.put("\t" + s.id);
    w.put('\n');
    static const char* gt[4] = {"\t./.", "\t0/0", "\t1/1", "\t0/1"};
    for (size_t i = 0; i < n; ++i) {
        // REF is allele A, ALT allele B.
        w.printf("%s\t%d\t%s\t%c\t%c\t.\tPASS\tAF=%.4f\tGT", g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(),
                 g.pos[i], g.rs[i].c_str(), g.alleleA[i], g.alleleB[i], 1 - g.freqA[i]);
        for (const Subject& s : subjects) w.put(gt[s.get(i)], 4);
        w.put('\n');
    }
    w.close();
    // The genetic map per chromosome, in the layout "position COMBINED_rate(cM/Mb) Genetic_Map(cM)".
    makeFolder(dir / "map");
    for (const auto& c : g.chrs) {
        Writer m(dir / "map" / ("chr" + c.name + ".txt"));
        m.put("position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n");
        for (long i = c.first; i < c.end; ++i) {
            const size_t u = static_cast<size_t>(i);
            double rate = 0;
            if (i + 1 < c.end) rate = (g.cm[u + 1] - g.cm[u]) / ((g.pos[u + 1] - g.pos[u]) / 1e6);
            m.printf("%d %.6f %.6f\n", g.pos[u], rate, g.cm[u]);
        }
        m.close();
    }
}

void writeGeneticMap(const Genome& g, const std::filesystem::path& dir) {
    Writer w(dir / "genetic_map.txt");
    w.put("pos\tchr\tcM\n");
    for (size_t i = 0; i < g.pos.size(); ++i)
        w.printf("%d\t%s\t%.6f\n", g.pos[i], g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.cm[i]);
    w.close();
}

void writeTruth(const Options& o, const Genome& g, const Locus& L, const std::vector<Subject>& subjects,
                const std::filesystem::path& dir) {
    Writer w(dir / "truth.txt");
    auto segment = [&](const Segment& s) {
        const size_t a = static_cast<size_t>(s.first), b = static_cast<size_t>(s.last);
        w.printf("%s\t%d\t%d\t%.6f\t%.6f\t%s\t%s\t%ld\n", g.chrs[static_cast<size_t>(g.chrOf[a])].name.c_str(), g.pos[a],
                 g.pos[b], g.cm[a], g.cm[b], g.rs[a].c_str(), g.rs[b].c_str(), s.last - s.first + 1);
    };
    w.printf("# trevasc-sim seed %llu: %ld SNPs, %d patients, %d controls, inbreeding %s / %s, "
             "error rate %g, no-call rate %g\n",
             static_cast<unsigned long long>(o.seed), static_cast<long>(g.pos.size()), o.patients, o.controls,
             o.inbreeding.name.c_str(), o.controlInbreeding.name.c_str(), o.errorRate, o.noCallRate);
    w.put("# Segments: chr, first and last position, first and last cM, first and last rs ID, SNPs\n");
    const size_t ls = static_cast<size_t>(L.snp);
    w.put("#locus\tchr\tpos\tcM\trsID\n");
    w.printf("locus\t%s\t%d\t%.6f\t%s\n", g.chrs[static_cast<size_t>(L.chr)].name.c_str(), g.pos[ls], g.cm[ls],
             g.rs[ls].c_str());
    w.put("#core\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs\n");
    w.put("core\t");
    segment(L.core);
    w.put("#patient\tid\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs\n");
    for (const Subject& s : subjects)
        if (s.pool == 0) {
            w.put("patient\t" + s.id + "\t");
            segment(s.locus);
        }
    w.put("#autozygous\tid\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs\n");
    for (const Subject& s : subjects)
        for (const Segment& seg : s.autozygous) {
            w.put("autozygous\t" + s.id + "\t");
            segment(seg);
        }
    w.close();
}

// The whole run: options, genome, cohort, files, and the summary on standard error.
void simulate(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);
    if (o.helpOrVersion) return;
    const std::filesystem::path dir(o.outDir);
    makeFolder(dir);

    Genome g = buildGenome(o);
    Locus L = placeLocus(o, g);
    const std::vector<Subject> subjects = simulateCohort(o, g, L);

    if (o.writeTrevasc) writeTrevascInputs(o, g, subjects, dir);
    if (o.writePlink) writePlink(g, subjects, dir);
    if (o.writeBed) writeBed(g, subjects, dir);
    if (o.writeVcf) {
        writeVcf(g, subjects, dir);
        writePoolLists(subjects, dir);
    }
    writeGeneticMap(g, dir);
    writeTruth(o, g, L, subjects, dir);

    // Large gaps between neighbouring SNPs, apart from those across a gap of the map.
    long largeGaps = 0, mapGaps = 0;
    for (const Chromosome& c : g.chrs) {
        mapGaps += static_cast<long>(c.covered.size()) - 1;
        size_t gap = 0;  // the next gap of the map: between covered[gap] and covered[gap + 1]
        for (long i = c.first + 1; i < c.end; ++i) {
            const long a = g.pos[static_cast<size_t>(i - 1)], b = g.pos[static_cast<size_t>(i)];
            bool acrossMapGap = false;
            while (gap + 1 < c.covered.size() && c.covered[gap + 1].first <= b) {
                acrossMapGap = acrossMapGap || a <= c.covered[gap].second;
                ++gap;
            }
            if (b - a >= 300000 && !acrossMapGap) ++largeGaps;
        }
    }
    const Chromosome& lc = g.chrs[static_cast<size_t>(L.chr)];
    std::fprintf(stderr,
                 "trevasc-sim: %zu SNPs on %zu chromosomes (X included), %d patients, %d controls in %s\n"
                 "trevasc-sim: locus on chromosome %s at %d (%.2f cM); shared core %d-%d (%.2f cM, %ld SNPs)\n",
                 g.pos.size(), g.chrs.size(), o.patients, o.controls, o.outDir.c_str(), lc.name.c_str(),
                 g.pos[static_cast<size_t>(L.snp)], g.cm[static_cast<size_t>(L.snp)],
                 g.pos[static_cast<size_t>(L.core.first)], g.pos[static_cast<size_t>(L.core.last)],
                 g.cm[static_cast<size_t>(L.core.last)] - g.cm[static_cast<size_t>(L.core.first)],
                 L.core.last - L.core.first + 1);
    if (largeGaps > 0 && !o.noLargeGap)
        std::fprintf(stderr,
                     "trevasc-sim: note: %ld gaps of 300 kb or more between neighbouring SNPs split the runs of "
                     "homozygosity; use more SNPs, shorter chromosomes or --no-large-gap\n",
                     largeGaps);
    if (mapGaps > 0)
        std::fprintf(stderr,
                     "trevasc-sim: note: %ld gap%s of the genetic map (more than 1 Mb between its rows, as at a "
                     "centromere) left without SNPs, as on an array\n",
                     mapGaps, mapGaps == 1 ? "" : "s");
}

}  // namespace

int main(int argc, char** argv) {
    return trevasc::runProgram(stderr, [&] { simulate(argc, argv); });
}
