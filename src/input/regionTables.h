// The region tables: the included regions of the analysis and the background
// stretches drawn as the covered genome.
#pragma once

#include <cstdint>
#include <vector>

namespace trevasc {

struct Region {
    int32_t first = 0;  // table index of the first SNP, included
    int32_t last = 0;   // table index of the last SNP, included
};

struct RegionTables {
    std::vector<Region> included;
    long count = 0;
    // Set by buildRegions: the regions follow the table order, so isInRegion
    // may search them by halving.
    bool ascending = false;
    // Gap-free stretches in genome order, the head entry (0, 0) first.
    std::vector<Region> background;
};

}  // namespace trevasc
