// The start/end segment table.
#include "figures/segments.h"

namespace trevasc {

namespace {

// Level of a SNP: 0 below the minimum, else its value or 1.
inline uint64_t levelOf(uint64_t v, uint64_t minValue, SegmentLevel kind) {
    if (v < minValue) return 0;
    return kind == SegmentLevel::byValue ? v : 1;
}

}  // namespace

bool markSegments(Store& store, uint64_t minValue, SegmentLevel kind, int slot, int chrIndex) {
    const int32_t first = store.snps.chrFirst(chrIndex);
    const int32_t end = store.snps.chrEnd(chrIndex);
    if (end <= first) return false;
    SnpRecord* snp = store.snps.records.data();
    const long regions = store.regions.count;
    const Region* region = store.regions.included.data();

    // Every mark of the chromosome is cleared, inside the regions or not.
    // The scan below writes both marks of every SNP of the regions it
    // walks, so when the chromosome's regions come in table order without
    // overlap only the SNPs between them need clearing here; otherwise the
    // whole chromosome is cleared first.
    bool ordered = true;
    int32_t previousLast = first - 1;
    for (long k = 0; k < regions && ordered; ++k) {
        const Region& r = region[k];
        if (r.first < first || r.last >= end || r.first > r.last) continue;
        ordered = r.first > previousLast;
        previousLast = r.last;
    }
    auto clear = [&](int32_t a, int32_t b) {  // [a, b)
        for (int32_t i = a; i < b; ++i) {
            snp[i].startMark = 0;
            snp[i].endMark = 0;
        }
    };
    if (!ordered) clear(first, end);

    // The level of each SNP is derived on the fly from its value: one pass
    // over the SNPs of the regions on this chromosome, no work array.
    const int32_t largeGap = store.settings.largeGap;
    bool result = false;
    int32_t cleared = first;  // SNPs before this one are done
    for (long k = 0; k < regions; ++k) {
        const Region& r = region[k];
        if (r.first < first || r.last >= end || r.first > r.last) continue;
        if (ordered) {
            clear(cleared, r.first);
            cleared = r.last + 1;
        }
        bool inside = false;
        uint64_t level = levelOf(snp[r.first].foldOverlap[slot], minValue, kind);
        for (int32_t j = r.first; j <= r.last; ++j) {
            uint64_t nextLevel = 0;
            bool closes;
            if (j == r.last) {
                closes = true;
            } else {
                nextLevel = levelOf(snp[j + 1].foldOverlap[slot], minValue, kind);
                closes = snp[j + 1].pos - snp[j].pos >= largeGap || nextLevel != level;
            }
            int16_t startHere = 0;
            int16_t endHere = 0;
            if (!inside) {
                if (level != 0) {
                    startHere = 1;
                    if (closes) {
                        endHere = 1;
                        result = true;
                    } else {
                        inside = true;
                    }
                }
            } else if (closes) {
                endHere = 1;
                result = true;
                inside = false;
            }
            if (ordered) {
                snp[j].startMark = startHere;
                snp[j].endMark = endHere;
            } else {  // overlapping regions add their marks to each other's
                if (startHere) snp[j].startMark = 1;
                if (endHere) snp[j].endMark = 1;
            }
            level = nextLevel;
        }
    }
    if (ordered) clear(cleared, end);
    return result;
}

}  // namespace trevasc
