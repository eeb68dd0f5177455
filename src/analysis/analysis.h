// Phases of the analysis run.
#pragma once

#include <cstdio>
#include <string>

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
// Patient-pool versus control-pool significance figure and text.
void significance(Store& store, Run& run, const std::string& figurePath, const std::string& textPath);
// One interactive selection of patients; returns 1 to be called again, 0 to stop.
int customCombinationHF(Store& store, Run& run, FILE* in);

// Reads one raw line from the console, line end included when present.
// Returns false at the end of input when nothing was read.
bool readConsoleLine(FILE* in, std::string& line);

}  // namespace trevasc
