// The start/end segment table: segments of equal level along a chromosome,
// recorded as startMark/endMark in the SNP records.
#include "figures/figures.h"

namespace trevasc {

namespace {

// Level of a SNP: 0 outside the count, else the value (mode 0) or 1 (mode 1).
inline uint64_t levelOf(uint64_t v, uint64_t minValue, int mode) {
    if (v < minValue) return 0;
    if (mode == 0) return v;
    if (mode == 1) return 1;
    return 0;
}

}  // namespace

int Set_up_start_end(Store& store, uint64_t minValue, int mode, int slot, int chrIndex) {
    const int32_t first = store.chrFirst(chrIndex);
    const int32_t end = store.chrEnd(chrIndex);
    if (end <= first) return 0;
    SnpRecord* snp = store.sumSNP.data();

    // Every mark of the chromosome is cleared, inside the regions or not.
    for (int32_t i = first; i < end; ++i) {
        snp[i].startMark = 0;
        snp[i].endMark = 0;
    }

    // The level of each SNP is derived on the fly from its value: one pass
    // over the SNPs of the regions on this chromosome, no work array.
    const int32_t largeGap = store.largeGap;
    int result = 0;
    const long regions = store.noRegions;
    for (long k = 0; k < regions; ++k) {
        const Region& r = store.includeRegion[static_cast<size_t>(k)];
        if (r.first < first || r.last >= end) continue;
        bool inside = false;
        int32_t segmentStart = 0;
        uint64_t level = r.first <= r.last ? levelOf(snp[r.first].foldOverlap[slot], minValue, mode) : 0;
        for (int32_t j = r.first; j <= r.last; ++j) {
            uint64_t nextLevel = 0;
            bool closes;
            if (j == r.last) {
                closes = true;
            } else {
                nextLevel = levelOf(snp[j + 1].foldOverlap[slot], minValue, mode);
                closes = snp[j + 1].pos - snp[j].pos >= largeGap || nextLevel != level;
            }
            if (!inside) {
                if (level != 0) {
                    if (closes) {
                        snp[j].startMark = 1;
                        snp[j].endMark = 1;
                        result = 1;
                    } else {
                        segmentStart = j;
                        inside = true;
                    }
                }
            } else if (closes) {
                snp[segmentStart].startMark = 1;
                snp[j].endMark = 1;
                result = 1;
                inside = false;
            }
            level = nextLevel;
        }
    }
    return result;
}

}  // namespace trevasc
