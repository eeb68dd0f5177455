// The genome figure: the frame, the legend, the background stretches and one
// coloured bar per segment; the prologues of the joined figures.
#pragma once

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/outputFolder.h"
#include "common/parallel.h"
#include "figures/poolFileNames.h"
#include "figures/segments.h"
#include "input/regionTables.h"
#include "input/snpResults.h"
#include "input/snpTable.h"

namespace trevasc {

// The colour ramp of the genome figures.
struct Rgb {
    double red = 0, green = 0, blue = 0;
};
// A grey level that is not a number (a legend or bar scaled by a maximum of
// 0) is drawn white.
Rgb colourRamp(double grayLevel);

// The two PostScript lines of one segment bar (start, end) into the
// chromosome area of a genome figure.
void writeSegmentBar(FILE* out, const SnpRecord& first, const SnpRecord& last);
void appendSegmentBar(ByteBlock& out, const SnpRecord& first, const SnpRecord& last);

// The fifteen lines that open every genome figure.
void writeGenomeFrameOpening(FILE* out);
// Prologue of the joined level and subject figures: frame opening, chromosome
// area set-up with the filled background stretches (regions.background),
// then black.
void writeCombinedPrologue(FILE* out, const SnpTable& snps, const RegionTables& regions);
// Prologue of an interactive selection's figure: as above without background.
void writeSelectionPrologue(FILE* out);

// One swatch of the genome-figure legend: its grey level and the value it stands for.
struct LegendEntry {
    double grayLevel = 0;
    double value = 0;
};
using GenomeLegend = std::array<LegendEntry, 5>;

// The genome figure of the segments in `marks`, each bar shaded by the grey
// level of its first SNP (grayLevel, indexed like snps.records); the legend
// is a pool's (slot kPatients, kControls) or the comparison's (slot
// kComparisonSlot).  The file is created through the folder; its segments
// are formatted on the threads of `workers`.
void writeGenomeFigure(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                       const SegmentMarks& marks, std::span<const float> grayLevel, const GenomeLegend& legend,
                       const std::string& path, int slot);
// The same with the segments already read back (segmentsInRegions).
void writeGenomeFigure(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                       std::span<const float> grayLevel, const GenomeLegend& legend, const std::string& path, int slot,
                       const std::vector<SegmentEnds>& segments);
// The genome figure and segment text of a pool (QZ_NoStSharingRHSs_<pool>.ps
// and .txt) from the pool's fold overlap (`overlap`), scaled by maxOverlap,
// the run's highest fold overlap so far: the segments of equal count are
// marked in `marks` and every SNP of the included regions given its grey
// level in `grayLevel` (all three indexed like snps.records, and sized so).
void writePoolGenomeFigure(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                           std::span<const uint64_t> overlap, SegmentMarks& marks, std::span<float> grayLevel,
                           int32_t largeGap, const PoolFileNames& names, int pool, uint32_t maxOverlap);

}  // namespace trevasc
