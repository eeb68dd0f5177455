// The summary a trevasc run prints on standard output when it has finished:
// a few lines for a person (what was read, the pools and their runs, the top
// loci, the warnings, where the report and the log are).
//
// Every line is "key: value" (the keys: trevasc, annotation, patients,
// controls, cutoff, loci, locus N, warnings, warning, report, log); the value
// of a locus is its fields, each "name value", in a fixed order and separated
// by "; ".  The tables and the run record hold the same facts
// for programs.
#pragma once

#include <string>
#include <vector>

#include "report/runResults.h"

namespace trevasc::report {

// What the summary says besides the results.
struct RunSummaryFacts {
    std::string analysisFile;       // as given on the command line
    std::string annotationFile;
    long annotatedSnps = 0;         // valid records of the annotation
    long analysedSnps = 0;          // of them on the analysed chromosomes (X left out)
    int analysedChromosomes = 0;    // analysed chromosomes that hold SNPs
    double cutoff = 0;              // cM
    std::string outputDir;          // as the settings give it
    const std::vector<std::string>* warnings = nullptr;  // the run's warnings, each a line
};

// The loci listed (the best ranked), and the warnings shown, at most.
constexpr size_t kSummaryLoci = 5;
constexpr size_t kSummaryWarnings = 5;

// The summary text, every line ending in a line end.
std::string runSummaryText(const RunSummaryFacts& facts, const RunResults& results);

// A stretch of table indexes as "chrC:FIRST-LAST" (base pairs).
std::string stretchText(const SnpColumns& snps, int32_t first, int32_t last);

// A warning of the run on one line: without "WARNING: " and the line ends.
std::string warningLine(const std::string& warning);

}  // namespace trevasc::report
