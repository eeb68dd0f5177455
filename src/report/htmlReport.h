// The HTML report of an analysis run: one self-contained page (inline CSS,
// script and SVG, nothing fetched) with the settings and inputs, a
// genome-wide picture of the sharing, the candidate regions, the runs of
// every subject and the run's warnings.  It is written from the plain
// structs below, which the analysis fills from its results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/parallel.h"

namespace trevasc::report {

// One piece of a step track: `value` holds from startBp to endBp (both
// included).  Pieces are in position order and do not overlap; positions
// not covered by any piece have the value 0.
struct Step {
    int64_t startBp = 0;
    int64_t endBp = 0;
    double value = 0;
};

// One analysed chromosome of the genome-wide picture.
struct ChromosomeView {
    std::string name;      // "1" .. "22", "X", or the input's own name ("chr7")
    int64_t lengthBp = 0;  // drawn length (the position of its last SNP)
    std::vector<Step> patients;     // number of patients sharing an RHS
    std::vector<Step> controls;     // number of controls sharing an RHS
    std::vector<Step> minusLog10P;  // patients against controls (with controls only)
};

// A run of drawing columns [first, last] with one value.
struct ColumnRun {
    int64_t first = 0;
    int64_t last = 0;
    double value = 0;
};

// The homozygous calls of the subjects drawn in a locus picture, reduced
// to kZoomColumns columns over the window [fromBp, toBp]: inside each RHS of
// a subject, the columns where it is homozygous for the other allele than
// the one most of the critical interval's patients are homozygous for at
// that SNP (each call holds from halfway to the SNP before to halfway to the
// one after; a column that a call for the patients' allele touches too
// still counts).  Column k covers fromBp + k * span / kZoomColumns onwards.
inline constexpr int kZoomColumns = 938;
struct SubjectAlleles {
    size_t subject = 0;              // index in ReportData::subjects
    std::vector<ColumnRun> columns;  // in order, value 1
};
struct ZoomAlleles {
    bool computed = false;  // the calls were read (false: the picture draws bars only)
    int64_t fromBp = 0;
    int64_t toBp = 0;
    std::vector<SubjectAlleles> subjects;  // those with such columns, in subject order
};

// One row of the candidate-region table; `chromosome` indexes
// ReportData::chromosomes.
struct RegionView {
    int rank = 0;
    int chromosome = 0;
    int64_t startBp = 0;
    int64_t endBp = 0;
    double startCm = 0;
    double endCm = 0;
    long snps = 0;
    std::string firstRs;
    std::string lastRs;
    std::vector<std::string> patients;  // sample names of the patients sharing
    std::vector<std::string> controls;  // sample names of the controls sharing
    double minusLog10P = 0;             // shown with controls only
    std::vector<std::string> genes;
    std::vector<std::string> flags;
    int locus = 0;                      // the rank of its locus (0: none known)
    double minusLog10PExact = 0;        // the exact test, shown with controls only
    // Its patients' haplotype groups (names, largest first; empty when not
    // known) and the SNPs where two groups are opposite homozygotes.
    std::vector<std::vector<std::string>> haplotypeGroups;
    long discordantSnps = 0;
    std::vector<std::string> sameHaplotypeControls;   // controls homozygous for the largest group's haplotype
    std::vector<std::string> otherHaplotypeControls;  // controls homozygous for another one
};

// A peak of sharing: touching regions of one chromosome grown from its best
// region (the critical interval).  `regions` and `criticalRegion` index
// ReportData::regions; `chromosome` indexes ReportData::chromosomes.
struct LocusView {
    int rank = 0;
    int chromosome = 0;
    int64_t startBp = 0;  // its extent: the first SNP of its first region
    int64_t endBp = 0;    // to the last of its last
    size_t criticalRegion = 0;
    std::vector<size_t> regions;        // by position
    std::vector<std::string> patients;  // sharing any of its regions
    std::vector<std::string> genes;     // overlapping its extent
    std::vector<std::string> flags;
    // The alleles of its picture, against its critical interval's patients
    // (empty: bars only).
    ZoomAlleles alleles;
};

// A stretch from startBp to endBp with half their distance on each side (at
// least 250 kb), within the chromosome's drawn length.
struct ZoomWindow {
    int64_t from = 0;
    int64_t to = 1;
};
ZoomWindow zoomWindow(int64_t chromosomeLengthBp, int64_t startBp, int64_t endBp);
// The stretch a locus picture shows: the zoomWindow of the locus's extent,
// or of its critical interval when the extent is more than four times as
// long as the critical interval and longer than 2 Mb (a locus of many
// regions, where the whole extent would shrink the critical interval to a
// sliver).
ZoomWindow locusWindow(int64_t chromosomeLengthBp, const LocusView& locus, const RegionView& critical);

// One RHS of a subject; `chromosome` indexes ReportData::chromosomes.
struct RunView {
    int chromosome = 0;
    int64_t startBp = 0;
    int64_t endBp = 0;
    double lengthCm = 0;
    long snps = 0;
};

// A subject with its RHSs, sorted by chromosome and start.
struct SubjectView {
    std::string name;
    bool control = false;
    bool hasCalls = true;  // false: the genotypes held no call at all
    std::vector<RunView> runs;
};

struct InputFile {
    std::string role;  // e.g. "annotation", "patient genotypes"
    std::string path;
    long long bytes = -1;  // size, or -1 when unknown
};

// One patient selection of a run without controls (chosen at the prompt or
// with --select) and the loci all its patients share.
struct SelectionView {
    std::vector<std::string> patients;  // the chosen patients, in pool order
    std::vector<LocusView> loci;        // ranked; their regions index `regions`
    std::vector<RegionView> regions;    // every region all of them share
};

struct CandidateVariants;  // report/candidateVariants.h
struct SubjectCheck;       // report/subjectCheck.h

struct ReportData {
    std::string program = "trevasc";
    std::string version;
    std::string date;                      // of the run, UTC, ISO 8601 (empty: not shown)
    std::vector<std::string> commandLine;  // program name first (empty: not shown)
    std::string genomeBuild;               // the genes' genome build (empty: none given)
    std::vector<std::pair<std::string, std::string>> settings;  // label, value
    std::vector<InputFile> inputs;
    bool hasControls = false;
    int patientCount = 0;
    int controlCount = 0;
    std::vector<ChromosomeView> chromosomes;
    std::vector<RegionView> regions;  // in rank order
    std::vector<LocusView> loci;      // in rank order; each of `regions` belongs to one
    std::vector<SelectionView> selections;
    std::vector<SubjectView> subjects;  // patients first, then controls
    std::vector<std::string> warnings;
    const CandidateVariants* variants = nullptr;  // with a variants file: shown after the loci
    const SubjectCheck* subjectCheck = nullptr;   // the check of every subject, when the run made one
};

// Loci after this many (in rank order) get no picture of their own, so a
// long table stays small; the table itself lists every locus.
constexpr size_t kLocusPictures = 100;
// Loci marked on the genome-wide picture.
constexpr size_t kMarkedLoci = 10;

// `text` with &, <, >, " and ' written as character references, and control
// characters other than tab and line ends as U+FFFD, so it is safe in element
// content and in quoted attribute values.
std::string escapeHtml(std::string_view text);
void appendEscaped(std::string& out, std::string_view text);

// Horizontal scale of the pictures: base pairs to drawing units.
struct MbScale {
    double left = 0;        // drawing unit of position 0
    double unitsPerBp = 0;  // drawing units per base pair
    // A scale that puts lengthBp (> 0) at width units right of left.
    static MbScale fit(double left, double width, int64_t lengthBp);
    double x(int64_t bp) const { return left + static_cast<double>(bp) * unitsPerBp; }
};

// Spacing of axis ticks: 1, 2 or 5 times a power of ten, the smallest that
// puts at most maxTicks intervals on span (> 0).
double niceStep(double span, int maxTicks);
// Decimals that tell apart ticks `step` apart.
int stepDecimals(double step);

// A step track reduced to columns of columnBp base pairs each: column k
// covers positions k * columnBp .. (k + 1) * columnBp - 1 and takes the
// largest value of the pieces that touch it, so a short piece with a high
// value stays visible.  Neighbouring columns of equal value are joined; pieces
// of value 0 (or not a number) leave their columns empty.  The result lists
// runs of columns [first, last] with their value, in order.
std::vector<ColumnRun> toColumns(const std::vector<Step>& steps, int64_t columnBp);

// The whole page; the rows of the region table are formatted on the threads
// of `workers` (on the caller alone without).
std::string renderReport(const ReportData& data, WorkerPool* workers = nullptr);

}  // namespace trevasc::report
