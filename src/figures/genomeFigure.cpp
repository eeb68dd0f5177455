// The genome figure: the frame, the legend, the background stretches and one
// coloured bar per segment; a pool's figure is shaded by its fold overlap.
#include "figures/genomeFigure.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "figures/segmentText.h"
#include "figures/segments.h"
#include "figures/snpFields.h"
#include "input/settings.h"

namespace trevasc {

// Draws the genome as PostScript rows with one bar per segment, and supplies openings for figures
// whose bars are joined on later. writePoolGenomeFigure marks segments and fills grey levels, then
// hands the segments to both the figure and the text. writeGenomeFigure emits frame, optional
// legend, chromosome area and background outlines before the bars. That order matters, because
// later paint covers earlier paint and each step relies on the scale left by the one before.
Rgb colourRamp(double g) {
    if (!std::isfinite(g)) g = 1;
    Rgb c;
    // Three linear stretches run from black through blue and cyan to near white: 0 gives black,
    // 0.5 gives (0, 0.51, 1) and 1 gives (0.99, 1, 1). Just below 0.67 green reaches about 1.02,
    // which PostScript clamps to 1.
    if (g < 0.33) {
        c.blue = 3 * g;
    } else if (g < 0.67) {
        c.green = 3 * (g - 0.33);
        c.blue = 1;
    } else {
        c.red = 3 * (g - 0.67);
        c.green = 1;
        c.blue = 1;
    }
    return c;
}

void writeGenomeFrameOpening(FILE* out) {
    // printf turns the doubled percent into one, while fputs below keeps both percents of the
    // bounding box line.
    std::fprintf(out, "%%!PS-Adobe-3.1 EPSF-3.0\n");
    // The drawing area: from the page corner to the far corner of the
    // chromosome frame (28.3 pt in, 491.46 pt wide, up to 423 pt high).
    std::fputs("%%BoundingBox: 0 0 520 452\n", out);
    // Row numbers 1 to 22 are centred left of the area, at height ((n - 1) * 0.75 + 1.15) * 18.
    // Row 1 gets 20.7 pt, inside its bar from 18 to 27 pt. The arrows and end labels use a 2.83
    // scale, which the last line undoes (2.83 * 0.353357 is about 1).
    std::fputs("28.3 28.3 translate\n"
               "/str 20 string def\n"
               "/Helvetica findfont 12 scalefont setfont\n"
               "1 1 22 { dup -8 exch 1 sub 0.75 mul 1.15 add 18 mul moveto (22) stringwidth pop 2 div neg 0 "
               "rmoveto str cvs dup stringwidth pop 2 div neg 0 rmoveto show } for\n"
               "2.83 2.83 scale\n"
               "0 setgray\n"
               "0.5 setlinewidth\n"
               "25 0 moveto 29 -2.5 lineto 29 -1.75 lineto 82 -1.75 lineto 82 1.75 lineto 29 1.75 lineto 29 2.5 "
               "lineto closepath stroke\n"
               "150 0 moveto 146 -2.5 lineto 146 -1.75 lineto 92 -1.75 lineto 92 1.75 lineto 146 1.75 lineto 146 "
               "2.5 lineto closepath stroke\n"
               "/Helvetica findfont 5 scalefont setfont\n"
               "10 -1.5 moveto (p-ter) show\n"
               "165 -1.5 moveto (q-ter) dup stringwidth pop neg 0 rmoveto show\n"
               "0.353357 0.353357 scale\n",
               out);
}

namespace {

// The first three lines of the chromosome area set-up (the frame in white).
void writeChromosomeArea(FILE* out) {
    // This scale stays in force for what follows: x counts 10 kb units of 0.02 pt and y counts
    // units of 18 pt. Backgrounds and bars use these units, so they must come after it; position
    // 50,000,000 is x 5000, or 100 pt.
    std::fputs("0 setlinewidth\n"
               "1 setgray\n"
               "0.02 18 scale\t0 1 moveto 24572.955 0 rlineto 0 22.5 rlineto -24572.955 0 rlineto 0 1 lineto "
               "closepath stroke\n",
               out);
}

// One rectangle per background stretch, outlined ("stroke") or filled.
void writeBackground(FILE* out, const SnpTable& snps, const RegionTables& regions, const char* paint) {
    const size_t count = snps.records.size();
    const size_t paintLength = std::strlen(paint);
    ByteBlock block;
    for (const Region& r : regions.background) {
        // A negative index becomes a huge size_t and fails the same test as one past the table, so
        // a stretch with either end outside is skipped.
        if (static_cast<size_t>(r.first) >= count || static_cast<size_t>(r.last) >= count) continue;
        const SnpRecord& a = snps.records[static_cast<size_t>(r.first)];
        const SnpRecord& b = snps.records[static_cast<size_t>(r.last)];
        appendWhole(block, a.chr);
        appendLiteral(block, "\t");
        appendFixed(block, a.pos / 10000.0);
        // exch brings the chromosome to the top of the stack to compute its row: chromosome 3
        // starts at 2 * 0.75 + 1 = 2.5 and reaches 3.0, leaving a gap of 0.25 before the next row.
        appendLiteral(block, "\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\n");
        appendWhole(block, b.chr);
        appendLiteral(block, "\t");
        appendFixed(block, b.pos / 10000.0);
        appendLiteral(block, "\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath ");
        block.write(paint, paintLength);
        appendLiteral(block, "\n");
    }
    putBlock(out, block);
}

// A legend value as a whole number; a value that is not finite shows as 0.
int wholeLabel(double v) {
    if (!std::isfinite(v)) return 0;
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    // The cast drops the fraction, so a maximum of 7 labels the swatches 7, 5, 4, 2 and 1.
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void writeCombinedPrologue(FILE* out, const SnpTable& snps, const RegionTables& regions) {
    writeGenomeFrameOpening(out);
    writeChromosomeArea(out);
    std::fputs("0.95 setgray\n", out);
    writeBackground(out, snps, regions, "fill");
    // Bars from writeSegmentBar carry no colour of their own, so they are painted in the black set
    // here.
    std::fputs("0 setgray\n", out);
}

void writeSelectionPrologue(FILE* out) {
    writeGenomeFrameOpening(out);
    writeChromosomeArea(out);
    std::fputs("0 setgray\n", out);
}

namespace {

// One end of a segment bar: the SNP's chromosome and position in 10 kb, the
// drawing of that end, the SNP's rs ID.
template <size_t N>
void appendBarEnd(ByteBlock& out, const SnpRecord& snp, const char (&drawing)[N]) {
    appendWhole(out, snp.chr);
    appendLiteral(out, "\t");
    appendFixed(out, snp.pos / 10000.0);
    appendLiteral(out, drawing);
    appendPrinted(out, snp.rsId);
}

}  // namespace

void appendSegmentBar(ByteBlock& out, const SnpRecord& a, const SnpRecord& b) {
    // The start line leaves the path open and the end line closes and fills it, so the two must
    // stay adjacent and in this order. From the percent signs on, a line is a PostScript comment,
    // which keeps the rs ID and the words after it out of the drawing.
    appendBarEnd(out, a, "\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%");
    appendLiteral(out, "\tstart\t");
    appendWhole(out, a.serial);
    appendLiteral(out, "\n");
    appendBarEnd(out, b, "\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%");
    appendLiteral(out, "\tend\n");
}

void writeSegmentBar(FILE* out, const SnpRecord& a, const SnpRecord& b) {
    ByteBlock block;
    appendSegmentBar(block, a, b);
    putBlock(out, block);
}

void writeGenomeFigure(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                       const SegmentMarks& marks, std::span<const float> grayLevel, const GenomeLegend& legend,
                       const std::string& path, int slot) {
    writeGenomeFigure(folder, workers, snps, regions, grayLevel, legend, path, slot,
                      segmentsInRegions(marks, regions, workers));
}

void writeGenomeFigure(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                       std::span<const float> grayLevel, const GenomeLegend& legend, const std::string& path, int slot,
                       const std::vector<SegmentEnds>& segments) {
    OutputFile file(folder, path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();

    writeGenomeFrameOpening(out);

    const bool pool = slot == kPatients || slot == kControls;
    const bool significanceSlot = slot == kComparisonSlot;
    if (pool || significanceSlot) {
        // The legend has its own 2.83 scale, undone after the heading because writeChromosomeArea
        // needs the unscaled page. Swatches 5 units high start at 95 - 5 * i, so they stack from
        // 95 down to 75 without gaps.
        std::fputs("2.83 2.83 scale\n/Helvetica findfont 4 scalefont setfont\n", out);
        for (int i = 0; i < 5; ++i) {
            const LegendEntry& e = legend[static_cast<size_t>(i)];
            std::fprintf(out, "%d %d moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath ", 140, 95 - 5 * i);
            const Rgb c = colourRamp(e.grayLevel);
            std::fprintf(out, "%lf %lf %lf setrgbcolor fill ", c.red, c.green, c.blue);
            if (pool) {
                std::fprintf(out, "0 0 0 setrgbcolor %f %f moveto (%d) show\n", 147.0, 96.5 - 5 * i,
                             wholeLabel(e.value));
            } else {
                const double v = std::isfinite(e.value) ? e.value : 0.0;
                std::fprintf(out, "0 0 0 setrgbcolor %f %f moveto (%.2f) show\n", 147.0, 96.5 - 5 * i, v);
            }
        }
        if (pool)
            std::fprintf(out, "0 0 0 setrgbcolor %f %f moveto (Number) show\n", 147.0, 101.5);
        else
            std::fprintf(out, "0 0 0 setrgbcolor %f %f moveto (-log10(P)) show\n", 147.0, 101.5);
        std::fputs("0.353357 0.353357 scale\n", out);
    }

    writeChromosomeArea(out);
    std::fputs("0.95 setgray\n", out);
    writeBackground(out, snps, regions, "stroke");

    const SnpRecord* snp = snps.records.data();
    // Each bar sets its own colour, so a block needs nothing from the one before it and can be
    // formatted separately. Only the first SNP's grey level counts for a segment.
    writeBlocksInOrder(out, static_cast<long>(segments.size()), kSegmentsPerBlock, workers,
                       [&](long first, long end, ByteBlock& block) {
                           for (long k = first; k < end; ++k) {
                               const SegmentEnds& e = segments[static_cast<size_t>(k)];
                               const Rgb c = colourRamp(static_cast<double>(grayLevel[static_cast<size_t>(e.first)]));
                               appendFixed(block, c.red);
                               appendLiteral(block, " ");
                               appendFixed(block, c.green);
                               appendLiteral(block, " ");
                               appendFixed(block, c.blue);
                               appendLiteral(block, " setrgbcolor\n");
                               appendSegmentBar(block, snp[e.first], snp[e.last]);
                           }
                       });
    file.close();
}

void writePoolGenomeFigure(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                           std::span<const uint64_t> overlap, SegmentMarks& marks, std::span<float> grayLevel,
                           int32_t largeGap, const PoolFileNames& names, int pool, uint32_t maxOverlap) {
    const int analysed = snps.lastChromosome - 1;
    // Chromosome by chromosome on threads: the segments of equal count, and
    // the grey level of every SNP of the included regions.  With no RHS
    // anywhere so far (maximum 0) nothing has a count: every SNP and every
    // swatch is white and the legend reads 0.
    const double M = static_cast<double>(maxOverlap);
    const uint64_t* value = overlap.data();
    float* gray = grayLevel.data();
    // The cube keeps low counts pale: with M = 10, a count of 5 gives 1 - 0.125 = 0.875 and a
    // count of 10 gives 0, which is black. maxOverlap must be no less than the counts drawn, or
    // grey levels fall below 0.
    forEachChromosomeRange(snps, workers, [&](int c, int32_t lo, int32_t hi) {
        if (c < analysed) markSegments(snps, regions, largeGap, 0, SegmentLevel::byValue, overlap, marks, c);
        forEachRegionSnpInRange(regions, lo, hi, [&](int32_t j) {
            const double v = static_cast<double>(value[j]);
            gray[j] = M > 0 ? static_cast<float>(1 - v * v * v / M / M / M) : 1.0f;
        });
    });
    GenomeLegend legend;
    // Same formula as for the SNPs, so swatches match bars: with M = 10 the values are 10, 8, 6, 4
    // and 2, and the second has grey level 1 - 0.512 = 0.488.
    for (int i = 0; i < 5; ++i) {
        const double value = M * (5 - i) / 5;
        legend[static_cast<size_t>(i)] = {M > 0 ? 1 - value * value * value / M / M / M : 1.0, value};
    }

    // Must follow the marking above; one list serves both files, so they show the same segments.
    const std::vector<SegmentEnds> segments = segmentsInRegions(marks, regions, workers);
    const std::string& dir = names.outputDir;
    const std::string& name = names.poolName;
    writeGenomeFigure(folder, workers, snps, regions, grayLevel, legend,
                      outputNames::outputPath(dir, outputNames::sharingFile(name, "ps")), pool, segments);
    writeSegmentText(folder, workers, snps, overlap, outputNames::outputPath(dir, outputNames::sharingFile(name, "txt")),
                     "", segments);
}

}  // namespace trevasc
