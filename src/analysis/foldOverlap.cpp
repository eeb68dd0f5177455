#include "analysis/analysis.h"
namespace trevasc {
void foldOverlapAnalysis(Store&, Run&, int) {}
}  // namespace trevasc
