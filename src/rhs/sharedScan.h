// Shared-RHS scan of a pool on one chromosome: the coverage and fold overlap
// of the selected subjects, and the chromosome's piece of the pool's
// fold-overlap summary.
#pragma once

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Shared-RHS scan of the selected subjects (run.selected[pool]) of a pool of n
// subjects on chromosome c: coverage, fold overlap in the included regions,
// maxOverlapChr; writes the fold-overlap summary piece when writeFlag is 1.
void scanSharedRhs(Store& store, Run& run, int pool, int n, int c, int writeFlag);

}  // namespace trevasc
