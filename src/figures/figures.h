// Figures and text reports: the start/end segment table, the genome figure,
// the per-chromosome figure and text parts, and the plot frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "input/store.h"
#include "rhs/run.h"

namespace trevasc {

// Marks with startMark/endMark the segments of chromosome chrIndex whose level,
// derived from foldOverlap[slot], is not 0.  Returns 1 when it marked one.
int Set_up_start_end(Store& store, uint64_t minValue, int mode, int slot, int chrIndex);

// Calls f(first, last) for every segment of the region, read back from the
// start/end table, in SNP order.
template <class F>
void forEachSegment(const Store& store, const Region& region, F&& f) {
    for (int32_t i = region.first; i <= region.last; ++i) {
        if (store.sumSNP[i].startMark != 1) continue;
        int32_t j = i;
        while (j < region.last && store.sumSNP[j].endMark != 1) ++j;
        f(i, j);
        i = j;
    }
}

// True when the region lies wholly on chromosome index c.
inline bool regionOnChromosome(const Store& store, const Region& r, int c) {
    return r.first >= store.chrFirst(c) && r.last < store.chrEnd(c);
}

// Calls f(first, last) for every segment of every included region, in region
// order.
template <class F>
void forEachSegmentInRegions(const Store& store, F&& f) {
    for (long k = 0; k < store.noRegions; ++k) forEachSegment(store, store.includeRegion[static_cast<size_t>(k)], f);
}

// Calls f(first, last) for every segment of the included regions that lie
// wholly on chromosome index c.
template <class F>
void forEachSegmentOnChromosome(const Store& store, int c, F&& f) {
    for (long k = 0; k < store.noRegions; ++k) {
        const Region& r = store.includeRegion[static_cast<size_t>(k)];
        if (regionOnChromosome(store, r, c)) forEachSegment(store, r, f);
    }
}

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

// The fourteen lines that open every genome figure.
void writeGenomeFrameOpening(FILE* out);
// Prologue of the joined level and subject figures: frame opening, chromosome
// area set-up with the filled background stretches, then black.
void writeCombinedPrologue(FILE* out, const Store& store);
// Prologue of an interactive selection's figure: as above without background.
void writeSelectionPrologue(FILE* out);

void Output_birds_eye_viewPS(Store& store, Run& run, const std::string& path, int slot);
void foldOverlapDrawFigures(Store& store, Run& run, int pool);
void Output_start_end_text(Store& store, const std::string& path, const std::string& header, int slot);
void Output_black_and_whitePS(Store& store, const std::string& path, int chrIndex);
void OutputBlackAndWhiteText(Store& store, const std::string& path, int pool, int chrIndex);
void Output_foldoverlap_textQZ(Store& store, Run& run, const std::string& path, int subjectCount,
                               int foldLevel, int pool, int chrIndex);
void fOutput_start_end_text(Store& store, const std::string& path, const std::string& header, int slot);

// Opening of a line plot.  `clip` adds the clipping lines of the analysis
// program; the cutoff program's graph has none.
void drawAxes(FILE* out, double xMax, double yMax, int logXAxis, const char* xTitle,
              const char* yTitle, bool clip);

}  // namespace trevasc
