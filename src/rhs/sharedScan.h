// Shared-RHS scan of a pool on one chromosome: the coverage and fold overlap
// of the selected subjects, and the chromosome's piece of the pool's
// fold-overlap summary.
#pragma once

#include <cstdint>
#include <vector>

#include "common/parallel.h"
#include "input/runInput.h"
#include "rhs/foldOverlapSummary.h"
#include "rhs/runParts.h"

namespace trevasc {

// Shared-RHS scan of the selected subjects (scan.selected) of pool `pool` of
// n subjects on chromosome c, on `workers`: coverage, fold overlap in the
// included regions (scan.detection.columns.overlaps.slot[pool]),
// scan.maxOverlapOfChr.  With a `summary` sink (the pool's own run) the scan
// also keeps every RHS in scan.keptRhs, warns of RHSs shared across a jump of
// the genetic map and writes the chromosome's fold-overlap summary piece to
// the sink; without one (a selection's scan) it does none of these.
void scanSharedRhs(const RunInput& input, WorkerPool& workers, const PoolScan& scan, int pool, int n, int c,
                   const FoldOverlapSink* summary);

// Raises maxOverlap to the highest fold overlap (maxOverlapOfChr) of the
// non-empty chromosomes.
void updateMaxOverlap(const SnpTable& snps, const std::vector<uint32_t>& maxOverlapOfChr, uint32_t& maxOverlap);

}  // namespace trevasc
