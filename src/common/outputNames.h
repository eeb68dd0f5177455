// Every name a run gives a file in its output folder, in one place: the
// results, figures and texts of trevasc and pellun, their temporary and part
// files, the run record and its journal.  Each function gives the bare name;
// outputPath joins it to the folder.  A later run removes only files whose
// names begin with one of kOutputNamePrefixes.
#pragma once

#include <string>

namespace trevasc::outputNames {

// DIR/NAME.
std::string outputPath(const std::string& dir, const std::string& name);

// The genotype summary of a pool.
std::string genotypeSummary(const std::string& pool);
// The fold-overlap summary of a pool, and its piece of one chromosome
// (chromosome numbers from 1).
std::string foldOverlapSummary(const std::string& pool);
std::string foldOverlapSummaryPart(const std::string& pool, int chromosome);
// The file of a fold level (`level` true) or of a subject (false), number
// from 1, as a figure ("ps") or a text ("txt"), and its part of one chromosome.
std::string segmentFile(long number, bool level, const std::string& pool, const char* extension);
std::string segmentFilePart(long number, bool level, const std::string& pool, long chromosome, const char* extension);
// The genome figure and text of the sharing within a pool.
std::string sharingFile(const std::string& pool, const char* extension);
// The patients-against-controls figure and text.
std::string comparisonFile(const char* extension);
// The gene-location probability figure of one subject (number from 1).
std::string subjectGeneLocation(int subject);
// The files of an interactive selection of `count` patients; `suffixes` is
// "_st001_st003"... of the chosen patients.
std::string selectionFile(unsigned count, const std::string& suffixes, const char* extension);
std::string selectionGeneLocation(unsigned count, const std::string& suffixes);
// A part of a combined figure or text: its name and the chromosome.
std::string chromosomePart(const std::string& combined, int chromosome);
// The temporary RHS file of chromosome index c (from 0) of trevasc or, with
// the sweep's stem, of pellun.
inline constexpr const char* kTempStem = "tempFile";
inline constexpr const char* kSweepTempStem = "tempFileRepeat";
std::string tempRhsFile(const char* stem, long chromosomeIndex);

inline constexpr const char* kGraphOfErrors = "GraphOfErrors.ps";
inline constexpr const char* kCutoffSweepTable = "cutoff_sweep.tsv";
inline constexpr const char* kCutoffSweepPage = "cutoff_sweep.html";
inline constexpr const char* kReport = "report.html";
inline constexpr const char* kRecord = "trevasc_run.json";
inline constexpr const char* kJournal = "trevasc_run.journal";
// The logs of the two programs: the whole console text and the summary.
inline constexpr const char* kTrevascLog = "trevasc.log";
inline constexpr const char* kPellunLog = "pellun.log";
// The candidate regions and loci ("tsv" or "bed") and a pool's runs.
std::string candidateRegions(const char* extension);
std::string candidateLoci(const char* extension);
std::string runsTable(const std::string& pool, const char* extension);
// The plain BED beside a browser track ("candidate_regions.bed" gives
// "candidate_regions.plain.bed").
std::string plainBed(const std::string& track);
inline constexpr const char* kCandidateVariants = "candidate_variants.tsv";

// True for the names of a run's temporary files: the RHS files, the
// chromosome parts and the part files renamed into place at the end.
bool isTemporaryName(const std::string& name);

// True for the bulk classic files that `--outputs readable` leaves out: the
// genotype, fold-overlap and segment texts, the figures and the selection
// files (names beginning "QZ_" or "Probability_GeneIsInRegionFor", and the
// graph of errors).  Part files of them too; never a temporary RHS file.
bool isBulkClassicName(const std::string& name);

// The beginnings of every name above (and of the write probe of earlier
// versions, "____temp____").
inline constexpr const char* kOutputNamePrefixes[] = {
    "QZ_",           "Probability_GeneIsInRegionFor", "GraphOfErrors.ps", "cutoff_sweep.", "candidate_regions.",
    "candidate_loci.", "candidate_variants.", "runs_", "report.html", "tempFile", "trevasc_run.", "____temp____",
    "trevasc.log", "pellun.log"};

}  // namespace trevasc::outputNames
