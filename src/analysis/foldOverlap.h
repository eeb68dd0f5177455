// Fold-overlap analysis of one pool: every subject's RHSs on every analysed
// chromosome, the fold levels, the subjects' own RHSs, the pool's summary
// table and genome figure.
#pragma once

#include "input/removedCalls.h"
#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Fold-overlap analysis of one pool.
// `removed`: the calls the screening took out, read as no-calls.
void analysePool(const Store& store, Run& run, const RemovedCalls& removed, int pool);

}  // namespace trevasc
