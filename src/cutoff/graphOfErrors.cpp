// The graph of errors: the summed false-positive rate and the two
// false-negative rates against the RHS cutoff, in one EPS figure.
#include "cutoff/graphOfErrors.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "cutoff/stepRates.h"
#include "figures/plotFrame.h"

namespace trevasc::cutoff {

GraphRanges graphRanges(const ErrorRates& rates) {
    GraphRanges g;
    // Smallest total error; ties keep the smaller cutoff, and a total that is
    // not a number never wins.
    for (int k = 1; k <= kSteps; ++k) {
        const ErrorRate& e = rates[static_cast<size_t>(k)];
        const double total = e.typeA + e.typeB + e.fn10;
        if (g.minTotal > total) {
            g.minTotal = total;
            g.bestCutoff = stepCutoff(k);
            g.hasBestCutoff = true;
        }
    }
    // The y axis ranges down to 0.001: a smaller range would hold no interval
    // of the smallest label step (0.0002), and the figure could not be drawn.
    while (g.yMax / 20 > g.minTotal && g.yMax / 10 >= 0.0002) g.yMax /= 10;
    // Without a best cutoff the x axis keeps the whole sweep.
    if (g.hasBestCutoff) {
        bool halve = false;
        while (g.xMax / 5 > g.bestCutoff) {
            if (!halve) {
                g.xMax /= 5;
                halve = true;
            } else {
                g.xMax /= 2;
                halve = false;
            }
        }
    }
    return g;
}

namespace {

void point(FILE* out, const char* op, double x, double y) {
    std::fprintf(out, "%lf %lf %s\n", x, y, op);
}

}  // namespace

void writeGraphOfErrors(FILE* out, const ErrorRates& rates) {
    const GraphRanges g = graphRanges(rates);
    const double xMax = g.xMax;
    const double yMax = g.yMax;
    const double xs = 180 / xMax;
    const double ys = 120 / yMax;
    drawAxes(out, xMax, yMax, 0, "RHS cutoff in centimorgans", "Rate", /*clip=*/false);

    // A step is drawn when it lies within the x axis, is not above the plot
    // and is defined (a rate that is not a number has no place on the plot).
    auto beyondX = [&](int k) { return stepCutoff(k) >= xMax + 0.000001; };
    auto kept = [&](int k, double value) { return !beyondX(k) && !(value > yMax) && !std::isnan(value); };

    // False positives: solid.  When the curve starts after step 1 it enters
    // the plot from above, between the step before and its first kept step.
    bool started = false;
    for (int k = 1; k <= kSteps; ++k) {
        const ErrorRate& e = rates[static_cast<size_t>(k)];
        const double y = e.typeA + e.typeB;
        if (!kept(k, y)) continue;
        if (started) {
            point(out, "lineto", stepCutoff(k) * xs, y * ys);
            continue;
        }
        started = true;
        const ErrorRate& before = rates[static_cast<size_t>(k > 1 ? k - 1 : 1)];
        const double y0 = before.typeA + before.typeB;
        if (k > 1 && y0 > yMax) {
            point(out, "moveto", (stepCutoff(k) - 0.05 * (yMax - y) / (y0 - y)) * xs, yMax * ys);
        } else {
            point(out, "moveto", stepCutoff(k) * xs, y * ys);
        }
    }
    std::fputs("stroke\n", out);
    std::fputs("[ 1 ] 0 setdash\n", out);

    // False negatives, m+n=6 dotted and m+n=10 dashed.
    for (int k = 1; k <= kSteps; ++k) {
        const double y = rates[static_cast<size_t>(k)].fn6;
        if (kept(k, y)) point(out, k == 1 ? "moveto" : "lineto", stepCutoff(k) * xs, y * ys);
    }
    std::fputs("stroke\n", out);
    std::fputs("[ 3 ] 0 setdash\n", out);
    for (int k = 1; k <= kSteps; ++k) {
        const double y = rates[static_cast<size_t>(k)].fn10;
        if (kept(k, y)) point(out, k == 1 ? "moveto" : "lineto", stepCutoff(k) * xs, y * ys);
    }
    std::fputs("stroke\n", out);
    std::fputs("[] 0 setdash\n", out);

    // Legend.
    static const char* const kLegend[] = {
        "70 100 moveto\n",
        "90 100 lineto stroke\n",
        "93 99 moveto\n",
        "(Type A + Type B false positives) show\n",
        "[ 1 ] 0 setdash\n",
        "70 90 moveto\n",
        "90 90 lineto stroke\n",
        "93 89 moveto\n",
        "(False negative m+n=6) show\n",
        "[ 3 ] 0 setdash\n",
        "70 80 moveto\n",
        "90 80 lineto stroke\n",
        "93 79 moveto\n",
        "(False negative m+n=10) show\n",
    };
    for (const char* line : kLegend) std::fputs(line, out);
}

void writeGraphOfErrorsFile(const Store& store, const ErrorRates& rates) {
    const std::string path = store.settings.outPath(outputNames::kGraphOfErrors);
    OutputFile file(store.output, path, formatText("Can't open %s\n", path.c_str()));
    writeGraphOfErrors(file.get(), rates);
    file.close();
}

}  // namespace trevasc::cutoff
