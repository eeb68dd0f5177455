// The start/end segment table: segments of equal level along a chromosome,
// recorded as startMark/endMark in the SNP records, and their walks.
#pragma once

#include <cstdint>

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

}  // namespace trevasc
