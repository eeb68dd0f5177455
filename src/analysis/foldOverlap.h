// Fold-overlap analysis of one pool: every subject's RHSs on every analysed
// chromosome, the fold levels, the subjects' own RHSs, the pool's summary
// table and genome figure.
#pragma once

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Fold-overlap analysis of one pool.
void analysePool(const Store& store, Run& run, int pool);

}  // namespace trevasc
