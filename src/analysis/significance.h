// Patient-pool versus control-pool significance.
#pragma once

#include <cstdint>
#include <string>

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// The pair of sharing counts as one segment level: patients in the high 32
// bits, controls in the low ones, so no two pairs share a code whatever the
// pool sizes; it is 0 exactly when neither pool shares an RHS at the SNP.
uint64_t significancePairCode(int32_t patients, int32_t controls);

// Patient-pool versus control-pool significance figure and text, from both
// pools' fold overlaps in run.overlaps; writes the pair codes
// (run.overlaps.slot[kComparisonSlot]), the segment marks (run.marks) and the
// shading (run.shading: -log10 P at the segments' ends, grey levels).
void compareWithControls(const Store& store, Run& run, const std::string& figurePath, const std::string& textPath);
}  // namespace trevasc
