// The rs ID order shared by the annotation index and the genotype matching.
#pragma once

#include <string>

namespace trevasc {

// Byte-wise comparison of two rs IDs: -1, 0 or 1.
int compareRsIds(const std::string& a, const std::string& b);

}  // namespace trevasc
