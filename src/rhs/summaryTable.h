// The RHS summary table of a pool, read back from its temporary RHS files.
#pragma once

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// RHS summary table of the selected subjects of a pool; fills run.coveredFraction[pool].
void printRhsSummary(const Store& store, Run& run, int pool);

}  // namespace trevasc
