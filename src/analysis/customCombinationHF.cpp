/*
 * Answers every patient-selection call with 0, telling the caller to stop.
 */
#include "analysis/analysis.h"
namespace trevasc {
int customCombinationHF(Store&, Run&, FILE*) { return 0; }
}  // namespace trevasc
