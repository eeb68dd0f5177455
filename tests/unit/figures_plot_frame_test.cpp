// The opening of the line plots, line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "figures/plotFrame.h"
#include "figures/segments.h"

using namespace trevasc;

namespace {

// Checks the PostScript that drawAxes writes at the start of a line plot, byte by byte and in its
// order of lines. This helper runs drawAxes on a temporary file and hands the text back as a
// string, so no named file is left behind. Two tests compare the complete text for one logarithmic
// and one linear x axis, and another shows what the clip flag adds. The table tests then vary one
// axis range at a time, pick out lines with linesWith, and compare the number of intervals and the
// labels.
std::string opening(double xMax, double yMax, int logXAxis, bool clip, const char* xTitle = "X title",
                    const char* yTitle = "Y title") {
    FILE* f = std::tmpfile();
    drawAxes(f, xMax, yMax, logXAxis, xTitle, yTitle, clip);
    std::string text;
    // The rewind is needed between writing and reading the same stream; it also flushes what
    // drawAxes wrote and puts the position back to the first byte.
    std::rewind(f);
    int ch;
    while ((ch = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(ch));
    std::fclose(f);
    return text;
}

// Matches by plain substring, so the caller's word must carry enough context, such as a leading
// slash or space, to tell a definition from a use.
std::vector<std::string> linesWith(const std::string& text, const std::string& word) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (line.find(word) != std::string::npos) out.push_back(line);
        at = end + 1;
    }
    return out;
}

// An index past the end gives a text that no expected line equals, so a missing line shows up as a
// failed comparison instead of an out-of-range access.
std::string lineOf(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : "<none>"; }

// These are plain strings, not printf formats, so the two percent signs before BoundingBox stand
// in the output as two. The axis lengths 180 and 120 are the same whatever the data range.
const char* const kFixedTop =
    "%!PS-Adobe-3.1 EPSF-3.0\n"
    "%%BoundingBox: 0 56 596 497\n"
    "/maxXAxis 180 def\n"
    "/maxYAxis 120 def\n";
// Follows the nXTics and nYTics definitions, which the two tick loops use as soon as they run. The
// scale is 72 / 25.4, so units after it are millimetres. A call such as "(0.01) 2 dXTics" with 4
// intervals centres its label at 180 / 4 * 2 = 90.
const char* const kProcedures =
    "/dXTics { maxXAxis nXTics div exch mul 0 moveto 0 -7 rmoveto dup stringwidth pop 2 div neg 0 rmoveto show } def\n"
    "/dYTics { maxYAxis nYTics div mul 0 exch moveto dup stringwidth pop neg 0 rmoveto -5 -1 rmoveto show } def\n"
    "2.834645669 2.834645669 scale 20 40 translate\n"
    "0.5 setlinewidth\n"
    "0 setgray\n"
    "maxXAxis 0 moveto 0 0 lineto 0 maxYAxis lineto stroke\n"
    "0 maxXAxis nXTics div maxXAxis { 0 moveto 0 -2.5 rlineto stroke } for\n"
    "0 maxYAxis nYTics div maxYAxis { 0 exch moveto -2.5 0 rlineto stroke } for\n"
    "/Helvetica findfont 5 scalefont setfont\n";

}  // namespace

// With the logarithmic axis the x labels are decades, 0.0001 to 1.0, giving 4 intervals and 5
// labels. Here too the y labels follow both titles, and the clip path closes the text.
TEST(PlotsDrawAxes, GeneLocationOpeningWholeFile) {
    // The conversion to std::string is required, because two char pointers cannot be added.
    const std::string want = std::string(kFixedTop) +
                             "/nXTics 4 def\n"
                             "/nYTics 5 def\n" +
                             kProcedures +
                             "(0.0001) 0 dXTics\n"
                             "(0.001) 1 dXTics\n"
                             "(0.01) 2 dXTics\n"
                             "(0.1) 3 dXTics\n"
                             "(1.0) 4 dXTics\n"
                             "maxXAxis 2 div -14 moveto (Frequency of the gene in population) dup stringwidth pop 2 "
                             "div neg 0 rmoveto show\n"
                             "-10 maxYAxis 7 add moveto (Probability of the gene to be located in RHS overlap) show\n"
                             "(   0.0) 0 dYTics\n"
                             "(   0.2) 1 dYTics\n"
                             "(   0.4) 2 dYTics\n"
                             "(   0.6) 3 dYTics\n"
                             "(   0.8) 4 dYTics\n"
                             "(   1.0) 5 dYTics\n"
                             "0 0 moveto maxXAxis 0 lineto maxXAxis maxYAxis lineto 0 maxYAxis lineto closepath clip\n"
                             "newpath\n";
    EXPECT_EQ(opening(1.0, 1.0, 1, true, "Frequency of the gene in population",
                      "Probability of the gene to be located in RHS overlap"),
              want);
}

// A y range of 0.2 gives 10 intervals of 0.02, so the last label has index 10.
TEST(PlotsDrawAxes, WithoutClipStopsAfterYLabels) {
    const std::string clipped = opening(5, 0.2, 0, true);
    const std::string plain = opening(5, 0.2, 0, false);
    const std::string clipLines =
        "0 0 moveto maxXAxis 0 lineto maxXAxis maxYAxis lineto 0 maxYAxis lineto closepath clip\nnewpath\n";
    // Appending the two clip lines to the plain text must give the clipped text exactly, which
    // proves that the flag changes nothing earlier.
    EXPECT_EQ(plain + clipLines, clipped);
    // The expected ending is 18 characters long, newline included.
    EXPECT_EQ(plain.substr(plain.size() - 18), "( 0.20) 10 dYTics\n");
}

TEST(PlotsDrawAxes, LinearAxisWholeFile) {
    // Linear x axis: the labels come before the titles, the y labels after.
    const std::string want = std::string(kFixedTop) +
                             "/nXTics 5 def\n"
                             "/nYTics 5 def\n" +
                             kProcedures +
                             "( 0.00) 0 dXTics\n"
                             "( 0.01) 1 dXTics\n"
                             "( 0.02) 2 dXTics\n"
                             "( 0.03) 3 dXTics\n"
                             "( 0.04) 4 dXTics\n"
                             "( 0.05) 5 dXTics\n"
                             "maxXAxis 2 div -14 moveto (RHS cutoff in centimorgans) dup stringwidth pop 2 div neg 0 "
                             "rmoveto show\n"
                             "-10 maxYAxis 7 add moveto (Rate) show\n"
                             "(0.0000) 0 dYTics\n"
                             "(0.0002) 1 dYTics\n"
                             "(0.0004) 2 dYTics\n"
                             "(0.0006) 3 dYTics\n"
                             "(0.0008) 4 dYTics\n"
                             "(0.0010) 5 dYTics\n";
    // Ranges 0.05 and 0.001 lead to steps of 0.01 and 0.0002, five intervals on each axis.
    EXPECT_EQ(opening(0.05, 0.001, 0, false, "RHS cutoff in centimorgans", "Rate"), want);
}

// The count is of intervals, so one more label than that is expected. The label texts are whole
// lines, with index and procedure name.
struct XCase {
    double xMax;
    int count;
    std::string firstLabel, lastLabel;
};

// The step depends on the range: 5 / 0.5, 1 / 0.1, 2 / 0.2 and 0.2 / 0.02 give 10 intervals, while
// 0.6 / 0.05 gives 12. For 4.99999 the quotient 24.99995 is cut to 24, not rounded up, so the last
// label is 4.8. The blank after the bracket belongs to the label format and differs between steps.
TEST(PlotsDrawAxes, XTickTable) {
    const std::vector<XCase> cases = {
        {5, 10, "(0.0) 0 dXTics", "(5.0) 10 dXTics"},
        {1, 10, "(0.0) 0 dXTics", "(1.0) 10 dXTics"},
        {0.05, 5, "( 0.00) 0 dXTics", "( 0.05) 5 dXTics"},
        {2, 10, "(0.0) 0 dXTics", "(2.0) 10 dXTics"},
        {0.6, 12, "(0.00) 0 dXTics", "(0.60) 12 dXTics"},
        {0.2, 10, "(0.00) 0 dXTics", "(0.20) 10 dXTics"},
        {4.99999, 24, "(0.0) 0 dXTics", "(4.8) 24 dXTics"},  // not above 4.99999: step 0.2
        {0.005, 0, "( 0.00) 0 dXTics", "( 0.00) 0 dXTics"},  // below the smallest step
    };
    for (const XCase& c : cases) {
        SCOPED_TRACE(c.xMax);
        const std::string text = opening(c.xMax, 1.0, 0, true);
        // The slash restricts the match to the definition, since the procedures use nXTics without
        // it.
        EXPECT_EQ(lineOf(linesWith(text, "/nXTics "), 0), "/nXTics " + std::to_string(c.count) + " def");
        const auto labels = linesWith(text, " dXTics");
        // The procedure definition itself holds no " dXTics".
        ASSERT_EQ(labels.size(), static_cast<size_t>(c.count) + 1);
        // The size assertion above ends the test on a mismatch, so front and back have a label to
        // return even when the count is 0.
        EXPECT_EQ(labels.front(), c.firstLabel);
        EXPECT_EQ(labels.back(), c.lastLabel);
    }
}

// Holds only the bracketed texts; index and procedure name are added when comparing.
struct YCase {
    double yMax;
    int count;
    std::vector<std::string> labels;
};

// The steps are 0.2 for ranges 1.0 and 0.6, 0.02 for 0.2 and 0.1, then 0.002 and 0.0002. The last
// range gives 0.0001 / 0.0002 = 0.5, cut to 0 intervals.
TEST(PlotsDrawAxes, YTickTable) {
    const std::vector<YCase> cases = {
        {1.0, 5, {"(   0.0)", "(   0.2)", "(   0.4)", "(   0.6)", "(   0.8)", "(   1.0)"}},
        // 0.6 / 0.2 alone is 2.9999999999999996: the addend keeps the third interval.
        {0.6, 3, {"(   0.0)", "(   0.2)", "(   0.4)", "(   0.6)"}},
        // Exactly 0.2 is not above 0.2.
        {0.2, 10,
         {"( 0.00)", "( 0.02)", "( 0.04)", "( 0.06)", "( 0.08)", "( 0.10)", "( 0.12)", "( 0.14)", "( 0.16)",
          "( 0.18)", "( 0.20)"}},
        {0.1, 5, {"( 0.00)", "( 0.02)", "( 0.04)", "( 0.06)", "( 0.08)", "( 0.10)"}},
        {0.01, 5, {"(0.000)", "(0.002)", "(0.004)", "(0.006)", "(0.008)", "(0.010)"}},
        {0.001, 5, {"(0.0000)", "(0.0002)", "(0.0004)", "(0.0006)", "(0.0008)", "(0.0010)"}},
        // A range below the smallest step: a single label at 0.
        {0.0001, 0, {"(0.0000)"}},
    };
    for (const YCase& c : cases) {
        SCOPED_TRACE(c.yMax);
        const std::string text = opening(1.0, c.yMax, 1, false);
        EXPECT_EQ(lineOf(linesWith(text, "/nYTics "), 0), "/nYTics " + std::to_string(c.count) + " def");
        const auto labels = linesWith(text, " dYTics");
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(labels.size(), c.labels.size());
        for (size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(labels[i], c.labels[i] + " " + std::to_string(i) + " dYTics");
    }
}
