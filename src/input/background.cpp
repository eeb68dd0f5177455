// Background stretches: the parts of each analysed chromosome free of large
// gaps between neighbouring SNPs, drawn as the covered genome in the figures.
#include "input/store.h"

namespace trevasc {

void setBackgroundRegion(Store& store) {
    store.backGroundRegions.clear();
    store.backGroundRegions.push_back({0, 0});
    for (int k = 0; k < store.lastChromosome - 1; ++k) {
        const long first = store.chrPosition[k];
        const long end = store.chrPosition[k + 1];
        if (end - first < 2) continue;
        if (store.sumSNP[end - 1].genMap - store.sumSNP[first].genMap <= 0) continue;
        long start = first;
        for (long i = first + 1; i < end; ++i) {
            const bool lastSnp = i == end - 1;
            if (lastSnp || store.sumSNP[i + 1].pos - store.sumSNP[i].pos >= store.largeGap) {
                store.backGroundRegions.push_back({static_cast<int32_t>(start), static_cast<int32_t>(i)});
                if (!lastSnp) start = i + 1;
            }
        }
    }
}

}  // namespace trevasc
