// The analysis file: labelled sections naming every input, the output
// directory and two settings.
//
// Each label is searched from the top of the file on its own, so labels may
// come in any order.  A label line is a line whose first N characters equal
// the first N characters of the label.  Its section runs up to the next line
// that begins with ':' (or the end of the file); section lines are trimmed and
// empty ones skipped.  The two settings take the raw line right after their
// label line.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "input/lineReader.h"
#include "input/store.h"

namespace trevasc {

namespace {

struct Label {
    const char* text;
    size_t compared;  // number of leading characters that must match
};

const Label kAnnotation = {"::annotation file", 17};
const Label kExcluded = {"::excluded area file", 18};
const Label kTarget = {"::target area file", 16};
const Label kPatientPool = {"::patient pool", 14};
const Label kControlPool = {"::control pool", 14};
const Label kOutput = {"::output directory", 18};
const Label kLargeGap = {"::use large gap", 15};
const Label kErrorRate = {"::suspected genotyping error rate", 22};
const Label kGeneTable = {"::gene table", 12};
const Label kMinSnps = {"::minimum SNPs per RHS", 22};
const Label kMinKb = {"::minimum kb per RHS", 20};
const Label kPassKb = {"::RHS length in kb that passes the cutoff", 41};
const Label kHetCalls = {"::heterozygous calls per RHS", 28};
const Label kHetMargin = {"::heterozygous call margin", 26};
const Label kCrossGaps = {"::RHSs cross large gaps", 23};
const Label kThreads = {"::threads", 9};
// Genotypes read straight from the user's files, in place of the annotation
// and the pools; their paths, when relative, from the analysis file's folder.
const Label kVcfFile = {"::vcf file", 10};
const Label kPlinkBinary = {"::plink binary fileset", 22};
const Label kPlinkText = {"::plink text fileset", 20};
const Label kGeneticMap = {"::genetic map", 13};
const Label kPatientList = {"::patient list", 14};
const Label kControlList = {"::control list", 14};
// YES: the relative paths of the file are taken from the file's own folder
// (else, as always, from the current folder).
const Label kPathsRelative = {"::paths relative to the analysis file", 37};
const Label kChromosomeNames = {"::chromosome names", 18};

bool isLabelLine(const char* line, const Label& label) {
    return std::strncmp(line, label.text, label.compared) == 0;
}

// Opens the analysis file afresh and moves past the first line matching the
// label.  False when the label is absent (or the file cannot be read).
bool findLabel(LineReader& reader, const std::string& path, const Label& label) {
    if (!reader.open(path)) return false;
    while (char* line = reader.nextChecked())
        if (isLabelLine(line, label)) return true;
    return false;
}

// The values of the section of a label: absent label gives false.
bool sectionValues(const std::string& path, const Label& label, std::vector<std::string>& values) {
    values.clear();
    LineReader reader;
    if (!findLabel(reader, path, label)) return false;
    while (char* line = reader.nextChecked()) {
        if (line[0] == ':') break;
        char* value = strip(line);
        if (*value != '\0') values.emplace_back(value);
    }
    return true;
}

// The raw line right after a label line: false when the label is absent or
// its line is the last of the file.
bool lineAfterLabel(const std::string& path, const Label& label, std::string& line) {
    LineReader reader;
    if (!findLabel(reader, path, label)) return false;
    char* next = reader.nextChecked();
    if (next == nullptr) return false;
    line.assign(next);
    return true;
}

// Whether the analysis file at `path` takes its relative paths from its own
// folder (the label '::paths relative to the analysis file', YES).
bool pathsFromFileFolder(const std::string& path) {
    std::vector<std::string> values;
    return sectionValues(path, kPathsRelative, values) && !values.empty() && yesOrNo(values[0]).value_or(false);
}

// A path named by the analysis file at `path`: a relative one from the file's
// folder when the file says so.
std::string resolvedPath(const std::string& path, const std::string& named) {
    if (named.empty() || named[0] == '/' || !pathsFromFileFolder(path)) return named;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? named : path.substr(0, slash + 1) + named;
}

// The values of a section that name files, resolved as above.
bool pathValues(const std::string& path, const Label& label, std::vector<std::string>& values) {
    if (!sectionValues(path, label, values)) return false;
    for (std::string& value : values) value = resolvedPath(path, value);
    return true;
}

void readAnnotationLabel(Store& store, const std::string& path) {
    std::vector<std::string> values;
    if (!pathValues(path, kAnnotation, values)) fatal("ERROR: '::annotation file' label is not found.\n");
    if (values.empty()) fatal("ERROR: Annotation file is not set.\n");
    store.settings.annotationPath = values[0];
    if (!canOpenForReading(store.settings.annotationPath))
        fatal("ERROR: Cannot open annotation file.\n%s", unreadableReason(store.settings.annotationPath).c_str());
    std::fprintf(store.err, "Annotation file:\t%s\n", store.settings.annotationPath.c_str());
}

// A file that reads its genotypes straight in (`optional`) may leave the labels out.
void readAreaLabels(Store& store, const std::string& path, bool optional) {
    std::vector<std::string> values;
    if (!pathValues(path, kExcluded, values) && !optional)
        fatal("ERROR: '::Excluded area file' label is not found.\n");
    if (!values.empty()) {
        store.settings.excludedAreaPath = values[0];
        store.settings.targetAreaPath.clear();
        if (!canOpenForReading(store.settings.excludedAreaPath))
            fatal("ERROR: Cannot open excluded area file.\n%s", unreadableReason(store.settings.excludedAreaPath).c_str());
        std::fprintf(store.err, "Excluded area file:\t%s\n", store.settings.excludedAreaPath.c_str());
    } else {
        std::fputs("Excluded area file is not set.\n", store.err);
        store.settings.excludedAreaPath.clear();
    }
    if (!store.settings.excludedAreaPath.empty()) return;
    if (pathValues(path, kTarget, values) && !values.empty()) {
        store.settings.targetAreaPath = values[0];
        if (!canOpenForReading(store.settings.targetAreaPath))
            fatal("ERROR: Cannot open target area file.\n%s", unreadableReason(store.settings.targetAreaPath).c_str());
        std::fprintf(store.err, "Target area file:\t%s\n", store.settings.targetAreaPath.c_str());
    } else {
        std::fputs("Target area file is not set.\n", store.err);
        store.settings.targetAreaPath.clear();
    }
}

// Takes the values of a pool section into the pool's file list.
void takePool(Store& store, int pool, std::vector<std::string>& values) {
    store.settings.genotypeFiles[pool] = std::move(values);
    store.settings.poolSize[pool] = static_cast<int>(store.settings.genotypeFiles[pool].size());
}

void readPatientPool(Store& store, const std::string& path) {
    std::vector<std::string> values;
    if (!pathValues(path, kPatientPool, values)) fatal("ERROR: '::Patient pool' label is not found.\n");
    if (values.empty()) fatal("ERROR: Patient pool is not set.\n");
    takePool(store, kPatients, values);
    for (const std::string& file : store.settings.genotypeFiles[kPatients])
        if (!canOpenForReading(file)) fatal("ERROR: Patient file %s is not found.\n", file.c_str());
    std::fprintf(store.err, "Patient pool:\ta total of %d patients\n", store.settings.poolSize[kPatients]);
    for (const std::string& file : store.settings.genotypeFiles[kPatients]) std::fprintf(store.err, "\t%s\n", file.c_str());
}

void readControlPool(Store& store, const std::string& path) {
    std::vector<std::string> values;
    if (!pathValues(path, kControlPool, values)) fatal("ERROR: '::Control pool' label is not found.\n");
    store.settings.genotypeFiles[kControls].clear();
    store.settings.poolSize[kControls] = 0;
    if (values.empty()) {
        std::fputs("Control pool is not used.\n", store.err);
        return;
    }
    takePool(store, kControls, values);
    for (const std::string& file : store.settings.genotypeFiles[kControls])
        if (!canOpenForReading(file)) fatal("ERROR: Control file %s is not found.\n", file.c_str());
    std::fprintf(store.err, "Control pool:\ta total of %d subjects\n", store.settings.poolSize[kControls]);
    for (const std::string& file : store.settings.genotypeFiles[kControls]) std::fprintf(store.err, "\t%s\n", file.c_str());
}

// Every subject once: no genotype file may be listed twice, in one pool or
// in both, as the same path or as another path of the same file (the same
// device and inode).  Else the run ends naming both entries, at the first
// entry (in the order patients, controls) that repeats an earlier one.
void checkSubjectsOnce(const Store& store, const std::string& path) {
    struct Entry {
        int pool;
        size_t index;
    };
    auto where = [&](const Entry& e) {
        return formatText("%s (%s %zu under '%s')", store.settings.genotypeFiles[e.pool][e.index].c_str(),
                          e.pool == kPatients ? "patient" : "control", e.index + 1,
                          e.pool == kPatients ? "::patient pool" : "::control pool");
    };
    std::map<std::string, Entry> byText;
    std::map<std::pair<dev_t, ino_t>, Entry> byFile;
    for (int pool = 0; pool < 2; ++pool) {
        const std::vector<std::string>& files = store.settings.genotypeFiles[pool];
        for (size_t k = 0; k < files.size(); ++k) {
            const Entry here{pool, k};
            const auto same = byText.emplace(files[k], here);
            if (!same.second)
                fatal("ERROR: Analysis file %s lists one subject twice: %s and %s.\n", path.c_str(),
                      where(same.first->second).c_str(), where(here).c_str());
            struct stat st;
            if (::stat(files[k].c_str(), &st) != 0) continue;
            const auto file = byFile.emplace(std::make_pair(st.st_dev, st.st_ino), here);
            if (!file.second)
                fatal("ERROR: Analysis file %s lists one subject twice: %s and %s name the same file.\n",
                      path.c_str(), where(file.first->second).c_str(), where(here).c_str());
        }
    }
}

// A folder given on the command line stands in for the label's.
void readOutputDirectory(Store& store, const std::string& path, const std::optional<std::string>& given) {
    std::string dir;
    if (given) {
        dir = *given;
    } else {
        std::vector<std::string> values;
        if (!pathValues(path, kOutput, values)) fatal("ERROR: Output director label is not found.\n");
        if (values.empty()) fatal("ERROR: Output directory is not set.\n");
        dir = values[0];
    }
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    store.settings.outputDir = dir;
    // The folder is held from here on, so that it cannot be swapped mid-run;
    // a probe without a name shows that it takes files.
    int error = store.output.open(dir);
    if (error == 0) error = store.output.checkWritable();
    if (error != 0)
        fatal("ERROR: Output directory does not exist.\n%s: %s\n", dir.empty() ? "/" : dir.c_str(), std::strerror(error));
    if (!store.output.lock())
        fatal("ERROR: Output directory %s is in use by another run.\n", dir.empty() ? "/" : dir.c_str());
    store.interrupts.start(store.output);
    std::fprintf(store.err, "Output directory:\t%s\n", store.settings.outputDir.c_str());
}

void readLargeGap(Store& store, const std::string& path) {
    std::string line;
    store.settings.largeGap = 300000;
    if (lineAfterLabel(path, kLargeGap, line) && line.compare(0, 2, "NO") == 0) store.settings.largeGap = 900000000;
}

void readErrorRate(Store& store, const std::string& path) {
    std::string line;
    store.settings.errorRate = 0;
    if (lineAfterLabel(path, kErrorRate, line)) {
        // Leading decimal number, single precision; no number gives 0, and so
        // do nan, inf and a number beyond the single-precision range.
        const float rate = std::strtof(line.c_str(), nullptr);
        store.settings.errorRate = std::isfinite(rate) ? rate : 0;
    }
    std::fprintf(store.err, "Susected genotyping error rate:\t%0.3f\n", store.settings.errorRate);
}

// Worker threads: the first value of the section, a whole number of at least
// 1; without the label the count set before (every core) stays.
void readThreads(Store& store, const std::string& path) {
    std::vector<std::string> values;
    if (!sectionValues(path, kThreads, values) || values.empty()) return;
    const std::string& text = values[0];
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' || errno != 0 || n < 1 ||
        n > kMaxThreads)
        fatal("ERROR: '::threads' must be a whole number from 1 to %d, not \"%s\".\n", kMaxThreads, text.c_str());
    store.settings.threads = static_cast<int>(n);
}

// The gene table: the first value of its section; absent or empty, none.
void readGeneTableLabel(Store& store, const std::string& path) {
    std::vector<std::string> values;
    store.settings.geneTablePath.clear();
    if (pathValues(path, kGeneTable, values) && !values.empty()) store.settings.geneTablePath = values[0];
}

// A whole number of at least `least` (the first value of a section); else the
// run ends naming the setting and the value.
long wholeValue(const std::string& value, long least, const char* setting) {
    const char* text = value.c_str();
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || n < least)
        fatal("ERROR: %s '%s' is not a whole number of at least %ld.\n", setting, text, least);
    return n;
}

// A length in kb, a finite number of at least 0 (the first value of a
// section; -0 is 0); else the run ends naming the setting and the value.
double kbValue(const std::string& value, const char* setting) {
    const char* text = value.c_str();
    char* end = nullptr;
    const double kb = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(kb) || !(kb >= 0))
        fatal("ERROR: %s '%s' is not a number of at least 0.\n", setting, text);
    return kb == 0 ? 0.0 : kb;
}

// The minimum size of an RHS and the length in kb that passes the cutoff:
// three optional labels, each the first value of its section.  Absent or
// empty: no limit, and no pass by kb.
void readMinimumSize(Store& store, const std::string& path) {
    std::vector<std::string> values;
    store.settings.minSnpsPerRhs = 0;
    store.settings.minKbPerRhs = 0;
    store.settings.passKbPerRhs = 0;
    if (sectionValues(path, kMinSnps, values) && !values.empty())
        store.settings.minSnpsPerRhs = wholeValue(values[0], 1, "Minimum SNPs per RHS");
    if (sectionValues(path, kMinKb, values) && !values.empty())
        store.settings.minKbPerRhs = kbValue(values[0], "Minimum kb per RHS");
    if (sectionValues(path, kPassKb, values) && !values.empty())
        store.settings.passKbPerRhs = kbValue(values[0], "RHS length in kb that passes the cutoff");
}

// The heterozygous calls an RHS may hold: two optional labels, each the first
// value of its section.  Absent or empty: none, and the usual margin.
void readHetCalls(Store& store, const std::string& path) {
    std::vector<std::string> values;
    store.settings.hetCallsPerRhs = 0;
    store.settings.hetCallMargin = kDefaultHetCallMargin;
    if (sectionValues(path, kHetCalls, values) && !values.empty())
        store.settings.hetCallsPerRhs =
            wholeValue(values[0], 0, "Heterozygous calls per RHS");
    if (sectionValues(path, kHetMargin, values) && !values.empty())
        store.settings.hetCallMargin =
            wholeValue(values[0], 1, "Heterozygous call margin");
}

// Whether runs cross large gaps: an optional label, the first value of its
// section YES or NO (in any case).  Absent or empty: no, as before.
void readCrossGaps(Store& store, const std::string& path) {
    std::vector<std::string> values;
    store.settings.rhsCrossLargeGaps = false;
    if (!sectionValues(path, kCrossGaps, values) || values.empty()) return;
    const auto answer = yesOrNo(values[0]);
    if (!answer) fatal("ERROR: RHSs cross large gaps '%s' is neither YES nor NO.\n", values[0].c_str());
    store.settings.rhsCrossLargeGaps = *answer;
}

// The first value of a label's section that names a file; empty when absent.
std::string pathValue(const std::string& path, const Label& label) {
    std::vector<std::string> values;
    if (!pathValues(path, label, values) || values.empty()) return {};
    return values[0];
}

// The genotype input labels: the command line's input (already in the
// settings) stands in for the file's, and its map and lists for the file's.
void readGenotypeInputLabels(Store& store, const std::string& path) {
    GenotypeInput& input = store.settings.genotypeInput;
    if (!input.given()) {
        const struct {
            const Label& label;
            GenotypeInput::Format format;
        } kinds[] = {{kVcfFile, GenotypeInput::Format::vcf},
                     {kPlinkBinary, GenotypeInput::Format::bedFileset},
                     {kPlinkText, GenotypeInput::Format::pedFileset}};
        for (const auto& kind : kinds) {
            std::string named = pathValue(path, kind.label);
            if (named.empty()) continue;
            if (input.given())
                fatal("ERROR: Analysis file %s names two genotype inputs: give one of '::vcf file', '::plink binary "
                      "fileset' and '::plink text fileset'.\n",
                      path.c_str());
            input.format = kind.format;
            input.path = std::move(named);
        }
    }
    if (input.map.empty()) input.map = pathValue(path, kGeneticMap);
    if (input.patients.empty()) input.patients = pathValue(path, kPatientList);
    if (input.controls.empty()) input.controls = pathValue(path, kControlList);
}

}  // namespace

std::string importedSettingsText(double errorRate) {
    using D = ImportedDefaults;
    return formatText(
        "::use large gap\nYES\n::suspected genotyping error rate\n%g\n"
        "::minimum SNPs per RHS\n%ld\n::minimum kb per RHS\n%g\n::heterozygous calls per RHS\n%ld\n"
        "::heterozygous call margin\n%ld\n::RHS length in kb that passes the cutoff\n%g\n"
        "::RHSs cross large gaps\n%s\n",
        errorRate, D::minSnps, D::minKb, D::hetCalls, D::hetMargin, D::passKb, D::crossGaps ? "YES" : "NO");
}

void useImportedDefaults(Store& store, const InputOptions& options) {
    using D = ImportedDefaults;
    if (!options.outputDir)
        fatal("ERROR: Without an analysis file, give the output folder with --output-dir DIR.\n");
    readOutputDirectory(store, "", options.outputDir);
    AnalysisSettings& settings = store.settings;
    settings.largeGap = 300000;
    // As the analysis file's rate is read: single precision.
    settings.errorRate = options.errorRate ? static_cast<float>(D::errorRate) : 0;
    if (options.errorRate) std::fprintf(store.err, "Susected genotyping error rate:\t%0.3f\n", settings.errorRate);
    settings.geneTablePath.clear();
    settings.minSnpsPerRhs = D::minSnps;
    settings.minKbPerRhs = D::minKb;
    settings.passKbPerRhs = D::passKb;
    settings.hetCallsPerRhs = D::hetCalls;
    settings.hetCallMargin = D::hetMargin;
    settings.rhsCrossLargeGaps = D::crossGaps;
}

std::optional<bool> yesOrNo(std::string_view text) {
    auto same = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    if (same("YES")) return true;
    if (same("NO")) return false;
    return std::nullopt;
}

void setCrossGaps(Store& store, std::optional<bool> crossGaps) {
    if (crossGaps) store.settings.rhsCrossLargeGaps = *crossGaps;
    if (store.settings.rhsCrossLargeGaps)
        std::fprintf(store.err, "RHSs cross large gaps:\tYES, their kb counted without the gaps\n");
}

void setHetCalls(Store& store, std::optional<long> hetCalls, std::optional<long> hetMargin) {
    if (hetCalls) store.settings.hetCallsPerRhs = *hetCalls;
    if (hetMargin) store.settings.hetCallMargin = *hetMargin;
    if (store.settings.hetCallsPerRhs > 0)
        std::fprintf(store.err, "Heterozygous calls per RHS:\t%ld, each with %ld SNPs on both sides\n",
                     store.settings.hetCallsPerRhs, store.settings.hetCallMargin);
}

void setMinimumSize(Store& store, std::optional<long> minSnps, std::optional<double> minKb,
                    std::optional<double> passKb) {
    if (minSnps) store.settings.minSnpsPerRhs = *minSnps;
    if (minKb) store.settings.minKbPerRhs = *minKb;
    if (passKb) store.settings.passKbPerRhs = *passKb;
    if (store.settings.minSnpsPerRhs > 0)
        std::fprintf(store.err, "Minimum SNPs per RHS:\t%ld\n", store.settings.minSnpsPerRhs);
    if (store.settings.minKbPerRhs > 0) std::fprintf(store.err, "Minimum kb per RHS:\t%g\n", store.settings.minKbPerRhs);
    if (store.settings.passKbPerRhs > 0)
        std::fprintf(store.err, "RHS length in kb that passes the cutoff:\t%g\n", store.settings.passKbPerRhs);
}

// The genotype input's own names of the chromosomes: an optional label, one line "LABEL NAME"
// a chromosome, LABEL as the annotation names it (a number, or X).
void readChromosomeNames(Store& store, const std::string& path) {
    std::vector<std::string>& names = store.settings.chromosomeNames;
    if (!sectionValues(path, kChromosomeNames, names)) return;
    for (const std::string& line : names) {
        const size_t blank = line.find_first_of(" \t");
        const size_t name = blank == std::string::npos ? blank : line.find_first_not_of(" \t", blank);
        bool labelOk = blank > 0 && blank != std::string::npos;
        for (size_t i = 0; labelOk && i < blank; ++i) labelOk = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (blank == 1 && (line[0] == 'X' || line[0] == 'x')) labelOk = true;
        if (!labelOk || name == std::string::npos || line.find_first_of(" \t", name) != std::string::npos)
            fatal("ERROR: Malformed line '%s' under '::chromosome names': expected a chromosome of the annotation "
                  "(its number or X) and the input's name of it.\n",
                  line.c_str());
    }
}

void readAnalysisFile(Store& store, const std::string& path, const InputOptions& options) {
    if (!canOpenForReading(path)) fatal("ERROR: Analysis file is not found.\n");
    readGenotypeInputLabels(store, path);
    const bool straightIn = store.settings.genotypeInput.given();
    if (!straightIn) readAnnotationLabel(store, path);
    if (options.areas) {
        readAreaLabels(store, path, straightIn);
    } else {
        store.settings.excludedAreaPath.clear();
        store.settings.targetAreaPath.clear();
    }
    if (!straightIn) readPatientPool(store, path);
    if (options.controls && !straightIn) {
        readControlPool(store, path);
    } else {
        store.settings.genotypeFiles[kControls].clear();
        store.settings.poolSize[kControls] = 0;
    }
    if (!straightIn) checkSubjectsOnce(store, path);
    readOutputDirectory(store, path, options.outputDir);
    readLargeGap(store, path);
    if (options.errorRate) readErrorRate(store, path);
    if (options.geneTable) readGeneTableLabel(store, path);
    readMinimumSize(store, path);
    readHetCalls(store, path);
    readCrossGaps(store, path);
    readThreads(store, path);
    readChromosomeNames(store, path);
}

}  // namespace trevasc
