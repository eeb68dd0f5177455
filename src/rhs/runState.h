// Run-wide state of an analysis: the cutoff, the per-subject selection, the
// temporary RHS files, the fold-overlap maxima and the chromosome working
// arrays of the pool under analysis.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "input/store.h"
#include "rhs/chromosomeWork.h"

namespace trevasc {

// One entry of the genome-figure legend.
struct Legend {
    double cbGrayLevel = 0;
    double cbValue = 0;
};

struct Run {
    double threshold = 0;                  // RHS cutoff in cM
    std::vector<double> fCons[2];          // covered fraction per pool and subject
    std::vector<FILE*> tempFile;           // open temporary RHS file per chromosome index
    std::vector<uint32_t> maxOverlapChr;   // highest fold overlap per chromosome index
    uint32_t maxOverlap = 0;               // highest fold overlap of the run so far
    std::vector<uint8_t> foldOverlapFileFlagTXT;  // per fold level: text report started
    std::vector<uint8_t> targetSt[2];      // per pool and subject: 1 = takes part
    Legend cb[5];                          // genome-figure legend
    ChrWork work;                          // per-chromosome arrays of the pool under analysis

    // Stem of the temporary RHS files inside the output directory, followed
    // by the chromosome index: the cutoff program uses its own stem.
    const char* tempFileStem = "tempFile";
};

}  // namespace trevasc
