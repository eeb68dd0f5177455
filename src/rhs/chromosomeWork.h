// The working arrays of one chromosome: its positions, and the unpacked
// genotypes and RHS coverage of the pool under analysis.
#pragma once

#include <cstdint>
#include <vector>

#include "common/parallel.h"
#include "input/removedCalls.h"
#include "input/runInput.h"

namespace trevasc {

// Positions of one chromosome as the RHS detection reads them, kept in two
// contiguous arrays so that the per-subject scans do not walk the SNP records.
struct ChrGeometry {
    int c = -1;                        // chromosome index the arrays belong to
    long first = 0;                    // table index of the chromosome's first SNP
    long count = 0;                    // SNPs of the chromosome
    int32_t gapLimit = 0;              // the large-gap distance they were built with
    bool crossGaps = false;            // built for runs that go on across large gaps
    std::vector<double> genMap;        // genetic position of every SNP, cM
    // Only when RHSs are measured in bp: the position of every SNP, and the
    // bp from the chromosome's first SNP counting only the steps between
    // neighbouring SNPs shorter than the large gap (a run's length in bp is
    // the difference at its two ends).
    std::vector<int32_t> pos;
    std::vector<int64_t> coveredBp;
    // 1 when the gap to the next SNP is at least largeGap and cuts every run
    // (never when runs cross large gaps; 0 at the last SNP).
    std::vector<uint8_t> gapAfter;
    std::vector<uint8_t> boundary;     // 3 where the chromosome cuts every run (gapAfter, or last), else 0

    // True when the arrays hold chromosome chr as the input's SNP table and
    // settings give it.
    bool matches(const RunInput& input, int chr) const {
        return c == chr && first == input.snps.chrFirst(chr) &&
               count == input.snps.chrEnd(chr) - input.snps.chrFirst(chr) && gapLimit == input.settings.largeGap &&
               crossGaps == input.settings.rhsCrossLargeGaps &&
               static_cast<long>(genMap.size()) == count && static_cast<long>(boundary.size()) == count &&
               (input.settings.rhsUsesPositions() ? static_cast<long>(pos.size()) == count &&
                                                            static_cast<long>(coveredBp.size()) == count
                                                      : pos.empty());
    }
};

// Fills the geometry of chromosome c from the SNP table, in stretches on `workers`.
void prepareGeometry(const RunInput& input, WorkerPool& workers, int c, ChrGeometry& geometry);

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

// Fills the working arrays for chromosome c of a pool of n subjects (n + 1
// entries per SNP): the pool's genotypes unpacked, the spare column and the
// coverage marks zeroed.  The arrays of an earlier chromosome are reused, so
// a run over the chromosomes loads each in turn and releases once at the end.
// The coverage marks are only created when `withCoverage` is set.  The
// unpacking is shared out on `workers`.
// `removed`: the calls a screening took out, read as no-calls (none when null).
void loadChromosome(const RunInput& input, WorkerPool& workers, ChrWork& work, int pool, int n, int c,
                    bool withCoverage, const RemovedCalls* removed = nullptr);
// Releases the working arrays.
void releaseChromosome(ChrWork& work);

}  // namespace trevasc
