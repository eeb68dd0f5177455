// The cutoff sweep's table and page, built as text and written at once.
#include "report/cutoffSweep.h"

#include <cmath>
#include <string_view>

#include "report/htmlReport.h"
#include "report/pageText.h"

namespace trevasc::report {

namespace {

using namespace page;

// The drawing uses viewBox units with y growing downward. The plot area runs from x = 80 to 736
// (kWidth - kRight) and from y = 44 to 410. kBottom is a y position, not a margin like kRight; the
// 60 units between it and kHeight hold the tick labels and the axis title.
constexpr double kWidth = 760;
constexpr double kHeight = 470;
constexpr double kLeft = 80;
constexpr double kRight = 24;
constexpr double kTop = 44;
constexpr double kBottom = 410;

// One curve with its legend entry. `value` is a plain function pointer, so a lambda given for it
// must not capture anything.
struct Series {
    const char* name;
    const char* colour;
    const char* dash;  // stroke-dasharray, or nullptr for solid
    double width;
    double (*value)(const SweepRow&);
};

// The order counts: graph() moves the legend to its second line at index 3, so an entry put in
// before the total needs that index changed too. Later entries are drawn over earlier ones.
const Series kSeries[] = {
    {"Type A + Type B false positives", "#1f5fa8", nullptr, 2,
     [](const SweepRow& r) { return r.falsePositive(); }},
    {"False negative m+n=6", "#2a7d2e", "2 3", 2, [](const SweepRow& r) { return r.fn6; }},
    {"False negative m+n=10", "#8b1a1a", "7 4", 2, [](const SweepRow& r) { return r.fn10; }},
    {"Total (false positives + false negative m+n=10)", "#777", nullptr, 1,
     [](const SweepRow& r) { return r.total(); }},
};

// The stroke attributes of a series, each with its leading blank: shared by
// its curve and its legend line.
void appendStroke(std::string& out, const Series& s) {
    out += " stroke=\"";
    out += s.colour;
    out += "\" stroke-width=\"";
    appendFixed(out, s.width, 1);
    out += '"';
    if (s.dash != nullptr) {
        out += " stroke-dasharray=\"";
        out += s.dash;
        out += '"';
    }
}

// One format for every rate, so that the text table, the page's table and its summary sentence
// show the same digits.
void rateCell(std::string& out, double v) { appendFixed(out, v, 6); }

void graph(std::string& out, const SweepView& sweep) {
    // A range that is zero, negative or not a number fails the comparison and falls back to
    // SweepView's default, which keeps the two scales below from dividing by zero.
    const double xMax = sweep.xMax > 0 ? sweep.xMax : 5;
    const double yMax = sweep.yMax > 0 ? sweep.yMax : 1;
    const double xs = (kWidth - kLeft - kRight) / xMax;
    const double ys = (kBottom - kTop) / yMax;
    // With xMax = 5, xs is 656 / 5 = 131.2, so a cutoff of 2.5 cM lands at x = 80 + 328 = 408. py
    // subtracts because y grows downward: with yMax = 1 a rate of 0.25 lands at 410 - 91.5 =
    // 318.5.
    auto px = [&](double x) { return kLeft + x * xs; };
    auto py = [&](double y) { return kBottom - y * ys; };

    out += "<svg id=\"sweep-svg\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    appendCoord(out, kWidth);
    out += ' ';
    appendCoord(out, kHeight);
    out += "\" role=\"img\" aria-label=\"Error rates against the RHS cutoff\">"
           "<defs><clipPath id=\"plot\"><rect x=\"";
    appendCoord(out, kLeft);
    out += "\" y=\"";
    appendCoord(out, kTop);
    out += "\" width=\"";
    appendCoord(out, kWidth - kLeft - kRight);
    out += "\" height=\"";
    appendCoord(out, kBottom - kTop);
    out += "\"/></clipPath></defs>";

    std::string label;
    const double xStep = niceStep(xMax, 10);
    // Each tick is computed as k * xStep, so rounding errors do not add up along the axis. The
    // small slack keeps the last tick when the product comes out just above xMax.
    for (int k = 0; k * xStep <= xMax + 1e-9; ++k) {
        const double x = px(k * xStep);
        svgLine(out, x, kTop, x, kBottom + 4, "grid");
        // The number is appended, so the reused label has to be emptied for every tick.
        label.clear();
        appendFixed(label, k * xStep, stepDecimals(xStep));
        svgText(out, x, kBottom + 17, "tick", "middle", label);
    }
    const double yStep = niceStep(yMax, 8);
    for (int k = 0; k * yStep <= yMax + 1e-12; ++k) {
        const double y = py(k * yStep);
        svgLine(out, kLeft - 4, y, kWidth - kRight, y, "grid");
        label.clear();
        appendFixed(label, k * yStep, stepDecimals(yStep));
        svgText(out, kLeft - 7, y + 3.5, "tick", "end", label);
    }
    svgLine(out, kLeft, kTop, kLeft, kBottom, "axis");
    svgLine(out, kLeft, kBottom, kWidth - kRight, kBottom, "axis");
    svgText(out, (kLeft + kWidth - kRight) / 2, kBottom + 36, "label", "middle", "RHS cutoff (cM)");
    // The move comes before the turn: the text's origin goes to x = 18 at half the plot's height
    // (227), and the text is then rotated about that point to read upwards.
    out += "<text class=\"label\" text-anchor=\"middle\" transform=\"translate(18 ";
    appendCoord(out, (kTop + kBottom) / 2);
    out += ") rotate(-90)\">Rate</text>";

    // The curves, cut where a rate is not a number or beyond the x axis.
    out += "<g clip-path=\"url(#plot)\" fill=\"none\">";
    for (const Series& s : kSeries) {
        out += "<path";
        appendStroke(out, s);
        out += " d=\"";
        // Tells whether the curve has a point to draw on from. After a skipped row the next point
        // starts with 'M', so the gap is not bridged: the rates 0.3, NaN, 0.1, 0.05 give M, M, L.
        bool open = false;
        for (const SweepRow& r : sweep.rows) {
            const double v = s.value(r);
            if (!std::isfinite(v) || r.cutoffCm > xMax + 1e-6) {
                open = false;
                continue;
            }
            out += open ? 'L' : 'M';
            appendCoord(out, px(r.cutoffCm));
            out += ' ';
            // Rates above the axis are held at ten times its range, and the clip path cuts the
            // line at the plot's top edge. The curve thus leaves the plot steeply while its
            // coordinates stay bounded: with yMax = 0.1 a rate of 3 is drawn as 1.
            appendCoord(out, py(std::min(v, yMax * 10)));
            open = true;
        }
        out += "\"/>";
    }
    out += "</g>";

    // The sign is tested first, because -1 turned into a size_t would be a huge index.
    if (sweep.best >= 0 && static_cast<size_t>(sweep.best) < sweep.rows.size()) {
        const SweepRow& b = sweep.rows[static_cast<size_t>(sweep.best)];
        const double x = px(b.cutoffCm);
        svgLineStart(out, x, kTop, x, kBottom);
        out += " stroke=\"#d62828\" stroke-dasharray=\"4 3\"/><circle id=\"best-point\" cx=\"";
        appendCoord(out, x);
        out += "\" cy=\"";
        // The marker is outside the clipped group, so its rate is held at yMax itself: a larger
        // total puts the dot on the plot's top edge instead of above it.
        appendCoord(out, py(std::min(b.total(), yMax)));
        out += "\" r=\"4\" fill=\"#d62828\"/>";
        label = "best ";
        appendFixed(label, b.cutoffCm, 2);
        label += " cM";
        // Within 100 units of the plot's right edge (x above 636) the label goes to the left of
        // the line and ends there, so that it does not run out of the drawing. With xMax = 5 that
        // is from about 4.24 cM on.
        const bool nearRight = x > kWidth - kRight - 100;
        svgText(out, nearRight ? x - 6 : x + 6, kTop + 12, "best", nearRight ? "end" : nullptr, label);
    }

    // Legend along the top: the three rates on the first line, the total
    // on the second.
    double lx = kLeft;
    double ly = 12;
    for (const Series& s : kSeries) {
        // The loop variable is a reference into kSeries, so comparing addresses finds the fourth
        // entry; with a copy the test would never hold.
        if (&s == &kSeries[3]) {
            lx = kLeft;
            ly += 16;
        }
        // The line element is left open here, so that the stroke attributes can be added before it
        // is closed.
        svgLineStart(out, lx, ly, lx + 24, ly);
        appendStroke(out, s);
        out += "/>";
        svgText(out, lx + 29, ly + 4, "legend", nullptr, s.name);
        // The text is not measured: a name is taken as 6 units per character, after 29 for the
        // line and its gap and before 24 of space. The first name has 31 characters, so the second
        // entry starts at 80 + 29 + 186 + 24 = 319.
        lx += 29 + 6 * static_cast<double>(std::string_view(s.name).size()) + 24;
    }
    out += "</svg>\n";
}

}  // namespace

std::string sweepTable(const SweepView& sweep) {
    std::string out;
    // An estimate of the bytes per line that only saves reallocations; the text may grow past it.
    out.reserve(128 * (sweep.rows.size() + 1));
    out += "cutoff_cM\tmean_false_positive_rate\tmean_false_negative_rate\ttotal\t"
           "type_A_false_positive_rate\ttype_B_false_positive_rate\tfalse_negative_rate_m+n=6\tbest\n";
    for (size_t k = 0; k < sweep.rows.size(); ++k) {
        const SweepRow& r = sweep.rows[k];
        appendFixed(out, r.cutoffCm, 2);
        out += '\t';
        rateCell(out, r.falsePositive());
        out += '\t';
        rateCell(out, r.fn10);
        out += '\t';
        rateCell(out, r.total());
        out += '\t';
        rateCell(out, r.typeA);
        out += '\t';
        rateCell(out, r.typeB);
        out += '\t';
        rateCell(out, r.fn6);
        out += '\t';
        // The tab before it is written for every row, so rows without the mark still have eight
        // fields, the last one empty. With best = -1 no row matches.
        if (static_cast<int>(k) == sweep.best) out += '*';
        out += '\n';
    }
    return out;
}

// Styles and graph are written into the page itself, so it needs no other file beside it.
std::string sweepPage(const SweepView& sweep) {
    std::string out;
    out.reserve(64 * 1024);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>RHS cutoff sweep</title>\n<style>\n"
           "body{font:14px/1.45 system-ui,-apple-system,\"Segoe UI\",Roboto,Helvetica,Arial,sans-serif;"
           "margin:0 auto;padding:12px 20px 40px;color:#222;max-width:1000px}\n"
           "h1{font-size:20px;color:#1d3557;margin:4px 0 8px}\n"
           ".best{border:1px solid #e0c46c;background:#fff8e1;border-radius:4px;padding:8px 14px}\n"
           "svg{display:block;max-width:100%;height:auto;margin:12px 0}\n"
           "svg text{font-family:inherit;fill:#333}\nsvg .tick{font-size:11px;fill:#555}\n"
           "svg .label{font-size:13px}\nsvg .legend{font-size:11px}\nsvg text.best{font-size:12px;fill:#d62828}\n"
           "svg .grid{stroke:#e4e4e4;stroke-width:.8}\nsvg .axis{stroke:#333;stroke-width:1}\n"
           "table{border-collapse:collapse;font-size:13px}\n"
           "th{background:#1d3557;color:#fff;padding:4px 8px;text-align:right}\n"
           "td{padding:2px 8px;text-align:right;font-variant-numeric:tabular-nums;border-bottom:1px solid #eee}\n"
           "tr.best-row td{background:#fff4d6;font-weight:700}\n"
           "@media print{body{max-width:none}th{background:#ddd;color:#000}tr{break-inside:avoid}"
           "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}}\n"
           "</style>\n</head>\n<body>\n<h1>RHS cutoff sweep</h1>\n";
    out += "<p>Mean false-positive rates of the patients' RHSs and the false-negative rates of a shared "
           "region, for every cutoff of the sweep. The total is the false-positive rate plus the m+n=10 "
           "false-negative rate.</p>\n<p class=\"best\" id=\"best\">";
    // The same test as in graph(), so the sentence and the marked point appear or are left out
    // together.
    if (sweep.best >= 0 && static_cast<size_t>(sweep.best) < sweep.rows.size()) {
        const SweepRow& b = sweep.rows[static_cast<size_t>(sweep.best)];
        out += "Smallest total at <b>";
        appendFixed(out, b.cutoffCm, 2);
        out += " cM</b>: total ";
        rateCell(out, b.total());
        out += " (false positives ";
        // The two parts add up to the total before rounding; as each is rounded by itself, the
        // printed figures may differ from it in the last digit.
        rateCell(out, b.falsePositive());
        out += ", false negatives m+n=10 ";
        rateCell(out, b.fn10);
        out += ").";
    } else {
        out += "No cutoff has a total that is a number.";
    }
    out += "</p>\n";
    graph(out, sweep);
    out += "<table id=\"sweep-table\"><thead><tr><th>Cutoff (cM)</th><th>False positives</th>"
           "<th>False negatives m+n=10</th><th>Total</th><th>Type A</th><th>Type B</th>"
           "<th>False negatives m+n=6</th></tr></thead><tbody>\n";
    for (size_t k = 0; k < sweep.rows.size(); ++k) {
        const SweepRow& r = sweep.rows[k];
        out += static_cast<int>(k) == sweep.best ? "<tr class=\"best-row\"><td>" : "<tr><td>";
        appendFixed(out, r.cutoffCm, 2);
        // The values must stay in the order of the header cells above. Each pass closes the cell
        // before it and opens its own, and the last cell is closed after the loop.
        for (double v : {r.falsePositive(), r.fn10, r.total(), r.typeA, r.typeB, r.fn6}) {
            out += "</td><td>";
            rateCell(out, v);
        }
        out += "</td></tr>\n";
    }
    out += "</tbody></table>\n"
           "<script>document.documentElement.setAttribute('data-report-script', 'ok');</script>\n"
           "</body>\n</html>\n";
    return out;
}

}  // namespace trevasc::report
