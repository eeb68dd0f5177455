// Placeholder readers until the input subsystem lands.
#include "input/store.h"

namespace trevasc {
void readAnalysisFile(Store&, const std::string&) {}
void readAnnotation(Store&, const std::string&) {}
void readGenotypingData(Store&, int, int) {}
long setRegion(Store&, const std::string&, const std::string&, long) { return 0; }
int isInRegion(const Store&, long, long) { return 0; }
void setBackgroundRegion(Store&) {}
}  // namespace trevasc
