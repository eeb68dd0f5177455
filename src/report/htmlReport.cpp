// Writing of the HTML report: the page is built in one string (numbers
// formatted with to_chars, no printf per value) and written at once.
#include "report/htmlReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/parallel.h"
#include "report/pageText.h"

namespace trevasc::report {

namespace {

using namespace page;

// Colours of the pools and of the P-value strip (also named in the CSS).
constexpr const char* kPatientColour = "#1f5fa8";
// The three track colours are repeated in kStyle as --pat, --ctl and --p, which paint the legend
// squares. Change both places together, or the legend stops matching the bars.
constexpr const char* kControlColour = "#d9822b";
constexpr const char* kPColour = "#8b1a1a";

// A Mb axis: tick lines from yTop to yBottom and labels above yTop (and
// below yBottom when `both`).
void mbAxis(std::string& out, const MbScale& scale, int64_t fromBp, int64_t toBp, double yTop, double yBottom,
            bool both, int maxTicks) {
    // A window of zero length still counts as 1e-6 Mb, so niceStep is given a positive span.
    const double span = std::max(mb(toBp - fromBp), 1e-6);
    const double step = niceStep(span, maxTicks);
    const int decimals = stepDecimals(step);
    // First multiple of step at or after the window start: from 12.3 Mb with step 0.5, ceil(24.6)
    // = 25 gives 12.5. The 1e-9 keeps a tick that lies exactly on the start from being rounded up
    // to the next one.
    const double firstTick = std::ceil(mb(fromBp) / step - 1e-9) * step;
    std::string label;
    for (int k = 0;; ++k) {
        // Computed from k afresh, not by adding step repeatedly, so rounding errors do not pile up
        // along the axis.
        const double tick = firstTick + k * step;
        if (tick > mb(toBp) + 1e-9) break;
        const int64_t bp = static_cast<int64_t>(std::llround(tick * 1e6));
        // The scale measures from the left edge of the drawing, so positions are passed relative
        // to fromBp. With a whole chromosome fromBp is 0; a region picture starts in the middle.
        const double x = scale.x(bp - fromBp);
        svgLine(out, x, yTop, x, yBottom, "grid");
        label.clear();
        appendFixed(label, tick, decimals);
        svgText(out, x, yTop - 4, "tick", "middle", label);
        if (both) svgText(out, x, yBottom + 11, "tick", "middle", label);
    }
}

// Step track as filled bars on a baseline: up (dir -1) or down (dir 1).
// Every column with a value above 0 is at least minH high.
void stepBars(std::string& out, const std::vector<Step>& steps, const MbScale& scale, int64_t columnBp, double base,
              double height, double minH, double maxValue, int dir, const char* fill) {
    const std::vector<ColumnRun> runs = toColumns(steps, columnBp);
    // Without a positive value no path element is written at all, rather than one with empty data.
    if (runs.empty()) return;
    out += "<path fill=\"";
    out += fill;
    out += "\" d=\"";
    for (const ColumnRun& r : runs) {
        const double x0 = scale.x(r.first * columnBp);
        // last is inclusive, so the bar runs to the start of the column after it.
        const double x1 = scale.x((r.last + 1) * columnBp);
        // Values map onto minH to height, and those above maxValue are cut at full height. With
        // height 25, minH 2 and maxValue 10, a value of 5 gives 2 + 23 * 0.5 = 13.5. maxValue must
        // be above 0; the callers start theirs at 1 or more.
        double h = minH + (height - minH) * std::min(r.value / maxValue, 1.0);
        if (h < minH) h = minH;
        // One closed box per run: from the baseline by dir * h, across to the right edge, back to
        // the baseline. SVG y grows downwards, which is why dir -1 points up. The boxes share a
        // single path element to keep the page small.
        out += 'M';
        appendCoord(out, x0);
        out += ' ';
        appendCoord(out, base);
        out += 'v';
        appendCoord(out, dir * h);
        out += 'H';
        // A floor of 0.4 units keeps a narrow run visible.
        appendCoord(out, std::max(x1, x0 + 0.4));
        out += 'v';
        appendCoord(out, -dir * h);
        out += 'Z';
    }
    out += "\"/>";
}

// Gives 0 for an empty track, so a caller that divides by the result needs its own lower bound, as
// genomePicture has.
double maxValue(const std::vector<Step>& steps) {
    double m = 0;
    for (const Step& s : steps)
        if (s.value > m) m = s.value;
    return m;
}

// c is an index into data.chromosomes, not a chromosome number. The result refers either to a
// string inside data or to the static "?", so it stays valid only as long as data does. The region
// rows call this from several threads, which is fine because the static is initialised once and
// then only read.
const std::string& chromosomeName(const ReportData& data, int c) {
    static const std::string unknown = "?";
    if (c < 0 || static_cast<size_t>(c) >= data.chromosomes.size()) return unknown;
    return data.chromosomes[static_cast<size_t>(c)].name;
}

// At least 1, also for an index out of range, so that callers can use it as the end of a window.
int64_t chromosomeLength(const ReportData& data, int c) {
    if (c < 0 || static_cast<size_t>(c) >= data.chromosomes.size()) return 1;
    return std::max<int64_t>(data.chromosomes[static_cast<size_t>(c)].lengthBp, 1);
}

// The name is escaped here, so the label can go straight into page text or a title element.
void regionLabel(std::string& out, const ReportData& data, const RegionView& r) {
    out += "chr";
    appendEscaped(out, chromosomeName(data, r.chromosome));
    out += ':';
    appendBp(out, r.startBp);
    out += "\xE2\x80\x93";  // en dash
    appendBp(out, r.endBp);
}

// A list of names: the first `shown` in full, then how many more (a single
// name more is simply shown).
void nameList(std::string& out, const std::vector<std::string>& names, size_t shown) {
    // With shown = 3, four names are all listed, since "(+1)" would take the place of the name
    // itself; five names give three and "(+2)".
    if (names.size() == shown + 1) ++shown;
    for (size_t i = 0; i < names.size() && i < shown; ++i) {
        if (i > 0) out += ", ";
        appendEscaped(out, names[i]);
    }
    if (names.size() > shown) {
        out += " \xE2\x80\xA6 (+";
        appendInt(out, static_cast<long long>(names.size() - shown));
        out += ")";
    }
}

// The sharing subjects of a pool: their names, or, when more than half of a
// pool of more than six share, "all but" the others; at most `shown` names,
// then how many more.
void sharingNames(std::string& out, const ReportData& data, const std::vector<std::string>& names, bool controls,
                  size_t shown) {
    // A sorted copy for the binary search; the names keep the caller's order when they are listed
    // themselves.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> others;
    size_t pool = 0;
    for (const SubjectView& s : data.subjects) {
        if (s.control != controls) continue;
        ++pool;
        if (!std::binary_search(sorted.begin(), sorted.end(), s.name)) others.push_back(s.name);
    }
    // The sum check makes sure names and data.subjects agree: a name that is not in the pool, or
    // one listed twice, breaks it, and the plain list is used instead. With a pool of 10 and 8
    // sharing, 16 > 10 and 2 + 8 = 10, so the text is "all but" the two others.
    if (pool > 6 && names.size() * 2 > pool && others.size() + names.size() == pool) {
        if (others.empty()) {
            out += "all";
            return;
        }
        out += "all but ";
        nameList(out, others, shown);
        return;
    }
    nameList(out, names, shown);
}

// The names are escaped but the separator is written as it is, so it must already be valid HTML.
// An empty list writes nothing; callers that want "none" add it first.
void joined(std::string& out, const std::vector<std::string>& names, const char* separator) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        appendEscaped(out, names[i]);
    }
}

// The class names are the ones written by the functions below, so rename them in both places. The
// table headings stick 33px from the top to stay clear of the nav bar, which sticks at 0 with a
// higher z-index. The print rules drop the nav bar and buttons and undo the sticky headings.
const char* const kStyle = R"CSS(<style>
:root{--pat:#1f5fa8;--ctl:#d9822b;--p:#8b1a1a;--ink:#1d3557}
*{box-sizing:border-box}
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;margin:0;color:#222;background:#fff}
header{background:var(--ink);color:#fff;padding:12px 20px}
header h1{margin:0;font-size:20px;font-weight:600}
header p{margin:4px 0 0;opacity:.9}
nav{position:sticky;top:0;background:#eef2f7;border-bottom:1px solid #cdd5e0;padding:6px 20px;z-index:3}
nav a{margin-right:18px;color:var(--ink);text-decoration:none;font-weight:600}
nav a:hover{text-decoration:underline}
main{padding:0 20px 40px}
section{margin-top:22px}
h2{font-size:17px;color:var(--ink);border-bottom:2px solid var(--ink);padding-bottom:3px;margin:0 0 10px}
h3{font-size:14px;margin:12px 0 6px}
table{border-collapse:collapse}
.kv th,.kv td{padding:2px 14px 2px 0;text-align:left;vertical-align:top}
.kv th{font-weight:600;color:#444;white-space:nowrap}
.kv td.n{text-align:right;font-variant-numeric:tabular-nums}
.cols{display:flex;flex-wrap:wrap;gap:10px 40px;align-items:flex-start}
details summary{cursor:pointer;color:var(--ink)}
.top{border:1px solid #e0c46c;background:#fff8e1;border-radius:4px;padding:8px 14px;margin-top:14px;max-width:1100px}
.top b{color:var(--ink)}
.legend{font-size:13px;color:#333;margin:0 0 6px}
.sw{display:inline-block;width:12px;height:12px;vertical-align:-1px;margin:0 4px 0 12px;border-radius:2px}
.sw.pat{background:var(--pat)}.sw.ctl{background:var(--ctl)}.sw.p{background:var(--p)}.sw.mark{background:#d62828}
svg{display:block;max-width:100%;height:auto}
svg text{font-family:inherit;fill:#333}
svg .tick{font-size:10px;fill:#555}
svg .chr{font-size:12px;font-weight:600;fill:#222}
svg .small{font-size:9px;fill:#555}
svg .name{font-size:10px}
svg .shared{font-weight:700;fill:#000}
svg .bad{fill:#b00020;font-weight:700}
svg .grid{stroke:#e2e2e2;stroke-width:.6}
svg .edge{stroke:#999;stroke-width:.8;stroke-dasharray:3 2}
svg a:hover polygon{stroke:#000}
.regions{width:100%;font-size:13px}
.regions th{background:var(--ink);color:#fff;padding:5px 6px;text-align:left;cursor:pointer;white-space:nowrap;position:sticky;top:33px;z-index:2;user-select:none}
.regions th[aria-sort=ascending]::after{content:" \25B2"}
.regions th[aria-sort=descending]::after{content:" \25BC"}
.regions td{padding:4px 6px;border-bottom:1px solid #e3e3e3;vertical-align:top}
.regions td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
tr.region{cursor:pointer}
tr.region:hover{background:#f2f6fb}
tr.region.rank1{background:#fff4d6}
tr.region:focus{outline:2px solid var(--ink);outline-offset:-2px}
tr.detail>td{background:#fafafa;padding:8px 12px 14px;border-bottom:2px solid #cfd6e0}
.tog{display:inline-block;width:1em;color:var(--ink);transition:transform .1s}
tr.region.open .tog{transform:rotate(90deg)}
.flag{display:inline-block;background:#f8d7da;color:#721c24;border-radius:3px;padding:0 4px;margin:0 2px 2px 0;font-size:12px}
.names{color:#555}
.det p{margin:2px 0}
.warn{background:#fff3cd;border:1px solid #e0c46c;padding:8px 12px 8px 28px;border-radius:4px;margin:0}
.note{color:#555;font-size:13px}
.buttons{margin:0 0 8px}
.buttons button{font:inherit;font-size:13px;padding:2px 10px;margin-right:6px;cursor:pointer}
@media print{
nav,.buttons{display:none}
body{font-size:10px}
header{background:none;color:#000;border-bottom:2px solid #000;padding:4px 0}
main{padding:0}
.regions th{position:static;background:#ddd;color:#000}
.regions{font-size:9px}
tr,svg{break-inside:avoid}
h2{break-after:avoid}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
</style>
)CSS";

// Sorting and opening rely on each region row being followed directly by its detail row: toggle
// looks at the next sibling, and sorting moves the two as a pair. Equal keys fall back to
// data-rank in both directions, and a numeric cell that cannot be parsed counts as lowest. The
// mark set on the root element at the end is reached only if nothing before it threw.
const char* const kScript = R"JS(<script>
(function () {
  'use strict';
  var table = document.getElementById('region-table');
  if (table && table.tBodies.length) {
    var body = table.tBodies[0];
    var toggle = function (row, open) {
      var detail = row.nextElementSibling;
      if (!detail || !detail.classList.contains('detail')) return;
      if (open === undefined) open = detail.hidden;
      detail.hidden = !open;
      row.classList.toggle('open', open);
      row.setAttribute('aria-expanded', open ? 'true' : 'false');
    };
    body.addEventListener('click', function (e) {
      var row = e.target.closest('tr.region');
      if (row && !e.target.closest('a')) toggle(row);
    });
    body.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      var row = e.target.closest('tr.region');
      if (row) { e.preventDefault(); toggle(row); }
    });
    var heads = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(heads, function (th, column) {
      th.addEventListener('click', function () {
        var dir = th.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
        Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', dir > 0 ? 'ascending' : 'descending');
        var numeric = th.getAttribute('data-type') === 'num';
        var key = function (row) {
          var cell = row.cells[column];
          var v = cell.hasAttribute('data-v') ? cell.getAttribute('data-v') : cell.textContent;
          if (!numeric) return v.toLowerCase();
          var x = parseFloat(v);
          return isNaN(x) ? -Infinity : x;
        };
        var pairs = [];
        Array.prototype.forEach.call(body.querySelectorAll('tr.region'), function (row) {
          pairs.push({ row: row, detail: row.nextElementSibling, k: key(row), rank: +row.getAttribute('data-rank') });
        });
        pairs.sort(function (a, b) {
          var c = a.k < b.k ? -1 : a.k > b.k ? 1 : 0;
          return c !== 0 ? c * dir : a.rank - b.rank;
        });
        var frag = document.createDocumentFragment();
        pairs.forEach(function (p) { frag.appendChild(p.row); if (p.detail) frag.appendChild(p.detail); });
        body.appendChild(frag);
      });
    });
    var all = function (open) {
      Array.prototype.forEach.call(body.querySelectorAll('tr.region'), function (row) { toggle(row, open); });
    };
    var expand = document.getElementById('expand-all');
    var collapse = document.getElementById('collapse-all');
    if (expand) expand.addEventListener('click', function () { all(true); });
    if (collapse) collapse.addEventListener('click', function () { all(false); });
    var open = function () {
      var m = /^#region-(\d+)$/.exec(location.hash);
      if (!m) return;
      var row = document.getElementById('region-' + m[1]);
      if (row) toggle(row, true);
    };
    window.addEventListener('hashchange', open);
    open();
  }
  document.documentElement.setAttribute('data-report-script', 'ok');
})();
</script>
)JS";

// Geometry of the genome-wide picture, in drawing units.
constexpr double kWidth = 1200;
constexpr double kLeft = 58;
constexpr double kRight = 16;
// Top of the first chromosome row. The axis lines start 16 units higher and their labels 4 above
// that, which leaves room for the rank triangles, 9 units tall, over the first row.
constexpr double kAxisTop = 42;
constexpr double kPatH = 26;
constexpr double kCtlH = 12;
constexpr double kPH = 16;
// Free space between rows; it has to hold the triangles and rank labels of the row below, which
// reach 9 units up.
constexpr double kRowGap = 12;

// All chromosomes share one scale, so their bars can be compared by length. What is written later
// covers what is earlier: grid, tracks, region shading, then the triangles.
void genomePicture(std::string& out, const ReportData& data) {
    // Starting at 1 keeps the scale and the column width defined when every length is 0.
    int64_t longest = 1;
    for (const ChromosomeView& c : data.chromosomes) longest = std::max(longest, c.lengthBp);
    const double plotW = kWidth - kLeft - kRight;
    // plotW is 1200 - 58 - 16 = 1126 units. If the longest chromosome has 249,000,000 bp, a column
    // is 221,137 bp, rounded up so that it is at least one unit wide.
    const MbScale scale = MbScale::fit(kLeft, plotW, longest);
    // One drawing unit (about a pixel on a laptop screen) per column on the
    // longest chromosome.
    const int64_t columnBp = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(static_cast<double>(longest) / plotW)));
    const bool controls = data.hasControls;
    // 26 + 12 + 2 + 16 + 12 = 68 units with controls, 26 + 12 = 38 without them.
    const double rowH = kPatH + (controls ? kCtlH + 2 + kPH : 0) + kRowGap;
    const double bottom = kAxisTop + rowH * static_cast<double>(data.chromosomes.size()) + 4;
    const double height = bottom + 16;

    // The scales start at the pool sizes, so a full bar means that the whole pool shares. The P
    // scale starts at 1, so that a genome with only weak values does not fill its strip. One
    // maximum serves all chromosomes, which keeps bar heights comparable between rows.
    double maxPat = std::max(1, data.patientCount);
    double maxCtl = std::max(1, data.controlCount);
    double maxP = 1;
    for (const ChromosomeView& c : data.chromosomes) {
        maxPat = std::max(maxPat, maxValue(c.patients));
        maxCtl = std::max(maxCtl, maxValue(c.controls));
        maxP = std::max(maxP, maxValue(c.minusLog10P));
    }

    out += "<p class=\"legend\"><span class=\"sw pat\"></span>patients sharing an RHS (bar height 0 to ";
    appendInt(out, static_cast<long long>(maxPat));
    out += ")";
    if (controls) {
        out += "<span class=\"sw ctl\"></span>controls sharing (below the line, 0 to ";
        appendInt(out, static_cast<long long>(maxCtl));
        out += ")<span class=\"sw p\"></span>\xE2\x88\x92log<sub>10</sub> P, patients against controls (0 to ";
        appendFixed(out, maxP, 2);
        out += ")";
    }
    out += "<span class=\"sw mark\"></span>top candidate regions, numbered by rank (click to open)</p>\n";

    out += "<svg id=\"genome-svg\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    appendCoord(out, kWidth);
    out += ' ';
    appendCoord(out, height);
    out += "\" role=\"img\" aria-label=\"Sharing along every analysed chromosome, positions in Mb\">";
    out += "<title>Genome-wide sharing; x axis: position in Mb</title>";
    mbAxis(out, scale, 0, longest, kAxisTop - 16, bottom, true, 14);
    svgText(out, kLeft + plotW, 10, "tick", "end", "position (Mb)");

    for (size_t i = 0; i < data.chromosomes.size(); ++i) {
        const ChromosomeView& c = data.chromosomes[i];
        // Row i belongs to data.chromosomes[i]. The region marks below find their row from
        // RegionView::chromosome in the same way, so the order must not differ.
        const double y0 = kAxisTop + rowH * static_cast<double>(i);
        // Patients rise from this line and controls hang from it; the P strip has a baseline of
        // its own at its lower edge.
        const double base = y0 + kPatH;
        const double w = scale.x(std::max<int64_t>(c.lengthBp, 1)) - kLeft;
        out += "<g class=\"chrom\" data-chr=\"";
        appendEscaped(out, c.name);
        out += "\">";
        svgText(out, kLeft - 8, base - 6, "chr", "end", "chr" + c.name);
        svgRect(out, kLeft, y0, w, kPatH + (controls ? kCtlH : 0), "#eef0f3");
        // One unit less than the row height, so a full bar stays just inside the grey background.
        stepBars(out, c.patients, scale, columnBp, base, kPatH - 1, 2, maxPat, -1, kPatientColour);
        if (controls) {
            stepBars(out, c.controls, scale, columnBp, base, kCtlH, 2, maxCtl, 1, kControlColour);
            const double pTop = base + kCtlH + 2;
            svgRect(out, kLeft, pTop, w, kPH, "#f7eeee");
            stepBars(out, c.minusLog10P, scale, columnBp, pTop + kPH, kPH, 1.5, maxP, -1, kPColour);
        }
        svgLine(out, kLeft, base, kLeft + w, base, "base");
        out += "</g>";
    }

    // The top regions, drawn last so they stay on top: each region shaded,
    // and a numbered triangle above it; regions whose triangles would touch
    // share one, labelled with all their ranks.
    struct Mark {
        // An index into data.chromosomes, which is also the row number in the picture.
        int chromosome;
        double x;
        // Points into data.regions, which must stay unchanged while the marks are in use. There is
        // at least one entry, because a mark is created with its first region.
        std::vector<const RegionView*> regions;
    };
    std::vector<Mark> marks;
    for (size_t k = 0; k < data.regions.size() && k < kMarkedRegions; ++k) {
        const RegionView& r = data.regions[k];
        // A region on a chromosome outside the list has no row to be drawn in.
        if (r.chromosome < 0 || static_cast<size_t>(r.chromosome) >= data.chromosomes.size()) continue;
        const double y0 = kAxisTop + rowH * r.chromosome;
        const double x0 = scale.x(r.startBp);
        // Most of a region's width can vanish at genome scale, so the shading is at least 1.5
        // units wide.
        const double x1 = std::max(scale.x(r.endBp), x0 + 1.5);
        const bool first = r.rank == 1;
        out += "<a href=\"#region-";
        appendInt(out, r.rank);
        out += "\" class=\"region-mark";
        if (first) out += " rank1";
        out += "\" data-rank=\"";
        appendInt(out, r.rank);
        out += "\"><title>Rank ";
        appendInt(out, r.rank);
        out += ": ";
        regionLabel(out, data, r);
        out += "</title>";
        svgRect(out, x0, y0, x1 - x0, kPatH + (controls ? kCtlH : 0), "#d62828",
                first ? "fill-opacity=\"0.35\"" : "fill-opacity=\"0.2\"");
        out += "</a>";
        const double xc = (x0 + x1) / 2;
        bool joined = false;
        // The first mark closer than 16 units takes the region, and its x stays where its first
        // region put it. With a mark at 100, a centre at 112 joins it, but one at 120 opens a new
        // mark, although it is only 8 from the region at 112.
        for (Mark& m : marks)
            if (m.chromosome == r.chromosome && std::fabs(m.x - xc) < 16) {
                m.regions.push_back(&r);
                joined = true;
                break;
            }
        if (!joined) marks.push_back({r.chromosome, xc, {&r}});
    }
    // Drawn after the whole shading loop, so no region's band can cover a triangle.
    for (const Mark& m : marks) {
        // The region that opened the mark; it has the best rank of the group as long as
        // data.regions is in rank order. The triangle links to it alone, while the label names all
        // the ranks.
        const RegionView& best = *m.regions.front();
        const bool first = best.rank == 1;
        const double y0 = kAxisTop + rowH * m.chromosome;
        // Ranks in order, consecutive ones as a range: "1-3,5".
        std::vector<int> ranks;
        for (const RegionView* r : m.regions) ranks.push_back(r->rank);
        // Regions joined a mark in data order; the search for consecutive ranks needs them
        // ascending.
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
            // j is the last rank of the stretch just written, so the next one starts after it.
            i = j + 1;
        }
        out += "<a href=\"#region-";
        appendInt(out, best.rank);
        out += "\" class=\"mark";
        if (first) out += " rank1";
        out += "\" data-ranks=\"";
        // Built from digits, commas and dashes only, so it needs no escaping even inside the
        // attribute.
        out += label;
        out += "\"><title>Rank ";
        out += label;
        out += "</title><polygon points=\"";
        // A triangle 10 units wide and 8 tall, pointing down, with its tip one unit above the row.
        appendCoord(out, m.x - 5);
        out += ',';
        appendCoord(out, y0 - 9);
        out += ' ';
        appendCoord(out, m.x + 5);
        out += ',';
        appendCoord(out, y0 - 9);
        out += ' ';
        appendCoord(out, m.x);
        out += ',';
        appendCoord(out, y0 - 1);
        out += "\" fill=\"";
        out += first ? "#d62828" : "#555";
        out += "\"/>";
        svgText(out, m.x + 6, y0 - 1, first ? "chr" : "small", nullptr, label);
        out += "</a>";
    }
    out += "</svg>\n";
}

// Runs of one subject on chromosome c that reach into [fromBp, toBp].
template <typename Fn>
void runsInWindow(const SubjectView& s, int c, int64_t fromBp, int64_t toBp, Fn fn) {
    // The runs must be ordered by chromosome and then by end. The search skips everything that
    // ends before fromBp, so a subject with many runs is not scanned from the start for each
    // region.
    auto it = std::lower_bound(s.runs.begin(), s.runs.end(), std::pair<int, int64_t>(c, fromBp),
                               [](const RunView& r, const std::pair<int, int64_t>& key) {
                                   return r.chromosome < key.first ||
                                          (r.chromosome == key.first && r.endBp < key.second);
                               });
    // Stopping at the first start beyond toBp needs ascending starts as well, which holds for runs
    // in position order that do not overlap. For a window 100 to 200 and runs 10-50, 80-120,
    // 150-300 and 210-250, the search lands on 80-120, fn gets that one and 150-300, and 210 ends
    // the loop.
    for (; it != s.runs.end() && it->chromosome == c && it->startBp <= toBp; ++it)
        if (it->endBp >= fromBp) fn(*it);
}

// The vector must be sorted; regionPicture passes its own sorted copies for this reason.
bool contains(const std::vector<std::string>& sorted, const std::string& name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

// Which subjects have RHSs across a region, in a window around it.
void regionPicture(std::string& out, const ReportData& data, const RegionView& r) {
    const int64_t chrLen = chromosomeLength(data, r.chromosome);
    const int64_t length = std::max<int64_t>(r.endBp - r.startBp, 0);
    // Half the region's length on either side, but at least 250,000 bp. A region from 10,000,000
    // to 10,400,000 has a half length of 200,000, so its window runs from 9,750,000 to 10,650,000.
    const int64_t pad = std::max<int64_t>(length / 2, 250000);
    const int64_t from = std::max<int64_t>(0, r.startBp - pad);
    // The window is cut at the chromosome's end, but not below the region's own end nor below from
    // + 1. That keeps the region inside the picture and the window longer than 0 even when the
    // stored length is too short.
    const int64_t to = std::max(std::min(chrLen, r.endBp + pad), std::max(from + 1, r.endBp));
    // Sorted copies for contains; the region keeps its own order for the name lists.
    std::vector<std::string> patients = r.patients;
    std::vector<std::string> controls = r.controls;
    std::sort(patients.begin(), patients.end());
    std::sort(controls.begin(), controls.end());

    constexpr double width = 1100;
    constexpr double left = 150;
    constexpr double right = 12;
    constexpr double rowH = 13;
    constexpr double top = 26;
    // Fitted to the window, so every x below is taken from a position minus from.
    const MbScale scale = MbScale::fit(left, width - left - right, to - from);

    // Index 0 holds the patients and 1 the controls, as pointers into data.subjects. total counts
    // whole pools, including the subjects that have no run here and get no row.
    std::vector<const SubjectView*> shown[2];
    int total[2] = {0, 0};
    for (const SubjectView& s : data.subjects) {
        const int g = s.control ? 1 : 0;
        ++total[g];
        bool any = false;
        runsInWindow(s, r.chromosome, from, to, [&](const RunView&) { any = true; });
        if (any) shown[g].push_back(&s);
    }
    // The last 1 is the "Patients" heading, which is drawn even when no patient is shown;
    // "Controls" takes a row only if it has subjects. Five patients and three controls need 5 + 3
    // + 1 + 1 = 10 rows, so the height is 26 + 130 + 26 = 182. The drawing loop below must advance
    // y in step with this count.
    const size_t rows = shown[0].size() + shown[1].size() + (shown[1].empty() ? 0 : 1) + 1;
    const double height = top + rowH * static_cast<double>(rows) + 26;

    out += "<p class=\"note\">Subjects with an RHS in the window ";
    out += "chr";
    appendEscaped(out, chromosomeName(data, r.chromosome));
    out += ':';
    appendBp(out, from);
    out += "\xE2\x80\x93";
    appendBp(out, to);
    out += ": ";
    appendInt(out, static_cast<long long>(shown[0].size()));
    out += " of ";
    appendInt(out, total[0]);
    out += " patients";
    if (data.hasControls) {
        out += ", ";
        appendInt(out, static_cast<long long>(shown[1].size()));
        out += " of ";
        appendInt(out, total[1]);
        out += " controls";
    }
    out += "; names in bold share the region, the shaded band is the region.</p>";
    out += "<svg class=\"region-svg\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    appendCoord(out, width);
    out += ' ';
    appendCoord(out, height);
    out += "\" role=\"img\" aria-label=\"RHSs of every subject around the region\">";
    // Leaves 22 units below the rows for the axis title.
    const double bottom = height - 22;
    // The band is written first, so the grid lines and runs lie on top of it and stay readable.
    svgRect(out, scale.x(r.startBp - from), top - 6, std::max(scale.x(r.endBp - from) - scale.x(r.startBp - from), 1.0),
            bottom - top + 6, "#ffe08a", "fill-opacity=\"0.55\"");
    mbAxis(out, scale, from, to, top - 6, bottom, false, 8);
    svgText(out, width - right, height - 4, "tick", "end", "position on chr" + chromosomeName(data, r.chromosome) + " (Mb)");
    double y = top;
    for (int g = 0; g < 2; ++g) {
        // Matches the row count above, which reserves no heading for controls when none is shown.
        if (g == 1 && shown[1].empty()) break;
        svgText(out, 6, y + 9, "chr", nullptr, g == 0 ? "Patients" : "Controls");
        y += rowH;
        const char* colour = g == 0 ? kPatientColour : kControlColour;
        for (const SubjectView* s : shown[g]) {
            const bool shares = contains(g == 0 ? patients : controls, s->name);
            svgText(out, left - 6, y + 9.5, shares ? "name shared" : "name", "end", s->name);
            runsInWindow(*s, r.chromosome, from, to, [&](const RunView& run) {
                // Runs are cut to the window; otherwise a long one would be drawn across the names
                // on the left or past the right edge.
                const double x0 = scale.x(std::max(run.startBp, from) - from);
                const double x1 = scale.x(std::min(run.endBp, to) - from);
                // At least one unit wide, so short runs still show. Those of subjects that do not
                // share the region are paler.
                svgRect(out, x0, y + 2, std::max(x1 - x0, 1.0), rowH - 4, colour,
                        shares ? nullptr : "fill-opacity=\"0.55\"");
            });
            y += rowH;
        }
    }
    // The region's borders come last so that they stay visible across the bars.
    svgLine(out, scale.x(r.startBp - from), top - 6, scale.x(r.startBp - from), bottom, "edge");
    svgLine(out, scale.x(r.endBp - from), top - 6, scale.x(r.endBp - from), bottom, "edge");
    out += "</svg>";
}

// The two rows of region k of the table: its cells, then its details and
// picture.
void regionRows(std::string& out, const ReportData& data, size_t k) {
    // Used as the colspan of the detail row, so it must equal the number of headings written by
    // regionTable: 14, plus the Controls and P columns when there are controls.
    const int columns = data.hasControls ? 16 : 14;
    const RegionView& r = data.regions[k];
    // The row that starts open is chosen by position, the highlight by rank. The class "open",
    // aria-expanded and the missing hidden attribute of the detail row must all follow this one
    // flag, or the arrow and the row disagree until the first click.
    const bool first = k == 0;
    out += "<tr class=\"region";
    if (r.rank == 1) out += " rank1";
    if (first) out += " open";
    // The links in the genome picture and the script's handling of the address hash both look for
    // this id, so ranks must be unique.
    out += "\" id=\"region-";
    appendInt(out, r.rank);
    out += "\" data-rank=\"";
    appendInt(out, r.rank);
    out += "\" tabindex=\"0\" aria-expanded=\"";
    out += first ? "true" : "false";
    out += "\">";
    // Rank, then chromosome sorted by its place in the genome.
    out += "<td class=\"n\" data-v=\"";
    appendInt(out, r.rank);
    out += "\"><span class=\"tog\">\xE2\x96\xB8</span> ";
    appendInt(out, r.rank);
    out += "</td><td class=\"n\" data-v=\"";
    // The index serves as sort key, so chromosome 10 comes after 9 and not after 1.
    appendInt(out, r.chromosome);
    out += "\">";
    appendEscaped(out, chromosomeName(data, r.chromosome));
    // Each call closes the cell before it and leaves its own open, so the cells must be written
    // strictly in column order and the last one closed by hand. data-v carries six decimals for
    // sorting, while the visible text may be rounded further. The text is not escaped, so only
    // formatted numbers belong here.
    auto numCell = [&](double v, const std::string& text) {
        out += "</td><td class=\"n\" data-v=\"";
        appendFixed(out, v, 6);
        out += "\">";
        out += text;
    };
    // One buffer reused for all the cells; it must be cleared before each value because the append
    // functions add to its end.
    std::string t;
    t.clear();
    appendBp(t, r.startBp);
    numCell(static_cast<double>(r.startBp), t);
    t.clear();
    appendBp(t, r.endBp);
    numCell(static_cast<double>(r.endBp), t);
    t.clear();
    appendFixed(t, r.startCm, 3);
    numCell(r.startCm, t);
    t.clear();
    appendFixed(t, r.endCm, 3);
    numCell(r.endCm, t);
    // End minus start, the same measure that the detail row and the top region box show.
    const double lengthMb = mb(r.endBp - r.startBp);
    t.clear();
    appendFixed(t, lengthMb, 3);
    numCell(lengthMb, t);
    t.clear();
    appendFixed(t, r.endCm - r.startCm, 3);
    numCell(r.endCm - r.startCm, t);
    t.clear();
    appendInt(t, r.snps);
    numCell(static_cast<double>(r.snps), t);
    out += "</td><td>";
    appendEscaped(out, r.firstRs);
    out += "</td><td>";
    appendEscaped(out, r.lastRs);
    out += "</td><td class=\"n\" data-v=\"";
    // The column sorts by the number of subjects; the names after it play no part.
    appendInt(out, static_cast<long long>(r.patients.size()));
    out += "\"><b>";
    appendInt(out, static_cast<long long>(r.patients.size()));
    out += "</b> <span class=\"names\">";
    sharingNames(out, data, r.patients, false, 3);
    out += "</span>";
    if (data.hasControls) {
        out += "</td><td class=\"n\" data-v=\"";
        appendInt(out, static_cast<long long>(r.controls.size()));
        out += "\"><b>";
        appendInt(out, static_cast<long long>(r.controls.size()));
        out += "</b> <span class=\"names\">";
        sharingNames(out, data, r.controls, true, 3);
        out += "</span>";
        t.clear();
        appendFixed(t, r.minusLog10P, 2);
        // A value that is not finite gets 0 as its sort key, since the script could not order it
        // as a number.
        numCell(std::isfinite(r.minusLog10P) ? r.minusLog10P : 0, t);
    }
    out += "</td><td>";
    // Up to six genes appear in full, because nameList shows a single extra name; the complete
    // list is in the detail row.
    nameList(out, r.genes, 5);
    out += "</td><td>";
    for (const std::string& f : r.flags) {
        out += "<span class=\"flag\">";
        appendEscaped(out, f);
        out += "</span>";
    }
    out += "</td></tr>\n";

    // The detail row: every name and gene, and the picture.
    out += "<tr class=\"detail\"";
    if (!first) out += " hidden";
    out += "><td colspan=\"";
    appendInt(out, columns);
    out += "\"><div class=\"det\"><p><b>Rank ";
    appendInt(out, r.rank);
    out += ":</b> ";
    regionLabel(out, data, r);
    out += " (";
    appendFixed(out, lengthMb, 3);
    out += " Mb, ";
    appendFixed(out, r.endCm - r.startCm, 3);
    out += " cM, ";
    appendInt(out, r.snps);
    out += " SNPs)</p><p><b>Patients sharing (";
    appendInt(out, static_cast<long long>(r.patients.size()));
    out += "):</b> ";
    joined(out, r.patients, ", ");
    out += "</p>";
    if (data.hasControls) {
        out += "<p><b>Controls sharing (";
        appendInt(out, static_cast<long long>(r.controls.size()));
        out += "):</b> ";
        if (r.controls.empty()) out += "none";
        joined(out, r.controls, ", ");
        out += "</p>";
    }
    out += "<p><b>Genes (";
    appendInt(out, static_cast<long long>(r.genes.size()));
    out += "):</b> ";
    if (r.genes.empty()) out += "none listed";
    joined(out, r.genes, ", ");
    out += "</p></div>";
    // Counted by position in data.regions, not by rank. Later regions still get their detail text,
    // just no picture, which limits the size of the page.
    if (k < kRegionPictures) regionPicture(out, data, r);
    out += "</td></tr>\n";
}

void regionTable(std::string& out, const ReportData& data, WorkerPool& workers) {
    // Returns before any table is written; the script checks for the table and leaves the page
    // alone without it.
    if (data.regions.empty()) {
        out += "<p id=\"no-regions\">No candidate region: no stretch of the analysed genome is shared by "
               "the patients' RHSs at this cutoff.</p>\n";
        return;
    }
    out += "<p class=\"note\">Click a column title to sort, a row to open its picture of who has RHSs there.";
    if (data.regions.size() > kRegionPictures) {
        out += " Pictures are drawn for the first ";
        appendInt(out, static_cast<long long>(kRegionPictures));
        out += " regions in rank order.";
    }
    out += "</p>\n<div class=\"buttons\"><button type=\"button\" id=\"expand-all\">Open all</button>"
           "<button type=\"button\" id=\"collapse-all\">Close all</button></div>\n";
    // The headings must keep the order of the cells in regionRows. data-type "num" makes the
    // script compare a column as numbers, and Rank starts as the sorted column because the rows
    // are written in data order.
    out += "<table class=\"regions\" id=\"region-table\"><thead><tr>"
           "<th data-type=\"num\" aria-sort=\"ascending\">Rank</th><th data-type=\"num\">Chr</th>"
           "<th data-type=\"num\">Start (bp)</th><th data-type=\"num\">End (bp)</th>"
           "<th data-type=\"num\">Start (cM)</th><th data-type=\"num\">End (cM)</th>"
           "<th data-type=\"num\">Length (Mb)</th><th data-type=\"num\">Length (cM)</th>"
           "<th data-type=\"num\">SNPs</th><th>First rs ID</th><th>Last rs ID</th>"
           "<th data-type=\"num\">Patients</th>";
    if (data.hasControls) out += "<th data-type=\"num\">Controls</th><th data-type=\"num\">\xE2\x88\x92log<sub>10</sub> P</th>";
    out += "<th>Genes</th><th>Flags</th></tr></thead>\n<tbody>\n";
    // The rows in blocks of regions on threads, joined in rank order.
    constexpr size_t kRegionsPerBlock = 25;
    // Rounded up: 60 regions give (60 + 24) / 25 = 3 blocks of 25, 25 and 10.
    const size_t blocks = (data.regions.size() + kRegionsPerBlock - 1) / kRegionsPerBlock;
    std::vector<std::string> rows(blocks);
    // Each block appends only to its own string and data is only read, so no lock is needed.
    // Joining the strings by block number afterwards gives the same page whatever order the
    // threads finish in.
    parallelFor(workers, static_cast<long>(blocks), [&](long b) {
        const size_t first = static_cast<size_t>(b) * kRegionsPerBlock;
        const size_t end = std::min(data.regions.size(), first + kRegionsPerBlock);
        for (size_t k = first; k < end; ++k) regionRows(rows[static_cast<size_t>(b)], data, k);
    });
    for (const std::string& block : rows) out += block;
    out += "</tbody></table>\n";
}

// Every subject's RHSs along the whole genome, one line each.
void subjectPicture(std::string& out, const ReportData& data) {
    constexpr double width = 1200;
    constexpr double left = 150;
    constexpr double right = 130;
    constexpr double gap = 3;
    constexpr double rowH = 11;
    constexpr double top = 22;
    const size_t n = data.chromosomes.size();
    // Also protects the layout below, where n - 1 would wrap around for an empty list.
    if (n == 0 || data.subjects.empty()) {
        out += "<p>No subject to show.</p>\n";
        return;
    }
    double totalBp = 0;
    // Each chromosome counts for at least 1 bp here, and in the two loops that use the same floor,
    // so totalBp is above 0 and the widths add up to the plot width.
    for (const ChromosomeView& c : data.chromosomes) totalBp += static_cast<double>(std::max<int64_t>(c.lengthBp, 1));
    const double plotW = width - left - right;
    // The gaps are taken off before scaling. With 22 chromosomes, 920 - 3 * 21 = 857 units are
    // left for the genome.
    const double unitsPerBp = (plotW - gap * static_cast<double>(n - 1)) / totalBp;
    std::vector<double> offset(n);
    double x = left;
    for (size_t i = 0; i < n; ++i) {
        offset[i] = x;
        x += static_cast<double>(std::max<int64_t>(data.chromosomes[i].lengthBp, 1)) * unitsPerBp + gap;
    }
    // Number of pools that have at least one subject, since each of them takes a heading row. Ten
    // patients without controls need 11 rows, a height of 22 + 121 + 6 = 149.
    int groups = 0;
    for (int g = 0; g < 2; ++g)
        for (const SubjectView& s : data.subjects)
            if (s.control == (g == 1)) {
                ++groups;
                break;
            }
    const double rows = static_cast<double>(data.subjects.size() + static_cast<size_t>(groups));
    const double height = top + rows * rowH + 6;

    out += "<svg id=\"subjects-svg\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    appendCoord(out, width);
    out += ' ';
    appendCoord(out, height);
    out += "\" role=\"img\" aria-label=\"RHSs of every subject along the genome\">";
    for (size_t i = 0; i < n; ++i) {
        const double w = static_cast<double>(std::max<int64_t>(data.chromosomes[i].lengthBp, 1)) * unitsPerBp;
        svgRect(out, offset[i], top - 2, w, height - top - 2, i % 2 == 0 ? "#f1f3f6" : "#e6e9ee");
        // Labels adapt to the width: from 30 units "chr7", from 11 just "7", and below that none,
        // so that neighbours do not run into each other.
        if (w >= 11)
            svgText(out, offset[i] + w / 2, top - 6, "small", "middle",
                    (w >= 30 ? "chr" : "") + data.chromosomes[i].name);
    }
    svgText(out, width - right + 8, top - 6, "small", nullptr, "RHSs, total length");
    double y = top;
    std::string text;
    for (int g = 0; g < 2; ++g) {
        bool header = false;
        for (const SubjectView& s : data.subjects) {
            if (s.control != (g == 1)) continue;
            // The heading waits for the pool's first subject, so an empty pool takes no row, in
            // agreement with groups above.
            if (!header) {
                svgText(out, 6, y + 9, "chr", nullptr, g == 0 ? "Patients" : "Controls");
                y += rowH;
                header = true;
            }
            svgText(out, left - 6, y + 8.5, s.hasCalls ? "name" : "name bad", "end", s.name);
            // Runs closer than a few tenths of a unit are drawn as one bar.
            out += "<path fill=\"";
            out += g == 0 ? kPatientColour : kControlColour;
            out += "\" d=\"";
            // Left and right edge of the bar being gathered. A negative open0 means there is none;
            // real positions start at the left margin of 150, so the two cannot be confused.
            double open0 = -1;
            double open1 = -1;
            // Writes the gathered bar as a box 8 units tall and at least 0.6 wide, then marks it
            // as closed. A call without an open bar does nothing.
            auto flush = [&]() {
                if (open0 < 0) return;
                out += 'M';
                appendCoord(out, open0);
                out += ' ';
                appendCoord(out, y + 1.5);
                out += 'H';
                appendCoord(out, std::max(open1, open0 + 0.6));
                out += "v8H";
                appendCoord(out, open0);
                out += 'Z';
                open0 = -1;
            };
            double totalMb = 0;
            for (const RunView& r : s.runs) {
                // A run outside the listed chromosomes has no offset, so it adds neither a bar nor
                // length.
                if (r.chromosome < 0 || static_cast<size_t>(r.chromosome) >= n) continue;
                totalMb += mb(r.endBp - r.startBp);
                const double base = offset[static_cast<size_t>(r.chromosome)];
                const double x0 = base + static_cast<double>(r.startBp) * unitsPerBp;
                const double x1 = base + static_cast<double>(r.endBp) * unitsPerBp;
                // Runs have to come in genome order for this. With a bar open up to 200.0, a run
                // starting at 200.2 extends it and one at 200.5 starts a new bar. The gap of 3
                // units between chromosomes is wider than 0.3, so bars do not merge across a
                // chromosome boundary.
                if (open0 >= 0 && x0 <= open1 + 0.3) {
                    open1 = std::max(open1, x1);
                    continue;
                }
                flush();
                open0 = x0;
                open1 = x1;
            }
            // The last bar is still held back when the loop ends.
            flush();
            out += "\"/>";
            text.clear();
            // Distinguishes a subject without any calls from one that was read but has no RHS,
            // which would show "0 RHSs"; the class "bad" also sets the text in red.
            if (!s.hasCalls) {
                text = "no calls";
            } else {
                appendInt(text, static_cast<long long>(s.runs.size()));
                text += s.runs.size() == 1 ? " RHS, " : " RHSs, ";
                appendFixed(text, totalMb, 1);
                text += " Mb";
            }
            svgText(out, width - right + 8, y + 8.5, s.hasCalls ? "name" : "name bad", nullptr, text);
            y += rowH;
        }
    }
    out += "</svg>\n";
}

void settingsSection(std::string& out, const ReportData& data) {
    out += "<section id=\"settings\"><h2>Settings and inputs</h2><div class=\"cols\"><table class=\"kv\"><tbody>";
    for (const auto& [label, value] : data.settings) {
        out += "<tr><th>";
        appendEscaped(out, label);
        out += "</th><td>";
        appendEscaped(out, value);
        out += "</td></tr>";
    }
    out += "</tbody></table>";
    if (!data.inputs.empty()) {
        out += "<table class=\"kv\" id=\"inputs\"><thead><tr><th>Input</th><th>File</th><th>Size (bytes)</th></tr>"
               "</thead><tbody>";
        // Files of one role after the first (the genotypes of a pool) fold
        // into one row that opens to list them.
        for (size_t i = 0; i < data.inputs.size();) {
            size_t j = i;
            long long total = 0;
            bool known = true;
            for (; j < data.inputs.size() && data.inputs[j].role == data.inputs[i].role; ++j) {
                // A negative size means unknown. It adds nothing to the total, and a single one
                // leaves the total cell empty instead of showing a sum that is too small.
                if (data.inputs[j].bytes < 0) known = false;
                total += std::max(data.inputs[j].bytes, 0LL);
            }
            out += "<tr><th>";
            appendEscaped(out, data.inputs[i].role);
            out += "</th><td>";
            if (j - i == 1) {
                appendEscaped(out, data.inputs[i].path);
                out += "</td><td class=\"n\">";
                if (known) appendBp(out, total);
            } else {
                out += "<details><summary>";
                appendInt(out, static_cast<long long>(j - i));
                out += " files</summary>";
                for (size_t k = i; k < j; ++k) {
                    if (k > i) out += "<br>";
                    appendEscaped(out, data.inputs[k].path);
                    // Known sizes are shown next to their files even when the total is left out.
                    if (data.inputs[k].bytes >= 0) {
                        out += " (";
                        appendBp(out, data.inputs[k].bytes);
                        out += ")";
                    }
                }
                out += "</details></td><td class=\"n\">";
                if (known) appendBp(out, total);
            }
            out += "</td></tr>";
            // The inner loop accepts at least entry i itself, so j is past i and the outer loop
            // always advances.
            i = j;
        }
        out += "</tbody></table>";
    }
    out += "</div>";
    if (!data.regions.empty()) {
        // The first entry is taken as the best region, as in the page title, so data.regions must
        // come in rank order.
        const RegionView& r = data.regions.front();
        out += "<div class=\"top\" id=\"top-region\"><b>Top candidate region (rank ";
        appendInt(out, r.rank);
        out += "):</b> ";
        regionLabel(out, data, r);
        out += ", ";
        appendFixed(out, mb(r.endBp - r.startBp), 3);
        out += " Mb, ";
        appendFixed(out, r.endCm - r.startCm, 3);
        out += " cM, ";
        appendInt(out, r.snps);
        out += " SNPs; shared by ";
        appendInt(out, static_cast<long long>(r.patients.size()));
        out += " of ";
        appendInt(out, data.patientCount);
        out += " patients (";
        // SIZE_MAX means no name is cut off. In nameList shown + 1 then wraps to 0, which equals
        // the size only for an empty list, and that writes nothing anyway.
        sharingNames(out, data, r.patients, false, SIZE_MAX);
        out += ")";
        if (data.hasControls) {
            out += " and ";
            appendInt(out, static_cast<long long>(r.controls.size()));
            out += " of ";
            appendInt(out, data.controlCount);
            out += " controls; \xE2\x88\x92log<sub>10</sub> P ";
            appendFixed(out, r.minusLog10P, 2);
        }
        out += "; genes: ";
        if (r.genes.empty()) out += "none listed";
        joined(out, r.genes, ", ");
        out += ".</div>";
    }
    out += "</section>\n";
}

}  // namespace

// Plain stretches are copied in one piece, and only the special characters are replaced: a<b
// appends "a", then the reference, then "b" after the loop. Both kinds of quote are covered, so
// the result fits into attributes as well as text. text must not point into out, because appending
// may move its buffer.
void appendEscaped(std::string& out, std::string_view text) {
    // Start of the stretch that has been read but not yet copied.
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes of UTF-8 sequences are 0x80 and above; as a signed char they would be negative and
        // fall under the control character test.
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        const char* ref = nullptr;
        switch (ch) {
            case '&': ref = "&amp;"; break;
            case '<': ref = "&lt;"; break;
            case '>': ref = "&gt;"; break;
            case '"': ref = "&quot;"; break;
            case '\'': ref = "&#39;"; break;
            default:
                // Control characters other than tab, line feed and carriage return become the
                // replacement character U+FFFD, since HTML text may not contain them.
                if ((ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') || ch == 0x7f) ref = "\xEF\xBF\xBD";
                break;
        }
        if (ref == nullptr) continue;
        out.append(text.data() + plain, i - plain);
        out += ref;
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

// A length below 1 counts as 1, which avoids dividing by zero. A width of 1126 for 249,000,000 bp
// gives about 4.52 units per Mb.
MbScale MbScale::fit(double left, double width, int64_t lengthBp) {
    MbScale s;
    s.left = left;
    s.unitsPerBp = width / static_cast<double>(std::max<int64_t>(lengthBp, 1));
    return s;
}

// Returns the smallest of 1, 2 or 5 times a power of ten that splits span into at most maxTicks
// steps. For 249 and 14 the search starts at 10, which gives 24.9 steps, and stops at 20 with
// 12.45. The limit applies to steps, so an axis that begins and ends on a tick can have one tick
// more.
double niceStep(double span, int maxTicks) {
    // Written as a negation so that NaN is caught too; it would otherwise keep the loop below from
    // ending.
    if (!(span > 0) || maxTicks < 1) return 1;
    // The starting power is at or below span / maxTicks and the next one is above it, so the loop
    // ends within a few tries.
    for (int e = static_cast<int>(std::floor(std::log10(span / maxTicks)));; ++e) {
        const double power = std::pow(10.0, e);
        for (double m : {1.0, 2.0, 5.0})
            if (span / (m * power) <= maxTicks + 1e-9) return m * power;
    }
}

// Decimals needed to write multiples of step exactly: 0.5 gives ceil(0.301) = 1 and 0.05 gives
// ceil(1.301) = 2. The 1e-9 keeps 0.1, whose logarithm may come out slightly above 1, from getting
// a second decimal.
int stepDecimals(double step) {
    if (!(step > 0) || step >= 1) return 0;
    return std::min(12, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

// Reduces a step track to the columns that can be drawn, each with the highest value touching it;
// steps are expected in position order. With columns of 100 bp, steps 0-249 of value 3 and 250-320
// of value 5 give columns 0-1 with 3 and 2-3 with 5: column 2 is touched by both and takes the
// larger.
std::vector<ColumnRun> toColumns(const std::vector<Step>& steps, int64_t columnBp) {
    std::vector<ColumnRun> out;
    if (columnBp < 1) columnBp = 1;
    // Ignores empty ranges, so the caller may pass one when a step has no whole columns in its
    // middle. A run that continues the previous one at exactly the same value lengthens it, which
    // keeps the path short.
    auto emit = [&out](int64_t first, int64_t last, double value) {
        if (!(value > 0) || last < first) return;
        if (!out.empty() && out.back().last + 1 == first && out.back().value == value) {
            out.back().last = last;
        } else {
            out.push_back({first, last, value});
        }
    };
    // This column is held back because the next step may touch it too and raise its maximum; -1
    // means that none is open yet.
    int64_t current = -1;  // column being gathered
    double currentMax = 0;
    for (const Step& s : steps) {
        // Zero, negative and NaN values are dropped here, so they leave gaps between runs.
        if (!(s.value > 0) || s.endBp < s.startBp) continue;
        // Both ends are inclusive positions, and negative ones count as 0.
        const int64_t a = std::max<int64_t>(s.startBp, 0) / columnBp;
        const int64_t b = std::max<int64_t>(s.endBp, 0) / columnBp;
        if (b < current) {  // lies inside the column being gathered
            currentMax = std::max(currentMax, s.value);
            continue;
        }
        // The step starts in a later column, so the gathered one is complete. Columns skipped in
        // between get no run.
        if (a > current) {
            if (current >= 0) emit(current, current, currentMax);
            current = a;
            currentMax = s.value;
        } else {
            currentMax = std::max(currentMax, s.value);
        }
        // The step reaches past the gathered column: that one is finished, the columns between
        // belong to this step alone, and its last column stays open for the steps that follow.
        if (b > current) {
            emit(current, current, currentMax);
            emit(current + 1, b - 1, s.value);
            current = b;
            currentMax = s.value;
        }
    }
    // Writes the column still held back when the steps run out.
    if (current >= 0) emit(current, current, currentMax);
    return out;
}

// Builds the whole page in memory with style and script inside it, so the result is a single file
// that needs no others. workers may be null, and it affects only how the region table is computed.
std::string renderReport(const ReportData& data, WorkerPool* workers) {
    std::string out;
    // Reserves 1 MiB at the start to avoid many small reallocations while the page grows.
    out.reserve(1 << 20);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>";
    appendEscaped(out, data.program);
    out += " report";
    if (!data.regions.empty()) {
        out += ": top region ";
        regionLabel(out, data, data.regions.front());
    }
    out += "</title>\n";
    out += kStyle;
    out += "</head>\n<body>\n<header><h1>Homozygosity mapping report</h1><p>";
    appendEscaped(out, data.program);
    if (!data.version.empty()) {
        out += ' ';
        appendEscaped(out, data.version);
    }
    out += " \xC2\xB7 ";
    appendInt(out, data.patientCount);
    out += data.patientCount == 1 ? " patient" : " patients";
    if (data.hasControls) {
        out += ", ";
        appendInt(out, data.controlCount);
        out += data.controlCount == 1 ? " control" : " controls";
    } else {
        out += ", no controls";
    }
    out += " \xC2\xB7 ";
    appendInt(out, static_cast<long long>(data.chromosomes.size()));
    out += " chromosomes analysed \xC2\xB7 ";
    appendInt(out, static_cast<long long>(data.regions.size()));
    out += data.regions.size() == 1 ? " candidate region" : " candidate regions";
    if (!data.warnings.empty()) {
        out += " \xC2\xB7 ";
        appendInt(out, static_cast<long long>(data.warnings.size()));
        out += data.warnings.size() == 1 ? " warning" : " warnings";
    }
    // These targets are the ids of the sections below. Each section is written even when it has
    // nothing to show, so the links do not lead nowhere.
    out += "</p></header>\n<nav><a href=\"#settings\">Settings</a><a href=\"#genome\">Genome</a>"
           "<a href=\"#regions\">Candidate regions</a><a href=\"#subjects\">Subjects</a>"
           "<a href=\"#warnings\">Warnings</a></nav>\n<main>\n";
    settingsSection(out, data);

    out += "<section id=\"genome\"><h2>Genome-wide picture</h2>\n";
    if (data.chromosomes.empty()) {
        out += "<p>No chromosome was analysed.</p>\n";
    } else {
        genomePicture(out, data);
    }
    out += "</section>\n";

    out += "<section id=\"regions\"><h2>Candidate regions</h2>\n";
    // Stands in when the caller gives no pool, so that regionTable can take a reference in both
    // cases.
    WorkerPool alone;
    regionTable(out, data, workers != nullptr ? *workers : alone);
    out += "</section>\n";

    out += "<section id=\"subjects\"><h2>RHSs per subject</h2>\n";
    subjectPicture(out, data);
    out += "</section>\n";

    out += "<section id=\"warnings\"><h2>Warnings</h2>\n";
    if (data.warnings.empty()) {
        out += "<p>None.</p>\n";
    } else {
        out += "<ul class=\"warn\">";
        for (const std::string& w : data.warnings) {
            out += "<li>";
            appendEscaped(out, w);
            out += "</li>";
        }
        out += "</ul>\n";
    }
    out += "</section>\n</main>\n";
    // Comes after the sections because the script looks up the region table as soon as it runs.
    out += kScript;
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace trevasc::report
