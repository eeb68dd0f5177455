// The candidate loci of the report page: a table with two rows per locus
// (its cells, then its details: its facts and haplotype groups, a picture of
// who has RHSs around it with their homozygous alleles, and the table of its
// regions), sortable and opened by the page's script.  The rows are
// formatted in blocks of loci on the threads and joined in rank order.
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

// --- The picture of a locus ------------------------------------------------

// Geometry of a locus picture, in drawing units.
constexpr double kPictureWidth = 1100;
constexpr double kPictureRight = 12;
constexpr double kPictureRowH = 13;
constexpr double kPictureTop = 26;
// Colour of a call homozygous for the other allele.
constexpr const char* kOtherAllele = "#d4148c";

// The left margin: room for the longest name shown (at most 6.6 units a
// character of the names' bold font), from 150 to 420 units.
double pictureLeft(const std::vector<const SubjectView*>* shown) {
    size_t longest = 0;
    for (int g = 0; g < 2; ++g)
        for (const SubjectView* s : shown[g]) longest = std::max(longest, s->name.size());
    return std::clamp(16 + 6.6 * static_cast<double>(longest), 150.0, 420.0);
}

// The subjects of each pool (patients 0, controls 1) with an RHS in the
// window, and the pools' sizes.
struct WindowSubjects {
    std::vector<const SubjectView*> shown[2];
    int total[2] = {0, 0};
};

WindowSubjects windowSubjects(const ReportData& data, int chromosome, const ZoomWindow& win) {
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

// The patients' rows in groups: each haplotype group of the critical
// interval (largest first), then the patients outside them; a group's title
// is empty without haplotype groups.
struct PatientGroup {
    std::string title;
    std::vector<const SubjectView*> members;
};

std::vector<PatientGroup> patientGroups(const RegionView* critical, const std::vector<const SubjectView*>& shown) {
    std::vector<PatientGroup> groups;
    std::vector<uint8_t> placed(shown.size(), 0);
    if (critical != nullptr && critical->haplotypeGroups.size() > 0) {
        for (size_t g = 0; g < critical->haplotypeGroups.size(); ++g) {
            std::vector<std::string> members = critical->haplotypeGroups[g];
            std::sort(members.begin(), members.end());
            PatientGroup group;
            group.title = "Patients, haplotype " + std::to_string(g + 1);
            for (size_t k = 0; k < shown.size(); ++k)
                if (!placed[k] && contains(members, shown[k]->name)) {
                    group.members.push_back(shown[k]);
                    placed[k] = 1;
                }
            groups.push_back(std::move(group));
        }
    }
    PatientGroup rest;
    rest.title = groups.empty() ? "Patients" : "Other patients";
    for (size_t k = 0; k < shown.size(); ++k)
        if (!placed[k]) rest.members.push_back(shown[k]);
    if (!rest.members.empty() || groups.empty()) groups.push_back(std::move(rest));
    return groups;
}

// The line above the picture: the window and how many subjects it shows.
void windowNote(HtmlWriter& w, const ReportData& data, const LocusView& l, const ZoomWindow& win,
                const WindowSubjects& ws, bool withAlleles) {
    w.raw("<p class=\"note\">Subjects with an RHS in the window ").text(chromosomeLabel(data, l.chromosome));
    w.raw(':').bp(win.from).raw("\xE2\x80\x93").bp(win.to).raw(": ");
    w.integer(static_cast<long long>(ws.shown[0].size())).raw(" of ").integer(ws.total[0]).raw(" patients");
    if (data.hasControls) {
        w.raw(", ").integer(static_cast<long long>(ws.shown[1].size()));
        w.raw(" of ").integer(ws.total[1]).raw(" controls");
    }
    w.raw("; names in bold share the critical interval (the darker band; the lighter one is the locus).");
    if (l.startBp < win.from || l.endBp > win.to) {
        w.raw(" The locus reaches beyond the window, which is drawn around its critical interval: ");
        locusLabel(w, data, l);
        w.raw('.');
    }
    if (withAlleles) {
        w.raw(" Inside the RHSs, <span class=\"sw other\"></span>the homozygous calls for the other allele than "
              "the one most patients of the critical interval are homozygous for there: a different haplotype "
              "shows as stripes of them.");
    }
    w.raw("</p>");
}

// The columns of one subject's other allele as a path of bars.
void alleleBars(HtmlWriter& w, const std::vector<ColumnRun>& columns, double left, double width, double y,
                const char* fill) {
    bool any = false;
    const double unit = width / kZoomColumns;
    for (const ColumnRun& c : columns) {
        if (!any) w.tag("path").attr("fill", fill).attrBegin("d");
        any = true;
        const double x0 = left + static_cast<double>(c.first) * unit;
        const double x1 = left + static_cast<double>(c.last + 1) * unit;
        w.moveTo(x0, y + 2).verticalBy(kPictureRowH - 4).horizontalTo(std::max(x1, x0 + 0.6));
        w.verticalBy(-(kPictureRowH - 4)).closePath();
    }
    if (any) w.attrEnd().selfClosed();
}

// Which subjects have RHSs across a locus, in a window around it: one row
// per subject (patients by haplotype group), the names of those who share
// its critical interval in bold, their homozygous alleles inside their RHSs.
void locusPicture(HtmlWriter& w, const ReportData& data, const LocusView& l) {
    const RegionView* critical = l.criticalRegion < data.regions.size() ? &data.regions[l.criticalRegion] : nullptr;
    static const RegionView none;
    const ZoomWindow win = locusWindow(chromosomeLength(data, l.chromosome), l, critical != nullptr ? *critical : none);
    const int64_t from = win.from;
    const int64_t to = win.to;
    std::vector<std::string> sharing[2];
    if (critical != nullptr) {
        sharing[0] = critical->patients;
        sharing[1] = critical->controls;
    }
    for (std::vector<std::string>& names : sharing) std::sort(names.begin(), names.end());
    const WindowSubjects ws = windowSubjects(data, l.chromosome, win);
    const std::vector<PatientGroup> groups = patientGroups(critical, ws.shown[0]);
    const double left = pictureLeft(ws.shown);
    const double plotW = kPictureWidth - left - kPictureRight;
    const MbScale scale = MbScale::fit(left, plotW, to - from);
    const size_t rows =
        ws.shown[0].size() + groups.size() + ws.shown[1].size() + (ws.shown[1].empty() ? 0 : 1);
    const double height = kPictureTop + kPictureRowH * static_cast<double>(rows) + 26;
    const double bottom = height - 22;
    const double top = kPictureTop;
    // The alleles of each subject drawn, by subject index.
    std::vector<const std::vector<ColumnRun>*> alleles(data.subjects.size(), nullptr);
    const bool withAlleles = l.alleles.computed && l.alleles.fromBp == from && l.alleles.toBp == to;
    if (withAlleles)
        for (const SubjectAlleles& a : l.alleles.subjects)
            if (a.subject < alleles.size()) alleles[a.subject] = &a.columns;

    windowNote(w, data, l, win, ws, withAlleles);
    w.tag("svg").attr("class", "locus-svg").attr("xmlns", "http://www.w3.org/2000/svg");
    w.attrBegin("viewBox").raw("0 0 ").coord(kPictureWidth).raw(' ').coord(height).attrEnd();
    w.attr("role", "img").attr("aria-label", "RHSs and homozygous alleles of every subject around the locus").open();
    const double locusX0 = scale.x(std::max(l.startBp, from) - from);
    const double locusX1 = scale.x(std::min(l.endBp, to) - from);
    w.rect(locusX0, top - 6, std::max(locusX1 - locusX0, 1.0), bottom - top + 6, "#ffe08a", "0.3");
    double criticalX0 = locusX0;
    double criticalX1 = locusX1;
    if (critical != nullptr) {
        criticalX0 = scale.x(critical->startBp - from);
        criticalX1 = scale.x(critical->endBp - from);
        w.rect(criticalX0, top - 6, std::max(criticalX1 - criticalX0, 1.0), bottom - top + 6, "#ffd24a", "0.45");
    }
    mbAxis(w, scale, from, to, top - 6, bottom, false, 8);
    w.svgText(kPictureWidth - kPictureRight, height - 4, "tick", "end",
              "position on " + chromosomeLabel(data, l.chromosome) + " (Mb)");
    double y = top;
    auto subjectRow = [&](const SubjectView* s, int g) {
        const bool shares = contains(sharing[g], s->name);
        const char* colour = g == 0 ? kPatientColour : kControlColour;
        const size_t index = static_cast<size_t>(s - data.subjects.data());
        const std::vector<ColumnRun>* calls = index < alleles.size() ? alleles[index] : nullptr;
        w.svgText(left - 6, y + 9.5, shares ? "name shared" : "name", "end", s->name);
        runsInWindow(*s, l.chromosome, from, to, [&](const RunView& run) {
            const double x0 = scale.x(std::max(run.startBp, from) - from);
            const double x1 = scale.x(std::min(run.endBp, to) - from);
            w.rect(x0, y + 2, std::max(x1 - x0, 1.0), kPictureRowH - 4, colour, shares ? nullptr : "0.55");
        });
        if (calls != nullptr) alleleBars(w, *calls, left, plotW, y, kOtherAllele);
        y += kPictureRowH;
    };
    for (const PatientGroup& group : groups) {
        w.svgText(6, y + 9, "chr", nullptr, group.title);
        y += kPictureRowH;
        for (const SubjectView* s : group.members) subjectRow(s, 0);
    }
    if (!ws.shown[1].empty()) {
        w.svgText(6, y + 9, "chr", nullptr, "Controls");
        y += kPictureRowH;
        for (const SubjectView* s : ws.shown[1]) subjectRow(s, 1);
    }
    w.line(criticalX0, top - 6, criticalX0, bottom, "edge");
    w.line(criticalX1, top - 6, criticalX1, bottom, "edge");
    w.raw("</svg>");
}

// --- The rows of a locus ---------------------------------------------------

// Ends the cell before and starts a numeric cell, sorted by `value` (six
// decimals); the text shown follows.
HtmlWriter& nextNumberCell(HtmlWriter& w, double value) {
    return w.raw("</td>").tag("td").attr("class", "n").attrFixed("data-v", value, 6).open();
}

// The start tag of the locus's row: the first locus is open.
void summaryRowStart(HtmlWriter& w, const LocusView& l, bool first) {
    w.tag("tr").attrBegin("class").raw("locus");
    if (l.rank == 1) w.raw(" rank1");
    if (first) w.raw(" open");
    w.attrEnd().attrBegin("id").raw("locus-").integer(l.rank).attrEnd();
    w.attrInt("data-rank", l.rank).attr("tabindex", "0").attr("aria-expanded", first ? "true" : "false").open();
}

// How many of a pool share, and who (three names at most); the cell left
// open.
void sharingCell(HtmlWriter& w, const ReportData& data, const std::vector<std::string>& names, bool controls) {
    const long long count = static_cast<long long>(names.size());
    w.raw("</td>").tag("td").attr("class", "share").attrInt("data-v", count).open();
    w.raw("<b>").integer(count).raw("</b> <span class=\"names\">");
    sharingNames(w, data, names, controls, 3);
    w.raw("</span>");
}

// The haplotype groups of a region: their number, the size of the largest;
// the cell left open.
void haplotypeCell(HtmlWriter& w, const RegionView& r) {
    const size_t groups = r.haplotypeGroups.size();
    w.raw("</td>").tag("td").attr("class", "n").attrInt("data-v", static_cast<long long>(groups)).open();
    if (groups == 0) {
        w.raw("\xE2\x80\x93");
        return;
    }
    w.integer(static_cast<long long>(groups));
    if (groups > 1) w.raw(" <span class=\"names\">(largest ").integer(static_cast<long long>(r.haplotypeGroups[0].size())).raw(")</span>");
}

// The flags of a row as tags; the cell left open.
void flagCell(HtmlWriter& w, const std::vector<std::string>& a, const std::vector<std::string>& b) {
    w.raw("</td><td class=\"flags\">");
    flagTags(w, a, b);
}

// The row of locus k: rank, chromosome, critical interval, extent, sharing,
// haplotypes, genes, flags.
void summaryRow(HtmlWriter& w, const ReportData& data, size_t k) {
    const LocusView& l = data.loci[k];
    static const RegionView none;
    const RegionView& r = l.criticalRegion < data.regions.size() ? data.regions[l.criticalRegion] : none;
    summaryRowStart(w, l, k == 0);
    w.tag("td").attr("class", "n").attrInt("data-v", l.rank).open();
    w.raw("<span class=\"tog\">\xE2\x96\xB8</span> ").integer(l.rank).raw("</td>");
    w.tag("td").attr("class", "n").attrInt("data-v", l.chromosome).open();
    w.text(chromosomeName(data, l.chromosome));
    nextNumberCell(w, static_cast<double>(r.startBp)).bp(r.startBp);
    nextNumberCell(w, static_cast<double>(r.endBp)).bp(r.endBp);
    const double lengthMb = mb(r.endBp - r.startBp);
    nextNumberCell(w, lengthMb).fixed(lengthMb, 3);
    nextNumberCell(w, r.endCm - r.startCm).fixed(r.endCm - r.startCm, 3);
    nextNumberCell(w, static_cast<double>(r.snps)).integer(r.snps);
    const double extentMb = mb(l.endBp - l.startBp);
    nextNumberCell(w, extentMb).fixed(extentMb, 3);
    nextNumberCell(w, static_cast<double>(l.regions.size())).integer(static_cast<long long>(l.regions.size()));
    sharingCell(w, data, r.patients, false);
    if (data.hasControls) {
        sharingCell(w, data, r.controls, true);
        nextNumberCell(w, std::isfinite(r.minusLog10P) ? r.minusLog10P : 0).fixed(r.minusLog10P, 2);
        nextNumberCell(w, std::isfinite(r.minusLog10PExact) ? r.minusLog10PExact : 0).fixed(r.minusLog10PExact, 2);
    }
    haplotypeCell(w, r);
    w.raw("</td><td class=\"genes\">");
    nameList(w, l.genes, 5);
    flagCell(w, l.flags, r.flags);
    w.raw("</td></tr>\n");
}

// A list of names after its title, "none" when empty.
void namesLine(HtmlWriter& w, const char* title, const std::vector<std::string>& names, const char* ifNone) {
    w.raw("<p><b>").raw(title).raw(" (").integer(static_cast<long long>(names.size())).raw("):</b> ");
    if (names.empty()) w.raw(ifNone);
    joined(w, names, ", ");
    w.raw("</p>");
}

// The facts of a locus in full: critical interval, extent, every sharing
// subject, the haplotype groups, every gene.
void locusFacts(HtmlWriter& w, const ReportData& data, const LocusView& l) {
    static const RegionView none;
    const RegionView& r = l.criticalRegion < data.regions.size() ? data.regions[l.criticalRegion] : none;
    w.raw("<div class=\"det\"><p><b>Locus ").integer(l.rank).raw(":</b> critical interval ");
    regionLabel(w, data, r);
    w.raw(" (").fixed(mb(r.endBp - r.startBp), 3).raw(" Mb, ").fixed(r.endCm - r.startCm, 3).raw(" cM, ");
    w.integer(r.snps).raw(" SNPs, region rank ").integer(r.rank).raw("); extent ");
    locusLabel(w, data, l);
    w.raw(" (").fixed(mb(l.endBp - l.startBp), 3).raw(" Mb, ").integer(static_cast<long long>(l.regions.size()));
    w.raw(l.regions.size() == 1 ? " region)</p>" : " regions)</p>");
    namesLine(w, "Patients sharing the critical interval", r.patients, "none");
    if (l.patients.size() != r.patients.size()) namesLine(w, "Patients sharing any of its regions", l.patients, "none");
    if (data.hasControls) namesLine(w, "Controls sharing", r.controls, "none");
    if (!r.haplotypeGroups.empty()) {
        w.raw("<p><b>Haplotype groups of the critical interval (").integer(static_cast<long long>(r.haplotypeGroups.size()));
        w.raw("):</b> ");
        for (size_t g = 0; g < r.haplotypeGroups.size(); ++g) {
            if (g > 0) w.raw("; ");
            w.raw("<span class=\"hap\">").integer(static_cast<long long>(g + 1)).raw(":</span> ");
            joined(w, r.haplotypeGroups[g], ", ");
        }
        if (r.haplotypeGroups.size() > 1) w.raw("; ").integer(r.discordantSnps).raw(" SNPs tell the groups apart");
        w.raw("</p>");
        if (data.hasControls && !r.controls.empty()) {
            namesLine(w, "Controls homozygous for the largest group's haplotype", r.sameHaplotypeControls, "none");
            namesLine(w, "Controls homozygous for another haplotype", r.otherHaplotypeControls, "none");
        }
    }
    namesLine(w, "Genes", l.genes, "none listed");
    w.raw("</div>");
}

// The regions of a locus, by position, in a table of their own.
void locusRegions(HtmlWriter& w, const ReportData& data, const LocusView& l) {
    w.raw("<table class=\"sub\"><thead><tr><th>Region rank</th><th>Start (bp)</th><th>End (bp)</th>"
          "<th>Length (Mb)</th><th>Length (cM)</th><th>SNPs</th><th>First rs ID</th><th>Last rs ID</th>"
          "<th>Patients</th>");
    if (data.hasControls) w.raw("<th>Controls</th><th>\xE2\x88\x92log<sub>10</sub> P</th><th>exact</th>");
    w.raw("<th>Haplotypes</th><th>Genes</th><th>Flags</th></tr></thead><tbody>");
    for (size_t index : l.regions) {
        const RegionView& r = data.regions[index];
        w.tag("tr").attr("class", index == l.criticalRegion ? "region critical" : "region");
        w.attrBegin("id").raw("region-").integer(r.rank).attrEnd().attrInt("data-rank", r.rank).open();
        w.tag("td").attr("class", "n").open().integer(r.rank);
        w.raw("</td><td class=\"n\">").bp(r.startBp).raw("</td><td class=\"n\">").bp(r.endBp);
        w.raw("</td><td class=\"n\">").fixed(mb(r.endBp - r.startBp), 3);
        w.raw("</td><td class=\"n\">").fixed(r.endCm - r.startCm, 3).raw("</td><td class=\"n\">").integer(r.snps);
        w.raw("</td><td class=\"id\">").text(r.firstRs).raw("</td><td class=\"id\">").text(r.lastRs);
        w.raw("</td>").tag("td").open();
        w.raw("<b>").integer(static_cast<long long>(r.patients.size())).raw("</b> <span class=\"names\">");
        sharingNames(w, data, r.patients, false, 3);
        w.raw("</span>");
        if (data.hasControls) {
            w.raw("</td><td><b>").integer(static_cast<long long>(r.controls.size())).raw("</b> <span class=\"names\">");
            sharingNames(w, data, r.controls, true, 3);
            w.raw("</span></td><td class=\"n\">").fixed(r.minusLog10P, 2);
            w.raw("</td><td class=\"n\">").fixed(r.minusLog10PExact, 2);
        }
        haplotypeCell(w, r);
        w.raw("</td><td class=\"genes\">");
        nameList(w, r.genes, 5);
        flagCell(w, r.flags, {});
        w.raw("</td></tr>");
    }
    w.raw("</tbody></table>");
}

// The columns of the loci table.
int columnCount(const ReportData& data) { return data.hasControls ? 16 : 13; }

// The detail row of locus k, under its row: hidden but for the first; the
// picture for the first kLocusPictures loci.
void detailRow(HtmlWriter& w, const ReportData& data, size_t k) {
    const LocusView& l = data.loci[k];
    w.tag("tr").attr("class", "detail");
    if (k != 0) w.flag("hidden");
    w.open().tag("td").attrInt("colspan", columnCount(data)).open();
    locusFacts(w, data, l);
    if (k < kLocusPictures) locusPicture(w, data, l);
    locusRegions(w, data, l);
    w.raw("</td></tr>\n");
}

// --- The table -------------------------------------------------------------

// How to use the table, and the buttons that open and close every row.
void tableIntro(HtmlWriter& w, const ReportData& data) {
    w.raw("<p class=\"note\">A locus is a peak of sharing: touching regions of one chromosome grown from its "
          "best region, the critical interval, whose columns the row shows. Click a column title to sort, a row "
          "to open its picture of who has RHSs there and the table of its regions.");
    if (data.loci.size() > kLocusPictures) {
        w.raw(" Pictures are drawn for the first ").integer(static_cast<long long>(kLocusPictures));
        w.raw(" loci in rank order.");
    }
    w.raw("</p>\n<div class=\"buttons\"><button type=\"button\" id=\"expand-all\">Open all</button>"
          "<button type=\"button\" id=\"collapse-all\">Close all</button></div>\n");
}

// The table's start and its column titles; data-type="num" sorts as numbers.
void tableHead(HtmlWriter& w, bool controls) {
    w.raw("<table class=\"regions\" id=\"locus-table\"><thead><tr>"
          "<th data-type=\"num\" aria-sort=\"ascending\">Rank</th><th data-type=\"num\">Chr</th>"
          "<th data-type=\"num\">Critical interval start (bp)</th><th data-type=\"num\">End (bp)</th>"
          "<th data-type=\"num\">Length (Mb)</th><th data-type=\"num\">Length (cM)</th>"
          "<th data-type=\"num\">SNPs</th><th data-type=\"num\">Locus extent (Mb)</th>"
          "<th data-type=\"num\">Regions</th><th data-type=\"num\">Patients</th>");
    if (controls)
        w.raw("<th data-type=\"num\">Controls</th><th data-type=\"num\">\xE2\x88\x92log<sub>10</sub> P</th>"
              "<th data-type=\"num\">\xE2\x88\x92log<sub>10</sub> P exact</th>");
    w.raw("<th data-type=\"num\">Haplotypes</th><th>Genes</th><th>Flags</th></tr></thead>\n<tbody>\n");
}

// The rows of the loci first .. end - 1, both rows of each in rank order.
std::string locusRowsBlock(const ReportData& data, size_t first, size_t end) {
    std::string block;
    HtmlWriter w(block);
    for (size_t k = first; k < end; ++k) {
        summaryRow(w, data, k);
        detailRow(w, data, k);
    }
    return block;
}

// Every locus's rows: blocks of loci formatted on the threads, joined in
// rank order.
void tableBody(HtmlWriter& w, const ReportData& data, WorkerPool& workers) {
    constexpr size_t kLociPerBlock = 25;
    const size_t loci = data.loci.size();
    std::vector<std::string> blocks((loci + kLociPerBlock - 1) / kLociPerBlock);
    parallelFor(workers, static_cast<long>(blocks.size()), [&](long b) {
        const size_t first = static_cast<size_t>(b) * kLociPerBlock;
        blocks[static_cast<size_t>(b)] = locusRowsBlock(data, first, std::min(loci, first + kLociPerBlock));
    });
    for (const std::string& block : blocks) w.raw(block);
    w.raw("</tbody></table>\n");
}

}  // namespace

void lociSection(HtmlWriter& w, const ReportData& data, WorkerPool& workers) {
    w.raw("<section id=\"loci\"><h2>Candidate loci</h2>\n");
    if (data.loci.empty()) {
        w.raw("<p id=\"no-regions\">No candidate locus: no stretch of the analysed genome is shared by "
              "the patients' RHSs at this cutoff.</p>\n");
    } else {
        tableIntro(w, data);
        tableHead(w, data.hasControls);
        tableBody(w, data, workers);
    }
    w.raw("</section>\n");
}

}  // namespace trevasc::report::page
