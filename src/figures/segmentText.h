// Text companions of the genome figures: every segment with its count, or
// with its -log10 P and both counts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/outputFolder.h"
#include "common/parallel.h"
#include "figures/segments.h"
#include "input/regionTables.h"
#include "input/snpResults.h"
#include "input/snpTable.h"

namespace trevasc {

// Every segment of a pool's genome figure with its count (`counts`, indexed
// like snps.records), the segments read back from `marks` in the included
// regions.  The file is created through the folder and formatted on the
// threads of `workers`.
void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                      const SegmentMarks& marks, std::span<const uint64_t> counts, const std::string& path,
                      const std::string& header);
// The same with the segments already read back (segmentsInRegions).
void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps,
                      std::span<const uint64_t> counts, const std::string& path, const std::string& header,
                      const std::vector<SegmentEnds>& segments);
// Every segment of the patient-versus-control comparison: each end with its
// -log10 P (`minusLog10P`) and both pools' fold overlaps.
void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                         const SegmentMarks& marks, const FoldOverlaps& overlaps, std::span<const float> minusLog10P,
                         const std::string& path, const std::string& header);
void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps,
                         const FoldOverlaps& overlaps, std::span<const float> minusLog10P, const std::string& path,
                         const std::string& header, const std::vector<SegmentEnds>& segments);

}  // namespace trevasc
