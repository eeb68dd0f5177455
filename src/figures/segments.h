// The start/end segment table: segments of equal level along a chromosome,
// recorded as start and end marks (SegmentMarks, per-SNP columns), and their
// walks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/parallel.h"
#include "input/regionTables.h"
#include "input/snpResults.h"
#include "input/snpTable.h"

namespace trevasc {

// What makes a segment of SNPs whose value (a fold overlap or pair code) is at
// least the minimum:
// byValue, a run of equal values (the genome figures, one shade per count);
// reached, any run of such SNPs (the level and subject parts).
enum class SegmentLevel { byValue, reached };

// Marks in `marks` the segments of chromosome chrIndex by the per-SNP
// `values` (both indexed like snps.records), in the included regions that
// lie wholly on it; a large gap (neighbouring SNPs largeGap bp or more apart)
// ends every segment.  True when it marked one.  Only the chromosome's marks
// are written, so chromosomes may be marked side by side.
bool markSegments(const SnpTable& snps, const RegionTables& regions, int32_t largeGap, uint64_t minValue,
                  SegmentLevel level, std::span<const uint64_t> values, SegmentMarks& marks, int chrIndex);

// Calls f(first, last) for every segment of the region, read back from the
// start/end marks, in SNP order.
template <class F>
void forEachSegment(const SegmentMarks& marks, const Region& region, F&& f) {
    const uint8_t* start = marks.start.data();
    const uint8_t* end = marks.end.data();
    for (int32_t i = region.first; i <= region.last; ++i) {
        if (start[i] != 1) continue;
        int32_t j = i;
        while (j < region.last && end[j] != 1) ++j;
        f(i, j);
        i = j;
    }
}

// True when the region lies wholly on chromosome index c.
inline bool regionOnChromosome(const SnpTable& snps, const Region& r, int c) {
    return r.first >= snps.chrFirst(c) && r.last < snps.chrEnd(c);
}

// Calls f(first, last) for every segment of every included region, in region
// order.
template <class F>
void forEachSegmentInRegions(const SegmentMarks& marks, const RegionTables& regions, F&& f) {
    for (long k = 0; k < regions.count; ++k) forEachSegment(marks, regions.included[static_cast<size_t>(k)], f);
}

// Calls f(first, last) for every segment of the included regions that lie
// wholly on chromosome index c.
template <class F>
void forEachSegmentOnChromosome(const SnpTable& snps, const SegmentMarks& marks, const RegionTables& regions, int c,
                                F&& f) {
    for (long k = 0; k < regions.count; ++k) {
        const Region& r = regions.included[static_cast<size_t>(k)];
        if (regionOnChromosome(snps, r, c)) forEachSegment(marks, r, f);
    }
}

// The first and last SNP of one segment.
struct SegmentEnds {
    int32_t first = 0;
    int32_t last = 0;
};

// Calls task(c, lo, hi) on the threads of `workers` for every chromosome slot
// c of the SNP table that holds SNPs, [lo, hi) being its SNPs, and once more
// with c = lastChromosome for the records after the last slot, if any:
// ranges that cover the table without overlap, so tasks may write the records
// of their own range.
void forEachChromosomeRange(const SnpTable& snps, WorkerPool& workers,
                            const std::function<void(int c, int32_t lo, int32_t hi)>& task);

// Calls f(j) for every SNP j in [lo, hi) of every included region, region by
// region (a SNP of two overlapping regions twice).
template <class F>
void forEachRegionSnpInRange(const RegionTables& regions, int32_t lo, int32_t hi, F&& f) {
    if (lo >= hi) return;
    const long count = std::min<long>(regions.count, static_cast<long>(regions.included.size()));
    for (long k = 0; k < count; ++k) {
        const Region& r = regions.included[static_cast<size_t>(k)];
        const int32_t a = r.first > lo ? r.first : lo;
        const int32_t b = r.last < hi - 1 ? r.last : hi - 1;
        for (int32_t j = a; j <= b; ++j) f(j);
    }
}

// The segments of every included region read back from the start/end marks,
// in the order of forEachSegmentInRegions; the regions are walked on the
// threads of `workers`.
std::vector<SegmentEnds> segmentsInRegions(const SegmentMarks& marks, const RegionTables& regions,
                                           WorkerPool& workers);

// Segments formatted together in one block of a figure or text.
constexpr long kSegmentsPerBlock = 512;

}  // namespace trevasc
