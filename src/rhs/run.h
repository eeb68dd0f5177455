// Run-wide state of an analysis: the cutoff, the per-subject selection, the
// temporary RHS files, the fold-overlap maxima and the per-chromosome working
// arrays of the pool under analysis.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/store.h"

namespace trevasc {

// One entry of the genome-figure legend.
struct Legend {
    double cbGrayLevel = 0;
    double cbValue = 0;
};

// Positions of one chromosome as the RHS detection reads them, kept in two
// contiguous arrays so that the per-subject scans do not walk the SNP records.
struct ChrGeometry {
    int c = -1;                        // chromosome index the arrays belong to
    long first = 0;                    // table index of the chromosome's first SNP
    long count = 0;                    // SNPs of the chromosome
    int32_t largeGap = 0;              // the large-gap distance they were built with
    std::vector<double> genMap;        // genetic position of every SNP, cM
    std::vector<uint8_t> gapAfter;     // 1 when the gap to the next SNP is at least largeGap (0 at the last)
    std::vector<uint8_t> boundary;     // 3 where the chromosome cuts every run (large gap after, or last), else 0

    bool matches(const Store& store, int chr) const {
        return c == chr && first == store.chrFirst(chr) &&
               count == store.chrEnd(chr) - store.chrFirst(chr) && largeGap == store.largeGap &&
               static_cast<long>(genMap.size()) == count && static_cast<long>(boundary.size()) == count;
    }
};

// Fills the geometry of chromosome c from the SNP table.
void prepareGeometry(const Store& store, int c, ChrGeometry& geometry);

// Per-chromosome working arrays of the pool being analysed: the unpacked
// genotype codes and the RHS coverage marks, one entry per subject of the pool
// plus one spare, for every SNP of one chromosome.  Stored subject-major so
// that one subject's column along the chromosome is contiguous.
struct ChrWork {
    int c = -1;          // chromosome index the arrays belong to
    long first = 0;      // table index of the chromosome's first SNP
    long count = 0;      // SNPs of the chromosome
    int subjects = 0;    // pool size + 1
    std::vector<uint8_t> gTypeBytes;  // [s * count + (snp - first)]
    std::vector<uint16_t> inRHS;      // [s * count + (snp - first)]
    ChrGeometry geometry;             // positions of the chromosome (filled by loadChromosome)

    uint8_t* genotypes(int s) { return gTypeBytes.data() + static_cast<size_t>(s) * count; }
    const uint8_t* genotypes(int s) const { return gTypeBytes.data() + static_cast<size_t>(s) * count; }
    uint16_t* coverage(int s) { return inRHS.data() + static_cast<size_t>(s) * count; }
    const uint16_t* coverage(int s) const { return inRHS.data() + static_cast<size_t>(s) * count; }
    uint8_t gTypeAt(long snp, int s) const { return genotypes(s)[snp - first]; }
    uint16_t inRHSAt(long snp, int s) const { return coverage(s)[snp - first]; }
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

// Name of the temporary RHS file of chromosome index c.
std::string tempFileName(const Store& store, const Run& run, int c);

// Creates the working arrays of chromosome c for a pool of n subjects
// (n + 1 entries per SNP, zeroed) and unpacks the pool's genotypes into them.
// The coverage marks are only created when `withCoverage` is set.
void loadChromosome(const Store& store, Run& run, int pool, int n, int c, bool withCoverage);
// Releases the working arrays.
void releaseChromosome(Run& run);

}  // namespace trevasc
