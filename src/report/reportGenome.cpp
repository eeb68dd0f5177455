// The genome-wide picture of the report page: one row per analysed
// chromosome with the patients sharing an RHS as bars above its line, and
// with controls the controls sharing below it and the -log10 P strip; the top
// candidate loci shaded and marked, each by a triangle and its rank in a
// label that no other label overlaps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "report/labelLayout.h"
#include "report/reportParts.h"

namespace trevasc::report {

std::vector<ColumnRun> toColumns(const std::vector<Step>& steps, int64_t columnBp) {
    std::vector<ColumnRun> out;
    if (columnBp < 1) columnBp = 1;
    auto emit = [&out](int64_t first, int64_t last, double value) {
        if (!(value > 0) || last < first) return;
        if (!out.empty() && out.back().last + 1 == first && out.back().value == value) {
            out.back().last = last;
        } else {
            out.push_back({first, last, value});
        }
    };
    int64_t current = -1;  // column being gathered
    double currentMax = 0;
    for (const Step& s : steps) {
        if (!(s.value > 0) || s.endBp < s.startBp) continue;
        const int64_t a = std::max<int64_t>(s.startBp, 0) / columnBp;
        const int64_t b = std::max<int64_t>(s.endBp, 0) / columnBp;
        if (b < current) {  // lies inside the column being gathered
            currentMax = std::max(currentMax, s.value);
            continue;
        }
        if (a > current) {
            if (current >= 0) emit(current, current, currentMax);
            current = a;
            currentMax = s.value;
        } else {
            currentMax = std::max(currentMax, s.value);
        }
        if (b > current) {
            emit(current, current, currentMax);
            emit(current + 1, b - 1, s.value);
            current = b;
            currentMax = s.value;
        }
    }
    if (current >= 0) emit(current, current, currentMax);
    return out;
}

namespace page {

namespace {

// Geometry of the picture, in drawing units.
constexpr double kWidth = 1200;
constexpr double kLeft = 58;
constexpr double kRight = 16;
constexpr double kAxisTop = 42;
constexpr double kPatH = 26;
constexpr double kCtlH = 12;
constexpr double kPH = 16;
constexpr double kRowGap = 12;
// The markers' labels: lanes of this height above a row, boxes this high.
constexpr double kLaneH = 13;
constexpr double kLabelH = 11;
constexpr double kLabelGap = 3;

// A marked locus: its marker over the middle of its critical interval, its
// label where the layout put it.
struct LocusMark {
    const LocusView* locus = nullptr;
    double x = 0;       // the marker
    double labelX = 0;  // the label's centre
    int lane = 0;
    std::string label;
};

// The width of a label of `digits` digits.
double labelWidth(size_t digits) { return 6.5 * static_cast<double>(digits) + 6; }

// Where everything of the picture goes.
struct GenomeLayout {
    int64_t longest = 1;   // bp of the longest chromosome
    double plotW = 0;      // width of the longest chromosome's row
    MbScale scale;         // the same for every row
    int64_t columnBp = 1;  // bp per drawn column of a track
    bool controls = false;
    std::vector<double> tops;  // of each chromosome's band
    std::vector<LocusMark> marks;
    double bottom = 0;  // of the last row, where the lower axis labels hang
    double height = 0;  // of the whole picture

    double rowTop(int chromosome) const { return tops[static_cast<size_t>(chromosome)]; }
    // Height of the shaded band of a row: the patients' bars and the controls'.
    double bandH() const { return kPatH + (controls ? kCtlH : 0); }
};

// The first kMarkedLoci loci in rank order, those on a drawn chromosome.
template <typename Fn>
void forMarkedLoci(const ReportData& data, Fn fn) {
    for (size_t k = 0; k < data.loci.size() && k < kMarkedLoci; ++k) {
        const LocusView& l = data.loci[k];
        if (l.chromosome < 0 || static_cast<size_t>(l.chromosome) >= data.chromosomes.size()) continue;
        fn(l);
    }
}

// The marks of every marked locus, their labels laid out row by row so
// that none overlaps another; the lanes each row needs.
std::vector<LocusMark> locusMarks(const ReportData& data, const MbScale& scale, std::vector<int>& lanes) {
    std::vector<LocusMark> marks;
    forMarkedLoci(data, [&](const LocusView& l) {
        LocusMark m;
        m.locus = &l;
        const RegionView* critical = l.criticalRegion < data.regions.size() ? &data.regions[l.criticalRegion] : nullptr;
        const int64_t a = critical != nullptr ? critical->startBp : l.startBp;
        const int64_t b = critical != nullptr ? critical->endBp : l.endBp;
        m.x = (scale.x(a) + std::max(scale.x(b), scale.x(a) + 1.5)) / 2;
        appendInt(m.label, l.rank);
        marks.push_back(std::move(m));
    });
    lanes.assign(data.chromosomes.size(), 0);
    for (size_t c = 0; c < data.chromosomes.size(); ++c) {
        std::vector<size_t> onRow;
        std::vector<LabelBox> boxes;
        for (size_t k = 0; k < marks.size(); ++k)
            if (marks[k].locus->chromosome == static_cast<int>(c)) {
                onRow.push_back(k);
                boxes.push_back({marks[k].x, labelWidth(marks[k].label.size())});
            }
        const std::vector<PlacedLabel> placed = layOutLabels(boxes, kLeft, kWidth - kRight, kLabelGap);
        for (size_t k = 0; k < onRow.size(); ++k) {
            marks[onRow[k]].labelX = placed[k].centre;
            marks[onRow[k]].lane = placed[k].lane;
            lanes[c] = std::max(lanes[c], placed[k].lane + 1);
        }
    }
    return marks;
}

GenomeLayout genomeLayout(const ReportData& data) {
    GenomeLayout g;
    for (const ChromosomeView& c : data.chromosomes) g.longest = std::max(g.longest, c.lengthBp);
    g.plotW = kWidth - kLeft - kRight;
    g.scale = MbScale::fit(kLeft, g.plotW, g.longest);
    // One drawing unit (about a pixel on a laptop screen) per column on the
    // longest chromosome.
    g.columnBp =
        std::max<int64_t>(1, static_cast<int64_t>(std::ceil(static_cast<double>(g.longest) / g.plotW)));
    g.controls = data.hasControls;
    std::vector<int> lanes;
    g.marks = locusMarks(data, g.scale, lanes);
    // A row with labels is moved down by their lanes.
    const double rowH = kPatH + (g.controls ? kCtlH + 2 + kPH : 0) + kRowGap;
    double y = kAxisTop;
    for (size_t c = 0; c < data.chromosomes.size(); ++c) {
        if (lanes[c] > 0) y += kLaneH * lanes[c] + 2;
        g.tops.push_back(y);
        y += rowH;
    }
    g.bottom = y + 4;
    g.height = g.bottom + 16;
    return g;
}

double maxValue(const std::vector<Step>& steps) {
    double m = 0;
    for (const Step& s : steps)
        if (s.value > m) m = s.value;
    return m;
}

// The values drawn at full bar height: at least the pool sizes (and 1).
struct FullBars {
    double patients = 1;
    double controls = 1;
    double minusLog10P = 1;
};

FullBars fullBars(const ReportData& data) {
    FullBars f;
    f.patients = std::max(1, data.patientCount);
    f.controls = std::max(1, data.controlCount);
    for (const ChromosomeView& c : data.chromosomes) {
        f.patients = std::max(f.patients, maxValue(c.patients));
        f.controls = std::max(f.controls, maxValue(c.controls));
        f.minusLog10P = std::max(f.minusLog10P, maxValue(c.minusLog10P));
    }
    return f;
}

void legend(HtmlWriter& w, bool controls, const FullBars& full) {
    w.raw("<p class=\"legend\"><span class=\"sw pat\"></span>patients sharing an RHS (bar height 0 to ");
    w.integer(static_cast<long long>(full.patients)).raw(')');
    if (controls) {
        w.raw("<span class=\"sw ctl\"></span>controls sharing (below the line, 0 to ");
        w.integer(static_cast<long long>(full.controls));
        w.raw(")<span class=\"sw p\"></span>\xE2\x88\x92log<sub>10</sub> P, patients against controls (0 to ");
        w.fixed(full.minusLog10P, 2).raw(')');
    }
    w.raw("<span class=\"sw mark\"></span>top candidate loci, numbered by rank (click to open)</p>\n");
}

// The <svg> start tag, its title and the Mb axis over every row.
void pictureStart(HtmlWriter& w, const GenomeLayout& g) {
    w.tag("svg").attr("id", "genome-svg").attr("xmlns", "http://www.w3.org/2000/svg");
    w.attrBegin("viewBox").raw("0 0 ").coord(kWidth).raw(' ').coord(g.height).attrEnd();
    w.attr("role", "img").attr("aria-label", "Sharing along every analysed chromosome, positions in Mb").open();
    w.element("title", "Genome-wide sharing; x axis: position in Mb");
    mbAxis(w, g.scale, 0, g.longest, kAxisTop - 16, g.bottom, true, 14);
    w.svgText(kLeft + g.plotW, 10, "tick", "end", "position (Mb)");
}

// A step track as filled bars on a baseline: up (dir -1) or down (dir 1).
// Every column with a value above 0 is at least minH high.
void stepBars(HtmlWriter& w, const std::vector<Step>& steps, const GenomeLayout& g, double base, double height,
              double minH, double fullValue, int dir, const char* fill) {
    const std::vector<ColumnRun> runs = toColumns(steps, g.columnBp);
    if (runs.empty()) return;
    w.tag("path").attr("fill", fill).attrBegin("d");
    for (const ColumnRun& r : runs) {
        const double x0 = g.scale.x(r.first * g.columnBp);
        const double x1 = g.scale.x((r.last + 1) * g.columnBp);
        double h = minH + (height - minH) * std::min(r.value / fullValue, 1.0);
        if (h < minH) h = minH;
        w.moveTo(x0, base).verticalBy(dir * h).horizontalTo(std::max(x1, x0 + 0.4)).verticalBy(-dir * h).closePath();
    }
    w.attrEnd().selfClosed();
}

// Row i: the chromosome's name, its band, the tracks and its line.
void chromosomeRow(HtmlWriter& w, const ChromosomeView& c, size_t i, const GenomeLayout& g, const FullBars& full) {
    const double y0 = g.rowTop(static_cast<int>(i));
    const double base = y0 + kPatH;
    const double width = g.scale.x(std::max<int64_t>(c.lengthBp, 1)) - kLeft;
    w.tag("g").attr("class", "chrom").attr("data-chr", c.name).open();
    w.svgText(kLeft - 8, base - 6, "chr", "end", prefixedChromosomeName(c.name));
    w.rect(kLeft, y0, width, g.bandH(), "#eef0f3");
    stepBars(w, c.patients, g, base, kPatH - 1, 2, full.patients, -1, kPatientColour);
    if (g.controls) {
        stepBars(w, c.controls, g, base, kCtlH, 2, full.controls, 1, kControlColour);
        const double pTop = base + kCtlH + 2;
        w.rect(kLeft, pTop, width, kPH, "#f7eeee");
        stepBars(w, c.minusLog10P, g, pTop + kPH, kPH, 1.5, full.minusLog10P, -1, kPColour);
    }
    w.line(kLeft, base, kLeft + width, base, "base");
    w.close("g");
}

// A marked locus shaded over its row, a link to its table row.
void locusShade(HtmlWriter& w, const ReportData& data, const GenomeLayout& g, const LocusView& l) {
    const double x0 = g.scale.x(l.startBp);
    const double x1 = std::max(g.scale.x(l.endBp), x0 + 1.5);
    const bool first = l.rank == 1;
    w.tag("a").attrBegin("href").raw("#locus-").integer(l.rank).attrEnd();
    w.attr("class", first ? "locus-mark rank1" : "locus-mark").attrInt("data-rank", l.rank).open();
    w.raw("<title>Locus ").integer(l.rank).raw(": ");
    locusLabel(w, data, l);
    w.close("title");
    w.rect(x0, g.rowTop(l.chromosome), x1 - x0, g.bandH(), "#d62828", first ? "0.35" : "0.2");
    w.close("a");
}

// The marker of a locus: a triangle over its critical interval, its label
// in its lane above and a leader line between them.
void locusMarker(HtmlWriter& w, const GenomeLayout& g, const LocusMark& m) {
    const LocusView& l = *m.locus;
    const bool first = l.rank == 1;
    const double y0 = g.rowTop(l.chromosome);
    const double boxBottom = y0 - 12 - kLaneH * m.lane;
    const double width = labelWidth(m.label.size());
    w.tag("a").attrBegin("href").raw("#locus-").integer(l.rank).attrEnd();
    w.attr("class", first ? "mark rank1" : "mark").attr("data-rank", m.label).open();
    w.raw("<title>Locus ").text(m.label).close("title");
    w.tag("polygon").attrPoints("points", {{m.x - 4, y0 - 8}, {m.x + 4, y0 - 8}, {m.x, y0 - 1}});
    w.attr("fill", first ? "#d62828" : "#555").selfClosed();
    w.line(m.labelX, boxBottom, m.x, y0 - 8, "leader");
    w.tag("rect").attr("class", "label").attrCoord("x", m.labelX - width / 2).attrCoord("y", boxBottom - kLabelH);
    w.attrCoord("width", width).attrCoord("height", kLabelH).attr("rx", "2").selfClosed();
    w.svgText(m.labelX, boxBottom - 2.5, first ? "lab rank1" : "lab", "middle", m.label);
    w.close("a");
}

void genomePicture(HtmlWriter& w, const ReportData& data) {
    const GenomeLayout g = genomeLayout(data);
    const FullBars full = fullBars(data);
    legend(w, g.controls, full);
    pictureStart(w, g);
    for (size_t i = 0; i < data.chromosomes.size(); ++i) chromosomeRow(w, data.chromosomes[i], i, g, full);
    // The marked loci last, so they stay on top: the shades, then the markers.
    forMarkedLoci(data, [&](const LocusView& l) { locusShade(w, data, g, l); });
    for (const LocusMark& m : g.marks) locusMarker(w, g, m);
    w.raw("</svg>\n");
}

}  // namespace

void genomeSection(HtmlWriter& w, const ReportData& data) {
    w.raw("<section id=\"genome\"><h2>Genome-wide picture</h2>\n");
    if (data.chromosomes.empty()) {
        w.raw("<p>No chromosome was analysed.</p>\n");
    } else {
        genomePicture(w, data);
    }
    w.raw("</section>\n");
}

}  // namespace page

}  // namespace trevasc::report
