/*
 * Defines a function that ignores its arguments and does nothing.
 */
#include "analysis/analysis.h"
namespace trevasc {
void pGeneIsInRegion(Store&, Run&, const std::string&, int, int) {}
}  // namespace trevasc
