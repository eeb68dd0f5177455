// The chromosome's piece of a pool's fold-overlap summary.
#pragma once

#include <cstdio>

#include "common/blockWriter.h"
#include "common/outputFolder.h"
#include "common/parallel.h"
#include "input/runInput.h"
#include "input/snpResults.h"
#include "rhs/chromosomeWork.h"

namespace trevasc {

// Where the pieces of a pool's fold-overlap summary go: handed to `writer`
// when there is one (its thread writes them while the next chromosomes are
// scanned), else to the end of `summary` when that is open, else each to a
// file of its own in `folder`, "QZ_FoldOverlap_Summary_<pool>_chrNNN.txt".
// The pool's analysis owns the summary and its writer and hands the sink to
// the scan; a sink with neither writes the per-chromosome files.
struct FoldOverlapSink {
    OutputFolder& folder;
    FILE* summary = nullptr;
    BlockWriter* writer = nullptr;
    // The summary is a file the run leaves out (--outputs readable): no piece is formatted.
    bool discarded = false;
};

// Writes the piece of chromosome c, from the coverage in `work` and the
// pool's fold overlaps (overlaps.slot[pool]), to `sink`.
void writeFoldOverlapSummaryPiece(const FoldOverlapSink& sink, const RunInput& input, WorkerPool& workers,
                                  const ChrWork& work, const FoldOverlaps& overlaps, int pool, int n, int c);

// The piece of chromosome c (the column heads first when c is 0) written to
// `out`, formatted on `workers`; false when a write failed.
bool appendFoldOverlapSummaryPiece(FILE* out, const RunInput& input, WorkerPool& workers, const ChrWork& work,
                                   const FoldOverlaps& overlaps, int pool, int n, int c);

// The same bytes formatted on `workers` and handed to `writer` in order; the
// piece is formatted when this returns, and the coverage may then change.
void handFoldOverlapSummaryPiece(BlockWriter& writer, const RunInput& input, WorkerPool& workers,
                                 const ChrWork& work, const FoldOverlaps& overlaps, int pool, int n, int c);

}  // namespace trevasc
