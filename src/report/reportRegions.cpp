// The candidate regions of the report page: a table with two rows per
// region (its cells, then its details with a picture of who has RHSs around
// it), sortable and opened by the page's script.  The rows are formatted in
// blocks of regions on the threads and joined in rank order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "report/reportParts.h"

namespace trevasc::report::page {

namespace {

// Runs of one subject on chromosome c that reach into [fromBp, toBp].
template <typename Fn>
void runsInWindow(const SubjectView& s, int c, int64_t fromBp, int64_t toBp, Fn fn) {
    auto it = std::lower_bound(s.runs.begin(), s.runs.end(), std::pair<int, int64_t>(c, fromBp),
                               [](const RunView& r, const std::pair<int, int64_t>& key) {
                                   return r.chromosome < key.first ||
                                          (r.chromosome == key.first && r.endBp < key.second);
                               });
    for (; it != s.runs.end() && it->chromosome == c && it->startBp <= toBp; ++it)
        if (it->endBp >= fromBp) fn(*it);
}

bool contains(const std::vector<std::string>& sorted, const std::string& name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

// --- The picture of a region -----------------------------------------------

// Geometry of a region picture, in drawing units.
constexpr double kPictureWidth = 1100;
constexpr double kPictureLeft = 150;
constexpr double kPictureRight = 12;
constexpr double kPictureRowH = 13;
constexpr double kPictureTop = 26;

// The stretch a region picture shows: the region with half its length on
// each side (at least 250 kb), within the chromosome.
struct RegionWindow {
    int64_t from = 0;
    int64_t to = 1;
};

RegionWindow regionWindow(const ReportData& data, const RegionView& r) {
    const int64_t chrLen = chromosomeLength(data, r.chromosome);
    const int64_t length = std::max<int64_t>(r.endBp - r.startBp, 0);
    const int64_t pad = std::max<int64_t>(length / 2, 250000);
    const int64_t from = std::max<int64_t>(0, r.startBp - pad);
    const int64_t to = std::max(std::min(chrLen, r.endBp + pad), std::max(from + 1, r.endBp));
    return {from, to};
}

// The subjects of each pool (patients 0, controls 1) with an RHS in the
// window, and the pools' sizes.
struct WindowSubjects {
    std::vector<const SubjectView*> shown[2];
    int total[2] = {0, 0};
};

WindowSubjects windowSubjects(const ReportData& data, int chromosome, const RegionWindow& win) {
    WindowSubjects ws;
    for (const SubjectView& s : data.subjects) {
        const int g = s.control ? 1 : 0;
        ++ws.total[g];
        bool any = false;
        runsInWindow(s, chromosome, win.from, win.to, [&](const RunView&) { any = true; });
        if (any) ws.shown[g].push_back(&s);
    }
    return ws;
}

// The line above the picture: the window and how many subjects it shows.
void windowNote(HtmlWriter& w, const ReportData& data, const RegionView& r, const RegionWindow& win,
                const WindowSubjects& ws) {
    w.raw("<p class=\"note\">Subjects with an RHS in the window ").text(chromosomeLabel(data, r.chromosome));
    w.raw(':').bp(win.from).raw("\xE2\x80\x93").bp(win.to).raw(": ");
    w.integer(static_cast<long long>(ws.shown[0].size())).raw(" of ").integer(ws.total[0]).raw(" patients");
    if (data.hasControls) {
        w.raw(", ").integer(static_cast<long long>(ws.shown[1].size()));
        w.raw(" of ").integer(ws.total[1]).raw(" controls");
    }
    w.raw("; names in bold share the region, the shaded band is the region.</p>");
}

// Which subjects have RHSs across a region, in a window around it: one row
// per subject, the names of those who share the region in bold.
void regionPicture(HtmlWriter& w, const ReportData& data, const RegionView& r) {
    const RegionWindow win = regionWindow(data, r);
    const int64_t from = win.from;
    const int64_t to = win.to;
    std::vector<std::string> sharing[2] = {r.patients, r.controls};
    for (std::vector<std::string>& names : sharing) std::sort(names.begin(), names.end());
    const MbScale scale = MbScale::fit(kPictureLeft, kPictureWidth - kPictureLeft - kPictureRight, to - from);
    const WindowSubjects ws = windowSubjects(data, r.chromosome, win);
    const size_t rows = ws.shown[0].size() + ws.shown[1].size() + (ws.shown[1].empty() ? 0 : 1) + 1;
    const double height = kPictureTop + kPictureRowH * static_cast<double>(rows) + 26;
    const double bottom = height - 22;
    const double top = kPictureTop;

    windowNote(w, data, r, win, ws);
    w.tag("svg").attr("class", "region-svg").attr("xmlns", "http://www.w3.org/2000/svg");
    w.attrBegin("viewBox").raw("0 0 ").coord(kPictureWidth).raw(' ').coord(height).attrEnd();
    w.attr("role", "img").attr("aria-label", "RHSs of every subject around the region").open();
    const double regionX0 = scale.x(r.startBp - from);
    const double regionX1 = scale.x(r.endBp - from);
    w.rect(regionX0, top - 6, std::max(regionX1 - regionX0, 1.0), bottom - top + 6, "#ffe08a", "0.55");
    mbAxis(w, scale, from, to, top - 6, bottom, false, 8);
    w.svgText(kPictureWidth - kPictureRight, height - 4, "tick", "end",
              "position on " + chromosomeLabel(data, r.chromosome) + " (Mb)");
    double y = top;
    for (int g = 0; g < 2; ++g) {
        if (g == 1 && ws.shown[1].empty()) break;
        w.svgText(6, y + 9, "chr", nullptr, g == 0 ? "Patients" : "Controls");
        y += kPictureRowH;
        const char* colour = g == 0 ? kPatientColour : kControlColour;
        for (const SubjectView* s : ws.shown[g]) {
            const bool shares = contains(sharing[g], s->name);
            w.svgText(kPictureLeft - 6, y + 9.5, shares ? "name shared" : "name", "end", s->name);
            runsInWindow(*s, r.chromosome, from, to, [&](const RunView& run) {
                const double x0 = scale.x(std::max(run.startBp, from) - from);
                const double x1 = scale.x(std::min(run.endBp, to) - from);
                w.rect(x0, y + 2, std::max(x1 - x0, 1.0), kPictureRowH - 4, colour, shares ? nullptr : "0.55");
            });
            y += kPictureRowH;
        }
    }
    w.line(regionX0, top - 6, regionX0, bottom, "edge");
    w.line(regionX1, top - 6, regionX1, bottom, "edge");
    w.raw("</svg>");
}

// --- The rows of a region --------------------------------------------------

// Ends the cell before and starts a numeric cell, sorted by `value` (six
// decimals); the text shown follows.
HtmlWriter& nextNumberCell(HtmlWriter& w, double value) {
    return w.raw("</td>").tag("td").attr("class", "n").attrFixed("data-v", value, 6).open();
}

// The start tag of the region's row: the first region is open.
void summaryRowStart(HtmlWriter& w, const RegionView& r, bool first) {
    w.tag("tr").attrBegin("class").raw("region");
    if (r.rank == 1) w.raw(" rank1");
    if (first) w.raw(" open");
    w.attrEnd().attrBegin("id").raw("region-").integer(r.rank).attrEnd();
    w.attrInt("data-rank", r.rank).attr("tabindex", "0").attr("aria-expanded", first ? "true" : "false").open();
}

// Rank (with the opening triangle), then the chromosome sorted by its place
// in the genome, the positions, lengths and SNPs; the last cell left open.
void positionCells(HtmlWriter& w, const ReportData& data, const RegionView& r) {
    w.tag("td").attr("class", "n").attrInt("data-v", r.rank).open();
    w.raw("<span class=\"tog\">\xE2\x96\xB8</span> ").integer(r.rank).raw("</td>");
    w.tag("td").attr("class", "n").attrInt("data-v", r.chromosome).open();
    w.text(chromosomeName(data, r.chromosome));
    nextNumberCell(w, static_cast<double>(r.startBp)).bp(r.startBp);
    nextNumberCell(w, static_cast<double>(r.endBp)).bp(r.endBp);
    nextNumberCell(w, r.startCm).fixed(r.startCm, 3);
    nextNumberCell(w, r.endCm).fixed(r.endCm, 3);
    const double lengthMb = mb(r.endBp - r.startBp);
    nextNumberCell(w, lengthMb).fixed(lengthMb, 3);
    nextNumberCell(w, r.endCm - r.startCm).fixed(r.endCm - r.startCm, 3);
    nextNumberCell(w, static_cast<double>(r.snps)).integer(r.snps);
    w.raw("</td>").element("td", r.firstRs).tag("td").open().text(r.lastRs);
}

// How many of a pool share, and who (three names at most); the cell left
// open.
void sharingCell(HtmlWriter& w, const ReportData& data, const std::vector<std::string>& names, bool controls) {
    const long long count = static_cast<long long>(names.size());
    w.raw("</td>").tag("td").attr("class", "n").attrInt("data-v", count).open();
    w.raw("<b>").integer(count).raw("</b> <span class=\"names\">");
    sharingNames(w, data, names, controls, 3);
    w.raw("</span>");
}

// The patients, with controls the controls and -log10 P; the last cell left
// open.
void sharingCells(HtmlWriter& w, const ReportData& data, const RegionView& r) {
    sharingCell(w, data, r.patients, false);
    if (!data.hasControls) return;
    sharingCell(w, data, r.controls, true);
    nextNumberCell(w, std::isfinite(r.minusLog10P) ? r.minusLog10P : 0).fixed(r.minusLog10P, 2);
}

// Five genes at most, every flag; the row ends.
void geneAndFlagCells(HtmlWriter& w, const RegionView& r) {
    w.raw("</td><td>");
    nameList(w, r.genes, 5);
    w.raw("</td><td>");
    for (const std::string& f : r.flags) w.tag("span").attr("class", "flag").open().text(f).close("span");
    w.raw("</td></tr>\n");
}

// The row of region k: its cells.
void summaryRow(HtmlWriter& w, const ReportData& data, size_t k) {
    const RegionView& r = data.regions[k];
    summaryRowStart(w, r, k == 0);
    positionCells(w, data, r);
    sharingCells(w, data, r);
    geneAndFlagCells(w, r);
}

// The facts of a region in full: extent, every sharing subject, every gene.
void regionFacts(HtmlWriter& w, const ReportData& data, const RegionView& r) {
    w.raw("<div class=\"det\"><p><b>Rank ").integer(r.rank).raw(":</b> ");
    regionLabel(w, data, r);
    w.raw(" (").fixed(mb(r.endBp - r.startBp), 3).raw(" Mb, ").fixed(r.endCm - r.startCm, 3).raw(" cM, ");
    w.integer(r.snps).raw(" SNPs)</p>");
    w.raw("<p><b>Patients sharing (").integer(static_cast<long long>(r.patients.size())).raw("):</b> ");
    joined(w, r.patients, ", ");
    w.raw("</p>");
    if (data.hasControls) {
        w.raw("<p><b>Controls sharing (").integer(static_cast<long long>(r.controls.size())).raw("):</b> ");
        if (r.controls.empty()) w.raw("none");
        joined(w, r.controls, ", ");
        w.raw("</p>");
    }
    w.raw("<p><b>Genes (").integer(static_cast<long long>(r.genes.size())).raw("):</b> ");
    if (r.genes.empty()) w.raw("none listed");
    joined(w, r.genes, ", ");
    w.raw("</p></div>");
}

// The detail row of region k, under its row: hidden but for the first; the
// picture for the first kRegionPictures regions.
void detailRow(HtmlWriter& w, const ReportData& data, size_t k) {
    const RegionView& r = data.regions[k];
    w.tag("tr").attr("class", "detail");
    if (k != 0) w.flag("hidden");
    w.open().tag("td").attrInt("colspan", data.hasControls ? 16 : 14).open();
    regionFacts(w, data, r);
    if (k < kRegionPictures) regionPicture(w, data, r);
    w.raw("</td></tr>\n");
}

// --- The table -------------------------------------------------------------

// How to use the table, and the buttons that open and close every row.
void tableIntro(HtmlWriter& w, const ReportData& data) {
    w.raw("<p class=\"note\">Click a column title to sort, a row to open its picture of who has RHSs there.");
    if (data.regions.size() > kRegionPictures) {
        w.raw(" Pictures are drawn for the first ").integer(static_cast<long long>(kRegionPictures));
        w.raw(" regions in rank order.");
    }
    w.raw("</p>\n<div class=\"buttons\"><button type=\"button\" id=\"expand-all\">Open all</button>"
          "<button type=\"button\" id=\"collapse-all\">Close all</button></div>\n");
}

// The table's start and its column titles; data-type="num" sorts as numbers.
void tableHead(HtmlWriter& w, bool controls) {
    w.raw("<table class=\"regions\" id=\"region-table\"><thead><tr>"
          "<th data-type=\"num\" aria-sort=\"ascending\">Rank</th><th data-type=\"num\">Chr</th>"
          "<th data-type=\"num\">Start (bp)</th><th data-type=\"num\">End (bp)</th>"
          "<th data-type=\"num\">Start (cM)</th><th data-type=\"num\">End (cM)</th>"
          "<th data-type=\"num\">Length (Mb)</th><th data-type=\"num\">Length (cM)</th>"
          "<th data-type=\"num\">SNPs</th><th>First rs ID</th><th>Last rs ID</th>"
          "<th data-type=\"num\">Patients</th>");
    if (controls) w.raw("<th data-type=\"num\">Controls</th><th data-type=\"num\">\xE2\x88\x92log<sub>10</sub> P</th>");
    w.raw("<th>Genes</th><th>Flags</th></tr></thead>\n<tbody>\n");
}

// The rows of the regions first .. end - 1, both rows of each in rank order.
std::string regionRowsBlock(const ReportData& data, size_t first, size_t end) {
    std::string block;
    HtmlWriter w(block);
    for (size_t k = first; k < end; ++k) {
        summaryRow(w, data, k);
        detailRow(w, data, k);
    }
    return block;
}

// Every region's rows: blocks of regions formatted on the threads, joined in
// rank order.
void tableBody(HtmlWriter& w, const ReportData& data, WorkerPool& workers) {
    constexpr size_t kRegionsPerBlock = 25;
    const size_t regions = data.regions.size();
    std::vector<std::string> blocks((regions + kRegionsPerBlock - 1) / kRegionsPerBlock);
    parallelFor(workers, static_cast<long>(blocks.size()), [&](long b) {
        const size_t first = static_cast<size_t>(b) * kRegionsPerBlock;
        blocks[static_cast<size_t>(b)] = regionRowsBlock(data, first, std::min(regions, first + kRegionsPerBlock));
    });
    for (const std::string& block : blocks) w.raw(block);
    w.raw("</tbody></table>\n");
}

}  // namespace

void regionsSection(HtmlWriter& w, const ReportData& data, WorkerPool& workers) {
    w.raw("<section id=\"regions\"><h2>Candidate regions</h2>\n");
    if (data.regions.empty()) {
        w.raw("<p id=\"no-regions\">No candidate region: no stretch of the analysed genome is shared by "
              "the patients' RHSs at this cutoff.</p>\n");
    } else {
        tableIntro(w, data);
        tableHead(w, data.hasControls);
        tableBody(w, data, workers);
    }
    w.raw("</section>\n");
}

}  // namespace trevasc::report::page
