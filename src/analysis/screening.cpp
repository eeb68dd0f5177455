#include "analysis/analysis.h"
namespace trevasc {
void screenSubject(Store&, int, int) {}
}  // namespace trevasc
