#include "analysis/analysis.h"
namespace trevasc {
void writeGenotypeSummary(const Store&, int) {}
void computeAveHetero(Store&) {}
}  // namespace trevasc
