// Shared-RHS scan of a pool on one chromosome: the coverage and fold overlap
// of the selected subjects, and the chromosome's piece of the pool's
// fold-overlap summary.
#pragma once

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Shared-RHS scan of the selected subjects (run.selected[pool]) of a pool of n
// subjects on chromosome c: coverage, fold overlap in the included regions
// (run.overlaps.slot[pool]), maxOverlapOfChr; writes the chromosome's
// fold-overlap summary piece when asked.
enum class SummaryPiece { write, skip };
void scanSharedRhs(const Store& store, Run& run, int pool, int n, int c, SummaryPiece piece);

// Raises run.maxOverlap to the highest fold overlap of the non-empty chromosomes.
void updateMaxOverlap(const Store& store, Run& run);

}  // namespace trevasc
