// Background stretches: the parts of each analysed chromosome free of large
// gaps between neighbouring SNPs, drawn as the covered genome in the figures.
#include "input/store.h"

namespace trevasc {

void buildBackgroundStretches(Store& store) {
    store.regions.background.clear();
    store.regions.background.push_back({0, 0});
    for (int k = 0; k < store.snps.lastChromosome - 1; ++k) {
        const long first = store.snps.chrStart[k];
        const long end = store.snps.chrStart[k + 1];
        if (end - first < 2) continue;
        if (store.snps.records[end - 1].genMap - store.snps.records[first].genMap <= 0) continue;
        long start = first;
        for (long i = first + 1; i < end; ++i) {
            const bool lastSnp = i == end - 1;
            if (lastSnp || store.snps.records[i + 1].pos - store.snps.records[i].pos >= store.settings.largeGap) {
                store.regions.background.push_back({static_cast<int32_t>(start), static_cast<int32_t>(i)});
                if (!lastSnp) start = i + 1;
            }
        }
    }
}

}  // namespace trevasc
