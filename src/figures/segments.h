// The start/end segment table: segments of equal level along a chromosome,
// recorded as startMark/endMark in the SNP records, and their walks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "input/store.h"

namespace trevasc {

// What makes a segment of SNPs whose foldOverlap[slot] is at least the minimum:
// byValue, a run of equal values (the genome figures, one shade per count);
// reached, any run of such SNPs (the level and subject parts).
enum class SegmentLevel { byValue, reached };

// Marks with startMark/endMark the segments of chromosome chrIndex, in the
// included regions that lie wholly on it; a large gap ends every segment.
// True when it marked one.
bool markSegments(Store& store, uint64_t minValue, SegmentLevel level, int slot, int chrIndex);

// Calls f(first, last) for every segment of the region, read back from the
// start/end table, in SNP order.
template <class F>
void forEachSegment(const Store& store, const Region& region, F&& f) {
    for (int32_t i = region.first; i <= region.last; ++i) {
        if (store.snps.records[i].startMark != 1) continue;
        int32_t j = i;
        while (j < region.last && store.snps.records[j].endMark != 1) ++j;
        f(i, j);
        i = j;
    }
}

// True when the region lies wholly on chromosome index c.
inline bool regionOnChromosome(const Store& store, const Region& r, int c) {
    return r.first >= store.snps.chrFirst(c) && r.last < store.snps.chrEnd(c);
}

// Calls f(first, last) for every segment of every included region, in region
// order.
template <class F>
void forEachSegmentInRegions(const Store& store, F&& f) {
    for (long k = 0; k < store.regions.count; ++k) forEachSegment(store, store.regions.included[static_cast<size_t>(k)], f);
}

// Calls f(first, last) for every segment of the included regions that lie
// wholly on chromosome index c.
template <class F>
void forEachSegmentOnChromosome(const Store& store, int c, F&& f) {
    for (long k = 0; k < store.regions.count; ++k) {
        const Region& r = store.regions.included[static_cast<size_t>(k)];
        if (regionOnChromosome(store, r, c)) forEachSegment(store, r, f);
    }
}

// The first and last SNP of one segment.
struct SegmentEnds {
    int32_t first = 0;
    int32_t last = 0;
};

// Calls task(c, lo, hi) on the run's threads for every chromosome slot
// c of the SNP table that holds SNPs, [lo, hi) being its SNPs, and once more
// with c = lastChromosome for the records after the last slot, if any:
// ranges that cover the table without overlap, so tasks may write the records
// of their own range.
void forEachChromosomeRange(const Store& store, const std::function<void(int c, int32_t lo, int32_t hi)>& task);

// Calls f(j) for every SNP j in [lo, hi) of every included region, region by
// region (a SNP of two overlapping regions twice).
template <class F>
void forEachRegionSnpInRange(const Store& store, int32_t lo, int32_t hi, F&& f) {
    if (lo >= hi) return;
    const long regions = std::min<long>(store.regions.count, static_cast<long>(store.regions.included.size()));
    for (long k = 0; k < regions; ++k) {
        const Region& r = store.regions.included[static_cast<size_t>(k)];
        const int32_t a = r.first > lo ? r.first : lo;
        const int32_t b = r.last < hi - 1 ? r.last : hi - 1;
        for (int32_t j = a; j <= b; ++j) f(j);
    }
}

// The segments of every included region read back from the start/end table,
// in the order of forEachSegmentInRegions; the regions are walked on the
// run's threads.
std::vector<SegmentEnds> segmentsInRegions(const Store& store);

// Segments formatted together in one block of a figure or text.
constexpr long kSegmentsPerBlock = 512;

}  // namespace trevasc
