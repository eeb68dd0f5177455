// Excluded and target areas: the included regions of the analysis.
#pragma once

#include <string>

namespace trevasc {

struct Store;

// Builds store.regions.included from the excluded or the target area file
// (neither: one region per analysed chromosome); returns their number.
long buildRegions(Store& store, const std::string& excludedPath, const std::string& targetPath, long analysedSnps);
// 1 when SNP `index` lies in one of the first `regions` included regions.
int isInRegion(const Store& store, long index, long regions);

}  // namespace trevasc
