// Opening of every line plot: EPS header, tick procedures, page scale, axes,
// tick labels and titles.  One plot unit is one millimetre; the plot area is
// 180 units wide and 120 high, its origin 20 units right and 40 up.
#include "figures/plotFrame.h"

#include <cstdio>

namespace trevasc {

namespace {

// A tick label is the value in parentheses, printed with at least `width`
// characters and `decimals` digits after the point.
struct TickChoice {
    double step;
    int width;
    int decimals;
};

// The first row whose limit the range exceeds gives the step and the label
// format; the last row is the fallback.
TickChoice xTicks(double xMax) {
    if (xMax > 4.99999) return {0.5, 0, 1};
    if (xMax > 1.99999) return {0.2, 0, 1};
    if (xMax > 0.99999) return {0.1, 0, 1};
    if (xMax > 0.49999) return {0.05, 0, 2};
    if (xMax > 0.19999) return {0.02, 0, 2};
    return {0.01, 5, 2};
}

TickChoice yTicks(double yMax) {
    if (yMax > 0.2) return {0.2, 6, 1};
    if (yMax > 0.02) return {0.02, 5, 2};
    if (yMax > 0.002) return {0.002, 4, 3};
    return {0.0002, 3, 4};
}

// The addend lets a range that is a whole multiple of the step give the full
// count despite decimal values being inexact in binary.
int tickCount(double range, double step) { return static_cast<int>((range + 0.000001) / step); }

}  // namespace

void drawAxes(FILE* out, double xMax, double yMax, int logXAxis, const char* xTitle,
              const char* yTitle, bool clip) {
    std::fprintf(out, "%%!PS-Adobe-3.1 EPSF-3.0\n");
    // The drawing area: the 180 x 120 mm axes placed 20 mm right and 40 mm
    // up, with 20 mm around them for ticks, labels and titles (15 mm above).
    std::fputs("%%BoundingBox: 0 56 596 497\n", out);
    std::fprintf(out, "/maxXAxis %d def\n", 180);
    std::fprintf(out, "/maxYAxis %d def\n", 120);

    TickChoice x{0, 0, 0};
    int nXTics = 4;
    if (!logXAxis) {
        x = xTicks(xMax);
        nXTics = tickCount(xMax, x.step);
    }
    const TickChoice y = yTicks(yMax);
    const int nYTics = tickCount(yMax, y.step);

    std::fprintf(out, "/nXTics %d def\n", nXTics);
    std::fprintf(out, "/nYTics %d def\n", nYTics);
    std::fputs("/dXTics { maxXAxis nXTics div exch mul 0 moveto 0 -7 rmoveto dup stringwidth pop 2 div "
               "neg 0 rmoveto show } def\n",
               out);
    std::fputs("/dYTics { maxYAxis nYTics div mul 0 exch moveto dup stringwidth pop neg 0 rmoveto -5 -1 "
               "rmoveto show } def\n",
               out);
    std::fputs("2.834645669 2.834645669 scale 20 40 translate\n", out);
    std::fputs("0.5 setlinewidth\n", out);
    std::fputs("0 setgray\n", out);
    std::fputs("maxXAxis 0 moveto 0 0 lineto 0 maxYAxis lineto stroke\n", out);
    std::fputs("0 maxXAxis nXTics div maxXAxis { 0 moveto 0 -2.5 rlineto stroke } for\n", out);
    std::fputs("0 maxYAxis nYTics div maxYAxis { 0 exch moveto -2.5 0 rlineto stroke } for\n", out);
    std::fputs("/Helvetica findfont 5 scalefont setfont\n", out);

    if (logXAxis) {
        std::fputs("(0.0001) 0 dXTics\n", out);
        std::fputs("(0.001) 1 dXTics\n", out);
        std::fputs("(0.01) 2 dXTics\n", out);
        std::fputs("(0.1) 3 dXTics\n", out);
        std::fputs("(1.0) 4 dXTics\n", out);
    } else {
        for (int i = 0; i <= nXTics; ++i) {
            std::fprintf(out, "(%*.*f)", x.width, x.decimals, i * x.step);
            std::fprintf(out, " %d dXTics\n", i);
        }
    }

    std::fprintf(out, "maxXAxis 2 div -14 moveto (%s) dup stringwidth pop 2 div neg 0 rmoveto show\n", xTitle);
    std::fprintf(out, "-10 maxYAxis 7 add moveto (%s) show\n", yTitle);

    for (int i = 0; i <= nYTics; ++i) {
        std::fprintf(out, "(%*.*f)", y.width, y.decimals, i * y.step);
        std::fprintf(out, " %d dYTics\n", i);
    }

    if (clip) {
        std::fputs("0 0 moveto maxXAxis 0 lineto maxXAxis maxYAxis lineto 0 maxYAxis lineto closepath clip\n",
                   out);
        std::fputs("newpath\n", out);
    }
}

}  // namespace trevasc
