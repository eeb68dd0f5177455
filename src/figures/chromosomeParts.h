// The figure and text parts of one chromosome, joined later into the level
// and subject files.
#pragma once

#include <string>

#include "common/outputFolder.h"
#include "input/regionTables.h"
#include "input/snpResults.h"
#include "input/snpTable.h"

namespace trevasc {

// The bar lines of the chromosome's segments (as marked in `marks`, in
// the included regions that lie wholly on it), created through the folder.
void writeChromosomeFigurePart(OutputFolder& folder, const SnpTable& snps, const RegionTables& regions,
                               const SegmentMarks& marks, const std::string& path, int chrIndex);
// A start and an end line per segment of the chromosome.
void writeChromosomeTextPart(OutputFolder& folder, const SnpTable& snps, const RegionTables& regions,
                             const SegmentMarks& marks, const std::string& path, int chrIndex);

}  // namespace trevasc
