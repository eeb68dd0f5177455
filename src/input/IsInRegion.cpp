// Whether an SNP lies in one of the first regions of the region table.
#include <algorithm>

#include "input/store.h"

namespace trevasc {

int isInRegion(const Store& store, long index, long regions) {
    const long count = std::min<long>(regions, static_cast<long>(store.includeRegion.size()));
    const Region* r = store.includeRegion.data();
    if (!store.regionsAscending) {
        for (long k = 0; k < count; ++k)
            if (r[k].first <= index && index <= r[k].last) return 1;
        return 0;
    }
    // Regions in table order: only the last non-empty region starting at or
    // before the index can hold it.
    long k = std::upper_bound(r, r + count, index, [](long i, const Region& g) { return i < g.first; }) - r;
    while (k > 0) {
        const Region& g = r[--k];
        if (g.first <= g.last) return index <= g.last ? 1 : 0;
    }
    return 0;
}

}  // namespace trevasc
