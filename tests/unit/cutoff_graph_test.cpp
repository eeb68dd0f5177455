// The graph of errors of the cutoff program: axis ranges from the best cutoff
// and the smallest total, and the curves on a filled table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "cutoff/graphOfErrors.h"
#include "cutoff/stepRates.h"
#include "cutoff/sweep.h"
#include "figures/plotFrame.h"
#include "figures/segments.h"

using namespace trevasc;
using namespace trevasc::cutoff;

namespace {

std::string capture(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    write(f);
    std::fflush(f);
    std::string s;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// A table with the false-negative rates of the sweep and the given summed
// false-positive rate per step (all of it as Type A).
ErrorRates table(const std::function<double(int)>& falsePositives) {
    ErrorRates r;
    for (int k = 1; k <= kSteps; ++k) {
        const double t = stepCutoff(k);
        r[static_cast<size_t>(k)] = ErrorRate{falsePositives(k), 0, falseNegative(0.06, t), falseNegative(0.1, t)};
    }
    return r;
}

// True when `text` stands in `out` at `pos`.
bool at(const std::string& out, size_t pos, const std::string& text) { return out.compare(pos, text.size(), text) == 0; }

std::string axes(double xMax, double yMax) {
    return capture([&](FILE* f) { drawAxes(f, xMax, yMax, 0, "RHS cutoff in centimorgans", "Rate", false); });
}

const char* const kLegend =
    "70 100 moveto\n"
    "90 100 lineto stroke\n"
    "93 99 moveto\n"
    "(Type A + Type B false positives) show\n"
    "[ 1 ] 0 setdash\n"
    "70 90 moveto\n"
    "90 90 lineto stroke\n"
    "93 89 moveto\n"
    "(False negative m+n=6) show\n"
    "[ 3 ] 0 setdash\n"
    "70 80 moveto\n"
    "90 80 lineto stroke\n"
    "93 79 moveto\n"
    "(False negative m+n=10) show\n";

}  // namespace

TEST(CutoffGraph, FalseNegativeRatesAtOneAndFiveCentimorgans) {
    EXPECT_DOUBLE_EQ(falseNegative(0.06, 1.0), 1 - 1.06 * std::exp(-0.06));
    EXPECT_DOUBLE_EQ(falseNegative(0.1, 1.0), 1 - 1.1 * std::exp(-0.1));
    EXPECT_DOUBLE_EQ(falseNegative(0.06, 5.0), 1 - 1.3 * std::exp(-0.3));
    EXPECT_DOUBLE_EQ(falseNegative(0.1, 5.0), 1 - 1.5 * std::exp(-0.5));
}

// The x range follows the best cutoff: 5 for 1 cM, 1 for 0.5 cM, 0.1 for
// 0.05 cM; the y range the smallest total.
TEST(CutoffGraph, RangesFollowBestCutoffAndSmallestTotal) {
    struct Case {
        int bestStep;
        double xMax;
    };
    for (Case c : {Case{20, 5}, Case{10, 1}, Case{1, 0.1}, Case{100, 5}, Case{19, 1}, Case{9, 1}, Case{2, 0.5},
                   Case{4, 1}, Case{3, 0.5}}) {
        // Zero false positives from the best step on: the total is smallest there.
        ErrorRates r = table([&](int k) { return k < c.bestStep ? 0.5 : 0.0; });
        GraphRanges g = graphRanges(r);
        EXPECT_TRUE(g.hasBestCutoff);
        EXPECT_DOUBLE_EQ(g.bestCutoff, stepCutoff(c.bestStep)) << c.bestStep;
        EXPECT_DOUBLE_EQ(g.xMax, c.xMax) << c.bestStep;
    }

    // minTotal 0.03 brings yMax to 0.1; 0.06 keeps it at 1; 0.004 gives 0.01.
    for (auto [minTotal, yMax] : {std::pair{0.03, 0.1}, std::pair{0.06, 1.0}, std::pair{0.004, 0.01},
                                  std::pair{0.05, 1.0}, std::pair{2.0, 1.0},
                                  // Below 0.00005 the axis stops at 0.001: a range of 0.0001 would
                                  // hold no interval of the smallest label step, 0.0002.
                                  std::pair{0.00004, 0.001}, std::pair{0.000001, 0.001}}) {
        ErrorRates r;
        for (int k = 1; k <= kSteps; ++k) r[static_cast<size_t>(k)] = ErrorRate{1, 1, 0, 1};
        r[7] = ErrorRate{minTotal, 0, 0, 0};
        GraphRanges g = graphRanges(r);
        EXPECT_DOUBLE_EQ(g.minTotal, minTotal);
        EXPECT_DOUBLE_EQ(g.yMax, yMax) << minTotal;
        EXPECT_DOUBLE_EQ(g.bestCutoff, 0.35);
    }
}

TEST(CutoffGraph, TiesKeepTheSmallerCutoff) {
    ErrorRates r;
    for (int k = 1; k <= kSteps; ++k) r[static_cast<size_t>(k)] = ErrorRate{0.5, 0.5, 0, 0.5};
    r[30] = ErrorRate{0.1, 0, 0, 0.1};
    r[12] = ErrorRate{0, 0.1, 0, 0.1};
    r[50] = ErrorRate{0.1, 0.1, 0, 0};
    GraphRanges g = graphRanges(r);
    EXPECT_DOUBLE_EQ(g.minTotal, 0.2);
    EXPECT_DOUBLE_EQ(g.bestCutoff, 0.6);
    EXPECT_DOUBLE_EQ(g.xMax, 1);
}

// Best cutoff 0.05 cM: the x axis ends at 0.1, so only steps 1 and 2 are drawn;
// the false positives start inside the plot at step 1 without an entry point.
TEST(CutoffGraph, BestCutoffAtFiveHundredthsDrawsTwoSteps) {
    ErrorRates r = table([](int) { return 0.01; });
    GraphRanges g = graphRanges(r);
    EXPECT_DOUBLE_EQ(g.xMax, 0.1);
    EXPECT_DOUBLE_EQ(g.yMax, 0.1);
    const std::string expected = axes(0.1, 0.1) +
                                 "90.000000 12.000000 moveto\n"
                                 "180.000000 12.000000 lineto\n"
                                 "stroke\n"
                                 "[ 1 ] 0 setdash\n"
                                 "90.000000 0.005389 moveto\n"
                                 "180.000000 0.021514 lineto\n"
                                 "stroke\n"
                                 "[ 3 ] 0 setdash\n"
                                 "90.000000 0.014950 moveto\n"
                                 "180.000000 0.059601 lineto\n"
                                 "stroke\n"
                                 "[] 0 setdash\n" +
                                 std::string(kLegend);
    EXPECT_EQ(capture([&](FILE* f) { writeGraphOfErrors(f, r); }), expected);
}

// Best cutoff 1 cM: the false positives lie above the plot up to step 19 and
// enter it from above between steps 19 and 20.
TEST(CutoffGraph, FalsePositivesEnterFromAbove) {
    ErrorRates r = table([](int k) { return k < 20 ? 0.5 : 0.002; });
    GraphRanges g = graphRanges(r);
    // minTotal = 0.002 + 0.0046788...: 0.05 is above it, 0.005 is not.
    EXPECT_DOUBLE_EQ(g.yMax, 0.1);
    EXPECT_DOUBLE_EQ(g.xMax, 5);
    const std::string out = capture([&](FILE* f) { writeGraphOfErrors(f, r); });
    const std::string head = axes(5, 0.1);
    ASSERT_TRUE(at(out, 0, head));
    // x = (1 - 0.05 * (0.1 - 0.002) / (0.5 - 0.002)) * 36, y = 0.1 * 1200.
    // From step 21 on every step is a lineto, up to step 100 at x = 180.
    std::string fp = "35.645783 120.000000 moveto\n";
    for (int k = 21; k <= 100; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%lf 2.400000 lineto\n", k / 20.0 * 36);
        fp += line;
    }
    fp += "stroke\n[ 1 ] 0 setdash\n";
    EXPECT_TRUE(at(out, head.size(), fp)) << out.substr(head.size(), 200);
}

// Best cutoff 0.5 cM: xMax 1; steps 1 to 20 are drawn, 21 on are left out.
TEST(CutoffGraph, BestCutoffAtHalfCentimorganDrawsTwentySteps) {
    ErrorRates r = table([](int k) { return k < 10 ? 0.2 : 0.0; });
    GraphRanges g = graphRanges(r);
    EXPECT_DOUBLE_EQ(g.xMax, 1);
    EXPECT_DOUBLE_EQ(g.bestCutoff, 0.5);
    // minTotal = F10(0.5) = 0.0012091: yMax 0.01.
    EXPECT_DOUBLE_EQ(g.yMax, 0.01);
    const std::string out = capture([&](FILE* f) { writeGraphOfErrors(f, r); });
    // Entry between steps 9 (0.2) and 10 (0): x = (0.5 - 0.05 * 0.01 / 0.2) * 180 = 89.55.
    std::string fp = "89.550000 120.000000 moveto\n";
    for (int k = 11; k <= 20; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "%lf 0.000000 lineto\n", k / 20.0 * 180);
        fp += line;
    }
    fp += "stroke\n[ 1 ] 0 setdash\n";
    const std::string head = axes(1, 0.01);
    EXPECT_TRUE(at(out, head.size(), fp)) << out.substr(head.size(), 400);
    // The m+n=6 curve: step 1 a moveto, steps 2 to 20 linetos (all below 0.01), step 20 last.
    const size_t fn6 = head.size() + fp.size();
    char first[64];
    std::snprintf(first, sizeof first, "%lf %lf moveto\n", 9.0, falseNegative(0.06, 0.05) * 12000);
    EXPECT_TRUE(at(out, fn6, first));
    char last[64];
    std::snprintf(last, sizeof last, "%lf %lf lineto\nstroke\n[ 3 ] 0 setdash\n", 180.0,
                  falseNegative(0.06, 1.0) * 12000);
    EXPECT_NE(out.find(last), std::string::npos);
    char beyond[32];
    std::snprintf(beyond, sizeof beyond, "%lf ", 21 / 20.0 * 180);
    EXPECT_EQ(out.find(beyond), std::string::npos);
}

// Rates that are all not a number: no best cutoff, the whole sweep on the x
// axis, y up to 1, and the undefined points left out.
TEST(CutoffGraph, AllRatesNotANumberGiveAnEmptyFalsePositiveCurve) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ErrorRates r = table([&](int) { return nan; });
    GraphRanges g = graphRanges(r);
    EXPECT_FALSE(g.hasBestCutoff);
    EXPECT_DOUBLE_EQ(g.xMax, 5);
    EXPECT_DOUBLE_EQ(g.yMax, 1);
    const std::string out = capture([&](FILE* f) { writeGraphOfErrors(f, r); });
    const std::string head = axes(5, 1);
    EXPECT_TRUE(at(out, head.size(), "stroke\n[ 1 ] 0 setdash\n1.800000 ")) << out.substr(head.size(), 80);
    EXPECT_EQ(out.find("nan"), std::string::npos);
}

// Some undefined steps: they are left out; a curve that starts after an
// undefined step starts at its first defined point.
TEST(CutoffGraph, UndefinedStepsAreLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ErrorRates r = table([&](int k) { return k <= 2 ? nan : (k == 4 ? nan : 0.05); });
    GraphRanges g = graphRanges(r);
    EXPECT_DOUBLE_EQ(g.bestCutoff, 0.15);
    EXPECT_DOUBLE_EQ(g.xMax, 0.5);
    EXPECT_DOUBLE_EQ(g.yMax, 1);
    const std::string out = capture([&](FILE* f) { writeGraphOfErrors(f, r); });
    const std::string fp =
        "54.000000 6.000000 moveto\n"
        "90.000000 6.000000 lineto\n"
        "108.000000 6.000000 lineto\n"
        "126.000000 6.000000 lineto\n"
        "144.000000 6.000000 lineto\n"
        "162.000000 6.000000 lineto\n"
        "180.000000 6.000000 lineto\n"
        "stroke\n";
    const std::string head = axes(0.5, 1);
    EXPECT_TRUE(at(out, head.size(), fp)) << out.substr(head.size(), 300);
    EXPECT_EQ(out.find("nan"), std::string::npos);
}

// The whole figure for a best cutoff of 0.05 cM and a smallest total of about
// 0.01: x axis to 0.1 in steps of 0.01, y axis to 0.1 in steps of 0.02, no
// clipping, two steps per curve, then the legend.
TEST(CutoffGraph, WholeFigureForTheSmallestCutoff) {
    ErrorRates r = table([](int) { return 0.01; });
    const char* const expected =
    "%!PS-Adobe-3.1 EPSF-3.0\n"
    "%%BoundingBox: 0 56 596 497\n"
    "/maxXAxis 180 def\n"
    "/maxYAxis 120 def\n"
    "/nXTics 10 def\n"
    "/nYTics 5 def\n"
    "/dXTics { maxXAxis nXTics div exch mul 0 moveto 0 -7 rmoveto dup stringwidth pop 2 div neg 0 rmoveto show } def\n"
    "/dYTics { maxYAxis nYTics div mul 0 exch moveto dup stringwidth pop neg 0 rmoveto -5 -1 rmoveto show } def\n"
    "2.834645669 2.834645669 scale 20 40 translate\n"
    "0.5 setlinewidth\n"
    "0 setgray\n"
    "maxXAxis 0 moveto 0 0 lineto 0 maxYAxis lineto stroke\n"
    "0 maxXAxis nXTics div maxXAxis { 0 moveto 0 -2.5 rlineto stroke } for\n"
    "0 maxYAxis nYTics div maxYAxis { 0 exch moveto -2.5 0 rlineto stroke } for\n"
    "/Helvetica findfont 5 scalefont setfont\n"
    "( 0.00) 0 dXTics\n"
    "( 0.01) 1 dXTics\n"
    "( 0.02) 2 dXTics\n"
    "( 0.03) 3 dXTics\n"
    "( 0.04) 4 dXTics\n"
    "( 0.05) 5 dXTics\n"
    "( 0.06) 6 dXTics\n"
    "( 0.07) 7 dXTics\n"
    "( 0.08) 8 dXTics\n"
    "( 0.09) 9 dXTics\n"
    "( 0.10) 10 dXTics\n"
    "maxXAxis 2 div -14 moveto (RHS cutoff in centimorgans) dup stringwidth pop 2 div neg 0 rmoveto show\n"
    "-10 maxYAxis 7 add moveto (Rate) show\n"
    "( 0.00) 0 dYTics\n"
    "( 0.02) 1 dYTics\n"
    "( 0.04) 2 dYTics\n"
    "( 0.06) 3 dYTics\n"
    "( 0.08) 4 dYTics\n"
    "( 0.10) 5 dYTics\n"
    "90.000000 12.000000 moveto\n"
    "180.000000 12.000000 lineto\n"
    "stroke\n"
    "[ 1 ] 0 setdash\n"
    "90.000000 0.005389 moveto\n"
    "180.000000 0.021514 lineto\n"
    "stroke\n"
    "[ 3 ] 0 setdash\n"
    "90.000000 0.014950 moveto\n"
    "180.000000 0.059601 lineto\n"
    "stroke\n"
    "[] 0 setdash\n"
    "70 100 moveto\n"
    "90 100 lineto stroke\n"
    "93 99 moveto\n"
    "(Type A + Type B false positives) show\n"
    "[ 1 ] 0 setdash\n"
    "70 90 moveto\n"
    "90 90 lineto stroke\n"
    "93 89 moveto\n"
    "(False negative m+n=6) show\n"
    "[ 3 ] 0 setdash\n"
    "70 80 moveto\n"
    "90 80 lineto stroke\n"
    "93 79 moveto\n"
    "(False negative m+n=10) show\n";
    EXPECT_EQ(capture([&](FILE* f) { writeGraphOfErrors(f, r); }), expected);
}

// Every figure of the cases above renders in Ghostscript.
TEST(CutoffGraph, FiguresRenderInGhostscript) {
    if (std::system("command -v gs >/dev/null 2>&1") != 0) {
        if (const char* require = std::getenv("TREVASC_REQUIRE_GS"); require && std::string(require) == "1")
            FAIL() << "Ghostscript (gs) is required but not installed";
        GTEST_SKIP() << "Ghostscript not installed";
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::function<double(int)>> cases = {
        [](int) { return 0.01; },                                 // best 0.05 cM
        [](int k) { return k < 20 ? 0.5 : 0.002; },               // best 1 cM, entry from above
        [](int k) { return k < 10 ? 0.2 : 0.0; },                 // best 0.5 cM
        [](int k) { return k < 7 ? 0.5 : 0.03 - falseNegative(0.1, 0.35); },  // yMax 0.1
        [&](int) { return nan; },                                 // no best cutoff
        [&](int k) { return k <= 2 ? nan : (k == 4 ? nan : 0.05); },
        [](int) { return 0.000005; },                             // smallest total under 0.00005
    };
    char dir[] = "/tmp/pellun-graph-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    int i = 0;
    for (const auto& fp : cases) {
        const std::string path = std::string(dir) + "/graph" + std::to_string(i++) + ".ps";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        writeGraphOfErrors(f, table(fp));
        std::fputs("showpage\n", f);
        std::fclose(f);
        const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + path + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string text;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        const int status = pclose(p);
        EXPECT_EQ(status, 0) << path << ": " << text;
        EXPECT_EQ(text.find("Error"), std::string::npos) << path << ": " << text;
        std::remove(path.c_str());
    }
    rmdir(dir);
}

namespace {

// The graph of errors written the plain way, step by step as the figure is
// described, for tables without undefined rates.
std::string plainGraph(const ErrorRates& r) {
    auto A = [&](int k) { return r[static_cast<size_t>(k)].typeA; };
    auto B = [&](int k) { return r[static_cast<size_t>(k)].typeB; };
    double minTotal = 1000, bestCutoff = 0;
    for (int k = 1; k <= 100; ++k) {
        const double total = A(k) + B(k) + r[static_cast<size_t>(k)].fn10;
        if (minTotal > total) {
            minTotal = total;
            bestCutoff = k / 20.0;
        }
    }
    double yMax = 1;
    while (yMax / 20 > minTotal && yMax / 10 >= 0.0002) yMax /= 10;  // an axis of at least 0.001
    double xMax = 5;
    bool on = false;
    while (xMax / 5 > bestCutoff) {
        if (!on) {
            xMax /= 5;
            on = true;
        } else {
            xMax /= 2;
            on = false;
        }
    }
    const double xs = 180 / xMax, ys = 120 / yMax;
    return capture([&](FILE* f) {
        drawAxes(f, xMax, yMax, 0, "RHS cutoff in centimorgans", "Rate", false);
        bool firstPoint = true;
        for (int k = 1; k <= 100; ++k) {
            const double t = k / 20.0, y = A(k) + B(k);
            if (t >= xMax + 0.000001 || y > yMax) continue;
            if (!firstPoint) {
                std::fprintf(f, "%lf %lf lineto\n", t * xs, y * ys);
            } else if (k == 1) {
                std::fprintf(f, "%lf %lf moveto\n", t * xs, y * ys);
            } else {
                const double y0 = A(k - 1) + B(k - 1);
                std::fprintf(f, "%lf %lf moveto\n", (t - 0.05 * (yMax - y) / (y0 - y)) * xs, yMax * ys);
            }
            firstPoint = false;
        }
        std::fputs("stroke\n[ 1 ] 0 setdash\n", f);
        for (int k = 1; k <= 100; ++k) {
            const double t = k / 20.0, y = r[static_cast<size_t>(k)].fn6;
            if (t >= xMax + 0.000001 || y > yMax) continue;
            std::fprintf(f, k == 1 ? "%lf %lf moveto\n" : "%lf %lf lineto\n", t * xs, y * ys);
        }
        std::fputs("stroke\n[ 3 ] 0 setdash\n", f);
        for (int k = 1; k <= 100; ++k) {
            const double t = k / 20.0, y = r[static_cast<size_t>(k)].fn10;
            if (t >= xMax + 0.000001 || y > yMax) continue;
            std::fprintf(f, k == 1 ? "%lf %lf moveto\n" : "%lf %lf lineto\n", t * xs, y * ys);
        }
        std::fputs("stroke\n[] 0 setdash\n", f);
        std::fputs(kLegend, f);
    });
}

}  // namespace

// Tables of many shapes (false positives falling from above 1 to under a
// thousandth, with and without a plateau, minima near every end of the
// sweep): the figure equals the plain step-by-step drawing.
TEST(CutoffGraph, FiguresEqualAPlainDrawingOfTheTable) {
    unsigned state = 12345;
    auto uni = [&]() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xFFFFFF) / 16777216.0;
    };
    for (int trial = 0; trial < 400; ++trial) {
        const double scale = std::pow(10.0, 1 - 5 * uni());  // start of the false positives
        const double decay = 0.5 + 40 * uni();
        const double floor = std::pow(10.0, -6 * uni()) * uni();
        const double bShare = uni();
        const int plateau = static_cast<int>(100 * uni());
        ErrorRates r;
        for (int k = 1; k <= kSteps; ++k) {
            const double t = stepCutoff(k);
            const double fp = k < plateau ? scale : scale * std::exp(-decay * t) + floor;
            r[static_cast<size_t>(k)] =
                ErrorRate{fp * (1 - bShare), fp * bShare, falseNegative(0.06, t), falseNegative(0.1, t)};
        }
        const std::string out = capture([&](FILE* f) { writeGraphOfErrors(f, r); });
        ASSERT_EQ(out, plainGraph(r)) << "trial " << trial;
    }
}
