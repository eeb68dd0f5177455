// The chromosome's piece of a pool's fold-overlap summary.
#pragma once

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Writes "%s/QZ_FoldOverlap_Summary_%s_chr%03d.txt" of chromosome c from the
// coverage in run.work and the fold overlaps of the SNP records.
void writeFoldOverlapSummaryPiece(const Store& store, const Run& run, int pool, int n, int c);

}  // namespace trevasc
