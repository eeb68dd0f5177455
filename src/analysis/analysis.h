// Phases of the analysis run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "input/store.h"
#include "rhs/run.h"

namespace trevasc {

// Writes "%s/QZ_HomozygosityMapping_Summary_%s.txt" of a non-empty pool.
void writeGenotypeSummary(const Store& store, int pool);
// Local expected heterozygosity (`aveHetero`) of every analysed SNP.
void computeAveHetero(Store& store);
// Genotyping-error screening of subject s of a pool.
void screenSubject(Store& store, int pool, int s);
// Fold-overlap analysis of one pool.
void foldOverlapAnalysis(Store& store, Run& run, int pool);
// Gene-location probability figure of one patient (mode 0).
void pGeneIsInRegion(Store& store, Run& run, const std::string& path, int mode, int subject);
// Gene-location probability figure of a set of patients (indexes in ascending
// order): each point is the product of the patients' terms.  `tableLabel`
// heads the table printed on standard error.
void geneLocationFigure(Store& store, const Run& run, const std::string& path, const std::string& tableLabel,
                        const std::vector<int>& patients);
// Probability that the gene lies in the RHS overlap of the patients, at gene
// frequency q, with pMissed the chance that the stretch around the gene is
// shorter than the cutoff.
double geneLocationProbability(const Run& run, const std::vector<int>& patients, double pMissed, double q);
// Chance that the homozygous stretch around the gene is shorter than the
// cutoff t, for rate lambda per cM (6 or 10 meioses: 0.06, 0.1).
double shortStretchProbability(double t, double lambda);
// Patient-pool versus control-pool significance figure and text.
void significance(Store& store, Run& run, const std::string& figurePath, const std::string& textPath);
// One interactive selection of patients; returns 1 to be called again, 0 to stop.
int customCombinationHF(Store& store, Run& run, FILE* in);

// What one answer at the patient-selection prompt asks for.
struct Selection {
    enum Kind {
        end,         // empty line or end of input: the dialogue ends
        lone0,       // the line starts with a lone 0: the dialogue ends
        noDigit,     // no digit on the line
        outOfRange,  // a number below 1 or above the pool size
        chosen,      // patients chosen
    };
    Kind kind = end;
    std::string number;         // the number out of range, as printed
    std::vector<int> patients;  // chosen patient indexes, ascending, each once
};
// Reads one answer (the whole line as read, line end included or not);
// `atEnd` tells that the input ended before anything was read.  Any character
// other than a digit separates numbers.
Selection parseSelection(const std::string& line, bool atEnd, int poolSize);

// Longest file name component that the selection files may have.
constexpr size_t kMaxFileNameLength = 255;
// Longest whole path.
constexpr size_t kMaxPathLength = 4095;

// Reads one raw line from the console, line end included when present.
// Returns false at the end of input when nothing was read.
bool readConsoleLine(FILE* in, std::string& line);

}  // namespace trevasc
