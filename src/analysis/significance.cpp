#include "analysis/analysis.h"
namespace trevasc {
void significance(Store&, Run&, const std::string&, const std::string&) {}
}  // namespace trevasc
