// The chromosome's piece of a pool's fold-overlap summary.
#pragma once

#include <cstdio>

#include "common/blockWriter.h"
#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Writes the piece of chromosome c, from the coverage in run.work and the
// pool's fold overlaps (run.overlaps): handed to run.foldOverlapWriter when
// there is one, else to the end of run.foldOverlapSummary when that is open,
// else to "%s/QZ_FoldOverlap_Summary_%s_chr%03d.txt".
void writeFoldOverlapSummaryPiece(const Store& store, const Run& run, int pool, int n, int c);

// The piece of chromosome c (the column heads first when c is 0) written to
// `out`; false when a write failed.
bool appendFoldOverlapSummaryPiece(FILE* out, const Store& store, const Run& run, int pool, int n, int c);

// The same bytes formatted on the run's threads and handed to `writer` in
// order; the piece is formatted when this returns, and the coverage may then
// change.
void handFoldOverlapSummaryPiece(BlockWriter& writer, const Store& store, const Run& run, int pool, int n, int c);

}  // namespace trevasc
