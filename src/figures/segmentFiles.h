// The fold-level files and the subject files of a pool: the segments of
// every level found in one sweep of the fold overlap, each subject's segments
// from its RHSs, and every file formatted on threads and written in a fixed
// order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "common/outputFolder.h"
#include "common/parallel.h"
#include "figures/poolFileNames.h"
#include "input/regionTables.h"
#include "input/snpTable.h"
#include "input/subjectRhs.h"

namespace trevasc {

// A segment: table indices of its first and last SNP.
struct Segment {
    int32_t first = 0;
    int32_t last = 0;
    bool operator==(const Segment&) const = default;
};

// Where segments are looked for: every analysed chromosome that has SNPs,
// with the included regions that lie wholly on it (in table order, empty ones
// left out), and the SNPs followed by a large gap (the next SNP largeGap bp
// or more away).
struct SegmentLayout {
    struct Chromosome {
        int index = 0;              // chromosome index
        int32_t first = 0;          // its first SNP
        int32_t end = 0;            // one past its last SNP
        bool ordered = true;        // its regions come in SNP order without overlap
        std::vector<Region> regions;
    };
    std::vector<Chromosome> chromosomes;  // in chromosome order
    std::vector<int32_t> gapAfter;        // ascending: SNPs whose distance to the next one is a large gap
    int32_t largeGap = 0;                 // the distance gapAfter was found with
};
SegmentLayout segmentLayout(const SnpTable& snps, const RegionTables& regions, int32_t largeGap);

// The segments of every fold level 2 .. n of a pool: levels[m] holds the
// stretches of SNPs whose fold overlap (`overlap`, indexed like snps.records)
// is at least m,
// ended by a large gap and by the end of a region, in the order of the level
// files (chromosome by chromosome, each chromosome's regions in table order).
// The same segments as marking level m with markSegments and reading them
// back chromosome by chromosome.
void findLevelSegments(const SnpTable& snps, const SegmentLayout& layout, std::span<const uint64_t> overlap, int n,
                       std::vector<std::vector<Segment>>& levels);

// The segments of one subject: the SNPs of the included regions that its RHSs
// cover, ended by a large gap and by the end of a region, in file order.
// `rhs` holds the subject's RHSs (first and last SNP) in any order, overlaps
// allowed.  The same segments as marking the subject's coverage with
// markSegments and reading them back chromosome by chromosome.
void findSubjectSegments(const SnpTable& snps, const SegmentLayout& layout, std::vector<Segment>& rhs,
                         std::vector<Segment>& out);

// Writes the level files QZ_NNN_FoldOverlaps_<pool>.txt (levels n down to 2,
// each segment end with the subjects whose RHS covers it), their figures
// .ps, then the subject files QZ_NNN_RHSdata_<pool>.txt (subjects 1 to n)
// and their figures, from the pool's fold overlap (`overlap`) and its RHSs (poolRhs, the
// RHSs of the pool's own run), formatted on the threads of `workers`.  Every
// file is created through the folder and announced on the console stream
// ("Writing <name>").  A file without a segment is not created.  Part files
// of these names left by an earlier, interrupted run are removed.  When a
// file cannot be created the run ends with "ERROR: Can't output <name>", and
// the chromosome parts of that file and of every file after it are left in
// the output folder (QZ_NNN_..._chrNNN.txt and .ps), so that no result is
// lost.
void writeSegmentFiles(OutputFolder& folder, WorkerPool& workers, FILE* console, const SnpTable& snps,
                       const RegionTables& regions, int32_t largeGap, const PoolFileNames& names,
                       std::span<const SubjectRhs> poolRhs, std::span<const uint64_t> overlap, int n);

}  // namespace trevasc
