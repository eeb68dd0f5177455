// Text companions of the genome figures: every segment with its count, or
// with its -log10 P and both counts.
#pragma once

#include <string>
#include <vector>

#include "common/outputFolder.h"
#include "common/parallel.h"
#include "figures/segments.h"
#include "input/regionTables.h"
#include "input/snpTable.h"

namespace trevasc {

// Every segment of a pool's genome figure with its count (foldOverlap[slot]),
// the segments read back from the SNP table's marks in the included regions.
// The file is created through the folder and formatted on the threads of
// `workers`.
void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                      const std::string& path, const std::string& header, int slot);
// The same with the segments already read back (segmentsInRegions).
void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const std::string& path,
                      const std::string& header, int slot, const std::vector<SegmentEnds>& segments);
// Every segment of the patient-versus-control comparison.
void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                         const std::string& path, const std::string& header);
void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const std::string& path,
                         const std::string& header, const std::vector<SegmentEnds>& segments);

}  // namespace trevasc
