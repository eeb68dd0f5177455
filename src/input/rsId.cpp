// The rs ID ordering.
#include <cstring>

#include "input/rsId.h"

namespace trevasc {

int compareRsIds(const std::string& a, const std::string& b) {
    // Byte-wise comparison of the texts up to their terminators.
    int r = std::strcmp(a.c_str(), b.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace trevasc
