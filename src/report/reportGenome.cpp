// The genome-wide picture of the report page: one row per analysed
// chromosome with the patients sharing an RHS as bars above its line, and
// with controls the controls sharing below it and the -log10 P strip; the top
// candidate regions shaded and marked by their ranks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

// Where everything of the picture goes.
struct GenomeLayout {
    int64_t longest = 1;   // bp of the longest chromosome
    double plotW = 0;      // width of the longest chromosome's row
    MbScale scale;         // the same for every row
    int64_t columnBp = 1;  // bp per drawn column of a track
    bool controls = false;
    double rowH = 0;    // one chromosome's row, gap included
    double bottom = 0;  // of the last row, where the lower axis labels hang
    double height = 0;  // of the whole picture

    double rowTop(double chromosome) const { return kAxisTop + rowH * chromosome; }
    // Height of the shaded band of a row: the patients' bars and the controls'.
    double bandH() const { return kPatH + (controls ? kCtlH : 0); }
};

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
    g.rowH = kPatH + (g.controls ? kCtlH + 2 + kPH : 0) + kRowGap;
    g.bottom = kAxisTop + g.rowH * static_cast<double>(data.chromosomes.size()) + 4;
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
    w.raw("<span class=\"sw mark\"></span>top candidate regions, numbered by rank (click to open)</p>\n");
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
    const double y0 = g.rowTop(static_cast<double>(i));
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

// The top regions that are drawn: the first kMarkedRegions in rank order,
// those on an analysed chromosome.
template <typename Fn>
void forMarkedRegions(const ReportData& data, Fn fn) {
    for (size_t k = 0; k < data.regions.size() && k < kMarkedRegions; ++k) {
        const RegionView& r = data.regions[k];
        if (r.chromosome < 0 || static_cast<size_t>(r.chromosome) >= data.chromosomes.size()) continue;
        fn(r);
    }
}

// The drawn extent of a region on its row: at least 1.5 units wide.
struct Span {
    double x0 = 0;
    double x1 = 0;
};

Span regionSpan(const GenomeLayout& g, const RegionView& r) {
    const double x0 = g.scale.x(r.startBp);
    return {x0, std::max(g.scale.x(r.endBp), x0 + 1.5)};
}

// A top region shaded over its row, a link to its table row.
void regionShade(HtmlWriter& w, const ReportData& data, const GenomeLayout& g, const RegionView& r) {
    const Span span = regionSpan(g, r);
    const bool first = r.rank == 1;
    w.tag("a").attrBegin("href").raw("#region-").integer(r.rank).attrEnd();
    w.attr("class", first ? "region-mark rank1" : "region-mark").attrInt("data-rank", r.rank).open();
    w.raw("<title>Rank ").integer(r.rank).raw(": ");
    regionLabel(w, data, r);
    w.close("title");
    w.rect(span.x0, g.rowTop(r.chromosome), span.x1 - span.x0, g.bandH(), "#d62828", first ? "0.35" : "0.2");
    w.close("a");
}

// A numbered triangle above a row, for the regions whose triangles would
// touch (centres less than 16 units apart): one, labelled with all their
// ranks.  The first region of a mark is the one it links to.
struct RankMark {
    int chromosome;
    double x;
    std::vector<const RegionView*> regions;
};

std::vector<RankMark> rankMarks(const ReportData& data, const GenomeLayout& g) {
    std::vector<RankMark> marks;
    forMarkedRegions(data, [&](const RegionView& r) {
        const Span span = regionSpan(g, r);
        const double xc = (span.x0 + span.x1) / 2;
        for (RankMark& m : marks)
            if (m.chromosome == r.chromosome && std::fabs(m.x - xc) < 16) {
                m.regions.push_back(&r);
                return;
            }
        marks.push_back({r.chromosome, xc, {&r}});
    });
    return marks;
}

// The ranks of a mark in order, consecutive ones as a range: "1–3,5" (two
// consecutive ranks as "1,2").
std::string rankLabel(const RankMark& m) {
    std::vector<int> ranks;
    for (const RegionView* r : m.regions) ranks.push_back(r->rank);
    std::sort(ranks.begin(), ranks.end());
    std::string label;
    for (size_t i = 0; i < ranks.size();) {
        size_t j = i;
        while (j + 1 < ranks.size() && ranks[j + 1] == ranks[j] + 1) ++j;
        if (!label.empty()) label += ',';
        appendInt(label, ranks[i]);
        if (j > i) {
            label += j > i + 1 ? "\xE2\x80\x93" : ",";
            appendInt(label, ranks[j]);
        }
        i = j + 1;
    }
    return label;
}

void rankMark(HtmlWriter& w, const GenomeLayout& g, const RankMark& m) {
    const RegionView& best = *m.regions.front();
    const bool first = best.rank == 1;
    const double y0 = g.rowTop(m.chromosome);
    const std::string label = rankLabel(m);
    w.tag("a").attrBegin("href").raw("#region-").integer(best.rank).attrEnd();
    w.attr("class", first ? "mark rank1" : "mark").attr("data-ranks", label).open();
    w.raw("<title>Rank ").text(label).close("title");
    w.tag("polygon").attrPoints("points", {{m.x - 5, y0 - 9}, {m.x + 5, y0 - 9}, {m.x, y0 - 1}});
    w.attr("fill", first ? "#d62828" : "#555").selfClosed();
    w.svgText(m.x + 6, y0 - 1, first ? "chr" : "small", nullptr, label);
    w.close("a");
}

void genomePicture(HtmlWriter& w, const ReportData& data) {
    const GenomeLayout g = genomeLayout(data);
    const FullBars full = fullBars(data);
    legend(w, g.controls, full);
    pictureStart(w, g);
    for (size_t i = 0; i < data.chromosomes.size(); ++i) chromosomeRow(w, data.chromosomes[i], i, g, full);
    // The top regions last, so they stay on top: the shades, then the marks.
    forMarkedRegions(data, [&](const RegionView& r) { regionShade(w, data, g, r); });
    for (const RankMark& m : rankMarks(data, g)) rankMark(w, g, m);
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
