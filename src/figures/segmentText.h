// Text companions of the genome figures: every segment with its count, or
// with its -log10 P and both counts.
#pragma once

#include <string>
#include <vector>

#include "figures/segments.h"
#include "input/store.h"

namespace trevasc {

// Every segment of a pool's genome figure with its count.
void writeSegmentText(Store& store, const std::string& path, const std::string& header, int slot);
// The same with the segments already read back (segmentsInRegions).
void writeSegmentText(const Store& store, const std::string& path, const std::string& header, int slot,
                      const std::vector<SegmentEnds>& segments);
// Every segment of the patient-versus-control comparison.
void writeComparisonText(const Store& store, const std::string& path, const std::string& header);
void writeComparisonText(const Store& store, const std::string& path, const std::string& header,
                         const std::vector<SegmentEnds>& segments);

}  // namespace trevasc
