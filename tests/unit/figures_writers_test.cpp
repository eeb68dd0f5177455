// The genome figure, its text, the black-and-white parts and the level texts,
// byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/outputFile.h"
#include "common/partFiles.h"
#include "figures/chromosomeParts.h"
#include "figures/genomeFigure.h"
#include "figures/levelText.h"
#include "figures/segmentText.h"
#include "figures/segments.h"
#include "rhs/runState.h"
#include "testkit.h"

using namespace trevasc;
using testkit::makeStore;
using testkit::readFile;
using testkit::TempDir;

namespace {

// The coverage marks of the chromosome in the working arrays, as the level
// text reads them.
RhsCoverage coverageOf(const ChrWork& w) {
    // The result points into w.inRHS, so w must outlive it and the vector must not be resized
    // meanwhile. Empty marks are passed as a null pointer.
    return {w.inRHS.empty() ? nullptr : w.inRHS.data(), w.first, w.count, w.subjects};
}

// The expected opening text of the genome figure, the combined prologue and the selection
// prologue. The last scale undoes the 2.83 one, as 1 / 2.83 is about 0.353357. The loop writes the
// numbers 1 to 22 at height ((n - 1) * 0.75 + 1.15) * 18, so 20.7 for 1 and 34.2 for 2.
const char* const kFrame =
    "%!PS-Adobe-3.1 EPSF-3.0\n"
    "%%BoundingBox: 0 0 520 452\n"
    "28.3 28.3 translate\n"
    "/str 20 string def\n"
    "/Helvetica findfont 12 scalefont setfont\n"
    "1 1 22 { dup -8 exch 1 sub 0.75 mul 1.15 add 18 mul moveto (22) stringwidth pop 2 div neg 0 rmoveto str cvs "
    "dup stringwidth pop 2 div neg 0 rmoveto show } for\n"
    "2.83 2.83 scale\n"
    "0 setgray\n"
    "0.5 setlinewidth\n"
    "25 0 moveto 29 -2.5 lineto 29 -1.75 lineto 82 -1.75 lineto 82 1.75 lineto 29 1.75 lineto 29 2.5 lineto "
    "closepath stroke\n"
    "150 0 moveto 146 -2.5 lineto 146 -1.75 lineto 92 -1.75 lineto 92 1.75 lineto 146 1.75 lineto 146 2.5 lineto "
    "closepath stroke\n"
    "/Helvetica findfont 5 scalefont setfont\n"
    "10 -1.5 moveto (p-ter) show\n"
    "165 -1.5 moveto (q-ter) dup stringwidth pop neg 0 rmoveto show\n"
    "0.353357 0.353357 scale\n";

// From here on x counts SNPs and y counts rows: the scale makes one SNP 0.02 wide and one unit of
// height 18. The closing grey is for the background that follows; the selection prologue, which
// has none, ends without it.
const char* const kArea =
    "0 setlinewidth\n"
    "1 setgray\n"
    "0.02 18 scale\t0 1 moveto 24572.955 0 rlineto 0 22.5 rlineto -24572.955 0 rlineto 0 1 lineto closepath "
    "stroke\n"
    "0.95 setgray\n";

// The expected background of the three regions that sixSnps sets, painted with stroke or fill.
// Each line holds the chromosome, then x. The row's lower edge is (chromosome - 1) * 0.75 + 1 and
// its height 0.5, so chromosome 2 spans 1.75 to 2.25.
std::string background(const char* paint) {
    // A std::string lets the literals on both sides be joined with +.
    std::string p = paint;
    return "1\t1.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\n"
           "1\t1.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath " + p + "\n"
           "1\t1.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\n"
           "1\t4.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath " + p + "\n"
           "2\t5.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\n"
           "2\t6.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath " + p + "\n";
}

// Chromosome 1: four SNPs, chromosome 2: two SNPs, chromosome 3 is X.
testkit::FigureStore sixSnps(std::vector<uint64_t> counts, const std::string& dir) {
    // counts needs six entries, one for each SNP in this order. They are the patients' counts; a
    // test for the controls sets that slot itself.
    testkit::FigureStore s = makeStore({{1, 10000, 0.5, counts[0]},
                         {1, 20000, 1.0, counts[1]},
                         {1, 30000, 1.5, counts[2]},
                         {1, 40000, 2.0, counts[3]},
                         {2, 50000, 0.1, counts[4]},
                         {2, 60000, 0.2, counts[5]}},
                        3);
    // Regions are inclusive pairs of indexes from 0 over the whole store, while the figure counts
    // x from 1 and does not restart at a chromosome: {4, 5} is drawn from 5 to 6 on chromosome 2.
    // {0, 0} covers a region of a single SNP.
    s.regions.background = {{0, 0}, {0, 3}, {4, 5}};
    s.settings.outputDir = dir;
    return s;
}

std::string legendLine(int i, const char* rgb, const std::string& label) {
    char buf[256];
    // A line with three six-decimal colours and a short label takes about 160 characters; snprintf
    // would cut a longer one at 255.
    std::snprintf(buf, sizeof buf,
                  "140 %d moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath %s setrgbcolor fill 0 0 0 "
                  "setrgbcolor 147.000000 %.6f moveto (%s) show\n",
                  95 - 5 * i, rgb, 96.5 - 5 * i, label.c_str());
    return buf;
}

// Both lists need five entries, from the highest value down. The heading comes last in the text
// but sits above the first row, and the closing scale takes back the 2.83 at the start.
std::string poolLegend(const std::vector<const char*>& rgb, const std::vector<std::string>& labels) {
    std::string s = "2.83 2.83 scale\n/Helvetica findfont 4 scalefont setfont\n";
    for (int i = 0; i < 5; ++i) s += legendLine(i, rgb[static_cast<size_t>(i)], labels[static_cast<size_t>(i)]);
    return s + "0 0 0 setrgbcolor 147.000000 101.500000 moveto (Number) show\n0.353357 0.353357 scale\n";
}

// The expected colours follow three bands: blue is 3g, then green is 3(g - 0.33), then red is 3(g
// - 0.67). So 0.2 gives blue 0.6, 0.5 gives green 0.51 and 1 gives red 0.99.
TEST(ColourRamp, Boundaries) {
    struct {
        double g, r, gr, b;
    } cases[] = {{0, 0, 0, 0}, {0.2, 0, 0, 0.6}, {0.33, 0, 0, 1}, {0.5, 0, 0.51, 1},
                 {0.67, 0, 1, 1}, {1, 0.99, 1, 1}};
    for (auto& k : cases) {
        Rgb c = colourRamp(k.g);
        EXPECT_NEAR(c.red, k.r, 1e-12) << k.g;
        EXPECT_NEAR(c.green, k.gr, 1e-12) << k.g;
        EXPECT_NEAR(c.blue, k.b, 1e-12) << k.g;
    }
    // 0.33 and 0.67 themselves fall into the upper band.
    EXPECT_EQ(colourRamp(0.33).green, 0.0);
    // At 0.67 the middle band would give a green of 1.02, above the range of a colour, so the
    // upper band has to take over at the limit itself.
    EXPECT_EQ(colourRamp(0.67).red, 0.0);
    // Not a number (0 divided by 0) is drawn white, never as "nan".
    Rgb n = colourRamp(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR(n.red, 0.99, 1e-12);
    EXPECT_EQ(n.green, 1.0);
    EXPECT_EQ(n.blue, 1.0);
}

TEST(GenomeFigure, PoolFigureAndTextByteForByte) {
    TempDir dir;
    // SNPs 0 and 1 share the value 5 and form one segment, SNPs 2 and 5 stand alone, and the two
    // zeros are left out of both files.
    testkit::FigureStore s = sixSnps({5, 5, 2, 0, 0, 1}, dir.path);
    trevasc::Run run;
    run.maxOverlap = 5;
    // No markSegments call comes first: this function marks the segments and fills grayLevel
    // itself before it writes the figure and the text.
    writePoolGenomeFigure(s.output, s.workers, s.snps, s.regions, s.overlaps.of(kPatients), s.marks, s.shading.grayLevel,
                          s.settings.largeGap, poolFileNames(s.settings, kPatients), kPatients, run.maxOverlap);

    std::string want = kFrame;
    // The colours come from the grey level 1 - (count / maximum)^3 put through the ramp. For 4 of
    // 5 that is 1 - 64 / 125 = 0.488, so green is 3 * (0.488 - 0.33) = 0.474 and blue is 1.
    want += poolLegend({"0.000000 0.000000 0.000000", "0.000000 0.474000 1.000000", "0.342000 1.000000 1.000000",
                        "0.798000 1.000000 1.000000", "0.966000 1.000000 1.000000"},
                       {"5", "4", "3", "2", "1"});
    want += kArea;
    want += background("stroke");
    // Each segment is one closed path, opened by its start line and closed and filled by its end
    // line, so the two must stay paired and in this order. PostScript skips the text after the
    // percent signs; the number after start is the SNP's index from 0, one less than x.
    want += "0.000000 0.000000 0.000000 setrgbcolor\n"
            "1\t1.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%rs1\tstart\t0\n"
            "1\t2.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%rs2\tend\n"
            "0.798000 1.000000 1.000000 setrgbcolor\n"
            "1\t3.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%rs3\tstart\t2\n"
            "1\t3.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%rs3\tend\n"
            "0.966000 1.000000 1.000000 setrgbcolor\n"
            "2\t6.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%rs6\tstart\t5\n"
            "2\t6.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%rs6\tend\n";
    EXPECT_EQ(readFile(dir / "QZ_NoStSharingRHSs_PatientPool.ps"), want);

    // The columns are chromosome, position, genetic position, name, count and mark. A segment of
    // one SNP still takes two lines, so starts and ends stay paired.
    EXPECT_EQ(readFile(dir / "QZ_NoStSharingRHSs_PatientPool.txt"),
              "1\t10000\t0.500000\trs1\t5\tstart\n"
              "1\t20000\t1.000000\trs2\t5\tend\n"
              "1\t30000\t1.500000\trs3\t2\tstart\n"
              "1\t30000\t1.500000\trs3\t2\tend\n"
              "2\t60000\t0.200000\trs6\t1\tstart\n"
              "2\t60000\t0.200000\trs6\t1\tend\n");
    // The writer leaves its grey levels in the store: count 2 of 5 gives 1 - 8 / 125 = 0.936, and
    // count 0 gives 1.
    EXPECT_FLOAT_EQ(s.shading.grayLevel[2], 1 - 8.0f / 125);
    EXPECT_FLOAT_EQ(s.shading.grayLevel[3], 1.0f);
}

TEST(GenomeFigure, LegendOfSevenAndScalingByLargerMaximum) {
    TempDir dir;
    // The controls' own maximum is 3, the run's (from the patients) 6.
    testkit::FigureStore s = sixSnps({3, 3, 0, 0, 0, 0}, dir.path);
    // Only SNP 0 gets a control count. The patients also have 3 at SNP 1, so a writer that read
    // the wrong slot would end the segment at rs2 instead of rs1.
    s.overlaps.slot[kControls][0] = 3;
    trevasc::Run run;
    run.maxOverlap = 6;
    writePoolGenomeFigure(s.output, s.workers, s.snps, s.regions, s.overlaps.of(kControls), s.marks, s.shading.grayLevel,
                          s.settings.largeGap, poolFileNames(s.settings, kControls), kControls, run.maxOverlap);
    const std::string ps = readFile(dir / "QZ_NoStSharingRHSs_ControlPool.ps");
    // Legend 6, 4, 3, 2, 1 (6, 4.8, 3.6, 2.4, 1.2 cut toward zero).
    for (const char* label : {"(6) show", "(4) show", "(3) show", "(2) show", "(1) show"})
        EXPECT_NE(ps.find(label), std::string::npos) << label;
    // Count 3 of 6: grey level 7/8, light cyan.
    EXPECT_NE(ps.find("0.615000 1.000000 1.000000 setrgbcolor\n1\t1.000000\t"), std::string::npos);
    EXPECT_EQ(readFile(dir / "QZ_NoStSharingRHSs_ControlPool.txt"), "1\t10000\t0.500000\trs1\t3\tstart\n"
                                                                "1\t10000\t0.500000\trs1\t3\tend\n");

    // The same files are written again with another maximum: 7, 5.6, 4.2, 2.8 and 1.4 are cut to
    // 7, 5, 4, 2 and 1.
    run.maxOverlap = 7;
    writePoolGenomeFigure(s.output, s.workers, s.snps, s.regions, s.overlaps.of(kControls), s.marks, s.shading.grayLevel,
                          s.settings.largeGap, poolFileNames(s.settings, kControls), kControls, run.maxOverlap);
    const std::string seven = readFile(dir / "QZ_NoStSharingRHSs_ControlPool.ps");
    // Each search starts where the last label was found, so the order of the rows is checked too,
    // with the heading after them. Once a label is missing, the later searches fail as well.
    size_t at = 0;
    for (const char* label : {"(7) show", "(5) show", "(4) show", "(2) show", "(1) show", "(Number) show"}) {
        size_t next = seven.find(label, at);
        EXPECT_NE(next, std::string::npos) << label;
        at = next;
    }
}

TEST(GenomeFigure, MaximumOfZeroGivesAWhiteLegendWithoutNan) {
    TempDir dir;
    testkit::FigureStore s = sixSnps({0, 0, 0, 0, 0, 0}, dir.path);
    trevasc::Run run;
    // With a maximum of 0 each share would be 0 divided by 0. The legend must then show five white
    // rows labelled 0, and the grey levels must be exactly 1.
    run.maxOverlap = 0;
    writePoolGenomeFigure(s.output, s.workers, s.snps, s.regions, s.overlaps.of(kPatients), s.marks, s.shading.grayLevel,
                          s.settings.largeGap, poolFileNames(s.settings, kPatients), kPatients, run.maxOverlap);
    const char* white = "0.990000 1.000000 1.000000";
    std::string want = kFrame;
    want += poolLegend({white, white, white, white, white}, {"0", "0", "0", "0", "0"});
    want += kArea;
    want += background("stroke");
    EXPECT_EQ(readFile(dir / "QZ_NoStSharingRHSs_PatientPool.ps"), want);
    EXPECT_EQ(readFile(dir / "QZ_NoStSharingRHSs_PatientPool.txt"), "");
    for (const float g : s.shading.grayLevel) EXPECT_EQ(g, 1.0f);
}

TEST(GenomeFigure, SignificanceLegendOtherSlotsAndNonNumbers) {
    TempDir dir;
    testkit::FigureStore s = sixSnps({0, 0, 0, 0, 0, 0}, dir.path);
    GenomeLegend legend;
    // The values fall in fifths from 4.62, so the second is 3.696 and is printed as 3.70. The grey
    // levels use the same cube as the counts, from 0 (black) in row 0.
    for (int i = 0; i < 5; ++i) {
        legend[i].value = 4.62 * (5 - i) / 5;
        legend[i].grayLevel = 1 - std::pow((5 - i) / 5.0, 3);
    }
    // The last row is made not a number in both fields; it must come out as 0.00 in white.
    legend[4].value = std::numeric_limits<double>::quiet_NaN();
    legend[4].grayLevel = std::numeric_limits<double>::quiet_NaN();
    // For this slot the legend is headed -log10(P) and its values have two decimals, where the
    // pool figures show whole numbers under Number.
    writeGenomeFigure(s.output, s.workers, s.snps, s.regions, s.marks, s.shading.grayLevel, legend, dir / "sig.ps",
                      kComparisonSlot);
    const std::string sig = readFile(dir / "sig.ps");
    EXPECT_NE(sig.find("140 95 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.000000 0.000000 0.000000 "
                       "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 96.500000 moveto (4.62) show\n"),
              std::string::npos);
    EXPECT_NE(sig.find("(3.70) show\n"), std::string::npos);
    EXPECT_NE(sig.find("140 75 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.990000 1.000000 1.000000 "
                       "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 76.500000 moveto (0.00) show\n"),
              std::string::npos);
    EXPECT_NE(sig.find("0 0 0 setrgbcolor 147.000000 101.500000 moveto (-log10(P)) show\n0.353357 0.353357 scale\n"),
              std::string::npos);
    EXPECT_EQ(sig.find("nan"), std::string::npos);

    // Slot 3 gets no legend although one is passed in, so the area follows straight after the
    // frame. No segments were marked, so the background ends the figure.
    writeGenomeFigure(s.output, s.workers, s.snps, s.regions, s.marks, s.shading.grayLevel, legend, dir / "none.ps", 3);
    EXPECT_EQ(readFile(dir / "none.ps"), std::string(kFrame) + kArea + background("stroke"));
}

TEST(GenomeFigure, UnwritablePathEndsTheRun) {
    testkit::FigureStore s = sixSnps({0, 0, 0, 0, 0, 0}, "/nonexistent-dir");
    trevasc::Run run;
    try {
        writePoolGenomeFigure(s.output, s.workers, s.snps, s.regions, s.overlaps.of(kPatients), s.marks, s.shading.grayLevel,
                              s.settings.largeGap, poolFileNames(s.settings, kPatients), kPatients, run.maxOverlap);
        // FAIL returns from the test rather than throwing, so the handler below does not catch it;
        // it is reached only when the writer did not stop.
        FAIL();
    } catch (const FatalError& e) {
        // The message names the .ps file, so the figure is opened before the text file.
        EXPECT_EQ(e.message(), "ERROR: Can't output\"/nonexistent-dir/QZ_NoStSharingRHSs_PatientPool.ps\"\n");
    }
    try {
        writeSegmentText(s.output, s.workers, s.snps, s.regions, s.marks, s.overlaps.of(kPatients), "/nonexistent-dir/a.txt",
                         "");
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "ERROR: Can't output\"/nonexistent-dir/a.txt\"\n");
    }
}

TEST(GenomeFigure, StartEndTextHeader) {
    TempDir dir;
    testkit::FigureStore s = sixSnps({0, 0, 0, 0, 0, 4}, dir.path);
    // writeSegmentText prints the marks it finds, so they must be set first. Only chromosome 2 is
    // marked here, where SNP 5 with count 4 is a segment of its own.
    markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, s.overlaps.of(kPatients), s.marks,
                 1);
    // The header is given without a line end; the writer adds it.
    writeSegmentText(s.output, s.workers, s.snps, s.regions, s.marks, s.overlaps.of(kPatients), dir / "t.txt", "head line");
    EXPECT_EQ(readFile(dir / "t.txt"), "head line\n2\t60000\t0.200000\trs6\t4\tstart\n2\t60000\t0.200000\trs6\t4\tend\n");
}

TEST(Prologues, CombinedAndSelection) {
    TempDir dir;
    testkit::FigureStore s = sixSnps({0, 0, 0, 0, 0, 0}, dir.path);
    {
        // The inner scope ends the OutputFile before the file is read back, as text may still be
        // buffered while it is open.
        OutputFile f(s.output, dir / "c.ps", "unwritable");
        // The background is filled here, where the genome figure strokes it. The closing 0 setgray
        // matters because the chromosome parts set no colour of their own and would otherwise be
        // drawn in the background's grey.
        writeCombinedPrologue(f.get(), s.snps, s.regions);
    }
    EXPECT_EQ(readFile(dir / "c.ps"), std::string(kFrame) + kArea + background("fill") + "0 setgray\n");
    {
        OutputFile f(s.output, dir / "s.ps", "unwritable");
        writeSelectionPrologue(f.get());
    }
    std::string area = kArea;
    // The selection prologue draws no background, so the grey that prepares for it is cut from the
    // expected text.
    area.resize(area.size() - std::string("0.95 setgray\n").size());
    EXPECT_EQ(readFile(dir / "s.ps"), std::string(kFrame) + area + "0 setgray\n");
}

TEST(BlackAndWhite, FigureAndTextPartsOfOneChromosome) {
    TempDir dir;
    testkit::FigureStore s = sixSnps({5, 5, 2, 0, 2, 2}, dir.path);
    // The counts 5, 5 and 2 reach level 2 and join into one segment from SNP 0 to SNP 2; by value
    // they would make two.
    markSegments(s.snps, s.regions, s.settings.largeGap, 2, SegmentLevel::reached, s.overlaps.of(kPatients), s.marks,
                 0);
    writeChromosomeFigurePart(s.output, s.snps, s.regions, s.marks, dir / "p.ps", 0);
    writeChromosomeTextPart(s.output, s.snps, s.regions, s.marks, dir / "p.txt", 0);
    // A part holds just the segment lines, without frame or colour, so that it can follow a
    // prologue. Its text has no count column, since a segment of a level can span several counts.
    EXPECT_EQ(readFile(dir / "p.ps"),
              "1\t1.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%rs1\tstart\t0\n"
              "1\t3.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%rs3\tend\n");
    EXPECT_EQ(readFile(dir / "p.txt"), "1\t10000\t0.500000\trs1\tstart\n1\t30000\t1.500000\trs3\tend\n");

    // Chromosome 2 is not marked yet, and a region reaching into it from
    // chromosome 1 contributes nothing to either chromosome.
    testkit::setRegions(s, {{2, 4}, {5, 5}});
    // SNP 4 also has the count 2, but it lies only in the region that crosses the chromosomes, so
    // SNP 5 alone is marked.
    markSegments(s.snps, s.regions, s.settings.largeGap, 2, SegmentLevel::reached, s.overlaps.of(kPatients), s.marks,
                 1);
    writeChromosomeFigurePart(s.output, s.snps, s.regions, s.marks, dir / "q.ps", 1);
    writeChromosomeTextPart(s.output, s.snps, s.regions, s.marks, dir / "q.txt", 1);
    EXPECT_EQ(readFile(dir / "q.ps"),
              "2\t6.000000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%rs6\tstart\t5\n"
              "2\t6.000000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%rs6\tend\n");
    EXPECT_EQ(readFile(dir / "q.txt"), "2\t60000\t0.200000\trs6\tstart\n2\t60000\t0.200000\trs6\tend\n");

    try {
        writeChromosomeFigurePart(s.output, s.snps, s.regions, s.marks, "/nonexistent-dir/x.ps", 0);
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "ERROR: Can't output\"/nonexistent-dir/x.ps\"\n");
    }
}

// Three subjects on chromosome 1: a level-2 segment from SNP 0 to SNP 2, where
// subjects 1 and 2 cover its start and subjects 2 and 3 its end.
TEST(LevelText, NamesTheCoveringSubjectsAndAppendsLaterChromosomes) {
    TempDir dir;
    testkit::FigureStore s = sixSnps({2, 3, 2, 0, 2, 0}, dir.path);
    // The names are read back through kPatients below, so these two lines rely on that slot having
    // index 0.
    s.settings.poolSize[0] = 3;
    // The three paths differ in their folders on purpose: the text must show only the file name
    // after the last slash.
    s.settings.genotypeFiles[0] = {"data/p1.txt", "p2.txt", "/x/y/p3.txt"};
    trevasc::Run run;
    // One flag for each level, indexed by the level itself, so levels 0 to 3 need four entries. A
    // flag of 0 makes the next write of that level start its file anew.
    run.levelTextStarted.assign(4, 0);
    ChrWork& w = run.work;
    w.c = 0;
    w.first = 0;
    w.count = 4;
    w.subjects = 4;
    // One row of w.count marks for each subject, so subject 3 at SNP 2 is entry 2 * 4 + 2 = 10.
    // Column 0 names subjects 1 and 2, column 2 names subjects 2 and 3. The fourth row has no file
    // name and stays 0.
    w.inRHS = {1, 1, 0, 0,  // subject 1
               1, 1, 1, 0,  // subject 2
               0, 1, 1, 0,  // subject 3
               0, 0, 0, 0};
    {
        // Text from an earlier run must vanish: the first write of a level replaces the file.
        std::FILE* f = std::fopen((dir / "l.txt").c_str(), "w");
        std::fputs("left over\n", f);
        std::fclose(f);
    }
    markSegments(s.snps, s.regions, s.settings.largeGap, 2, SegmentLevel::reached, s.overlaps.of(kPatients), s.marks,
                 0);
    // The last three numbers are the pool size, the level and the chromosome's index. The level
    // picks the flag; the segments come from the marks.
    writeLevelText(s.output, s.snps, s.regions, s.marks, s.settings.genotypeFiles[kPatients], coverageOf(run.work),
                   run.levelTextStarted, dir / "l.txt", 3, 2, 0);
    const std::string first =
        "1\t10000\t0.500000\trs1\tstart\tSubjects\t p1.txt p2.txt\n"
        "1\t30000\t1.500000\trs3\tend\tSubjects\t p2.txt p3.txt\n";
    EXPECT_EQ(readFile(dir / "l.txt"), first);
    EXPECT_EQ(run.levelTextStarted[2], 1);

    // The next chromosome of the level appends; the marks of another
    // chromosome are not at hand, so no subject is named.
    markSegments(s.snps, s.regions, s.settings.largeGap, 2, SegmentLevel::reached, s.overlaps.of(kPatients), s.marks,
                 1);
    // The flag of level 2 is now 1, so the file is opened for appending. The coverage still holds
    // SNPs 0 to 3, while this segment is at SNP 4; the label stays, with nothing after its tab.
    writeLevelText(s.output, s.snps, s.regions, s.marks, s.settings.genotypeFiles[kPatients], coverageOf(run.work),
                   run.levelTextStarted, dir / "l.txt", 3, 2, 1);
    EXPECT_EQ(readFile(dir / "l.txt"), first + "2\t50000\t0.100000\trs5\tstart\tSubjects\t\n"
                                            "2\t50000\t0.100000\trs5\tend\tSubjects\t\n");

    // A pool without subjects has no label.
    writeLevelText(s.output, s.snps, s.regions, s.marks, s.settings.genotypeFiles[kPatients], coverageOf(run.work),
                   run.levelTextStarted, dir / "z.txt", 0, 3, 1);
    // SNP 4 has the count 2 yet is printed for level 3: the writer takes the marks as they stand
    // and does not compare counts with the level.
    EXPECT_EQ(readFile(dir / "z.txt"), "2\t50000\t0.100000\trs5\tstart\n2\t50000\t0.100000\trs5\tend\n");

    try {
        // Level 2 has already started, so this covers a failed open for appending, which ends the
        // run like a failed first open.
        writeLevelText(s.output, s.snps, s.regions, s.marks, s.settings.genotypeFiles[kPatients], coverageOf(run.work),
                       run.levelTextStarted, "/nonexistent-dir/l.txt", 3, 2, 0);
        FAIL();
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "ERROR: Can't output\"/nonexistent-dir/l.txt\"\n");
    }
}

TEST(JoinParts, LinesOfAnyLengthAndAnyLineEnd) {
    TempDir dir;
    OutputFolder folder;
    const std::string longLine(25000, 'x');
    // CR LF, a lone CR and a lone LF each end one line, empty lines are kept, and a last line
    // without an end gets one. An empty part adds nothing, but a single CR is one empty line. The
    // 25000 characters must come through as one line.
    struct {
        std::string in, out;
    } cases[] = {{"a\nb\n", "a\nb\n"},
                 {"a\r\nb\rc\n\nd", "a\nb\nc\n\nd\n"},
                 {"", ""},
                 {"\r", "\n"},
                 {longLine + "\n" + "tail\n", longLine + "\ntail\n"}};
    for (auto& k : cases) {
        {
            // Binary mode keeps the line ends exactly as the case gives them.
            std::FILE* f = std::fopen((dir / "part").c_str(), "wb");
            std::fwrite(k.in.data(), 1, k.in.size(), f);
            std::fclose(f);
        }
        {
            // Opening the file anew for each case drops the lines of the previous one. The scope
            // closes it before it is read.
            OutputFile out(folder, dir / "joined", "unwritable");
            ASSERT_TRUE(appendPartLines(folder, out.get(), dir / "part"));
        }
        EXPECT_EQ(readFile(dir / "joined"), k.out) << k.in.substr(0, 20);
    }
    OutputFile out(folder, dir / "joined", "unwritable");
    // A part that cannot be opened is reported by the return value, not by a FatalError, so the
    // caller has to check it.
    EXPECT_FALSE(appendPartLines(folder, out.get(), dir / "missing"));
}

}  // namespace
