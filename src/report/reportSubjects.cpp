// The subject picture of the report page: every subject's RHSs along the
// whole genome (the chromosomes side by side), one line each, patients first,
// with the count and total length of the RHSs at the end of the line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "report/reportParts.h"

namespace trevasc::report::page {

namespace {

// Geometry of the picture, in drawing units.
constexpr double kWidth = 1200;
constexpr double kLeft = 150;
constexpr double kRight = 130;
constexpr double kGap = 3;  // between chromosomes
constexpr double kRowH = 11;
constexpr double kTop = 22;

// The chromosomes side by side: where each starts and the scale they share.
struct GenomeStrip {
    std::vector<double> offset;  // drawing unit of position 0 of each chromosome
    double unitsPerBp = 0;
    double width(const ChromosomeView& c) const {
        return static_cast<double>(std::max<int64_t>(c.lengthBp, 1)) * unitsPerBp;
    }
};

GenomeStrip genomeStrip(const std::vector<ChromosomeView>& chromosomes) {
    GenomeStrip strip;
    const size_t n = chromosomes.size();
    double totalBp = 0;
    for (const ChromosomeView& c : chromosomes) totalBp += static_cast<double>(std::max<int64_t>(c.lengthBp, 1));
    const double plotW = kWidth - kLeft - kRight;
    strip.unitsPerBp = (plotW - kGap * static_cast<double>(n - 1)) / totalBp;
    strip.offset.resize(n);
    double x = kLeft;
    for (size_t i = 0; i < n; ++i) {
        strip.offset[i] = x;
        x += strip.width(chromosomes[i]) + kGap;
    }
    return strip;
}

// Rows of the picture: a title row per pool that has subjects, and one per
// subject.
double pictureHeight(const ReportData& data) {
    int groups = 0;
    for (int g = 0; g < 2; ++g)
        for (const SubjectView& s : data.subjects)
            if (s.control == (g == 1)) {
                ++groups;
                break;
            }
    const double rows = static_cast<double>(data.subjects.size() + static_cast<size_t>(groups));
    return kTop + rows * kRowH + 6;
}

// The <svg> start tag, a band per chromosome named when there is room, and
// the title over the totals.
void pictureStart(HtmlWriter& w, const ReportData& data, const GenomeStrip& strip, double height) {
    w.tag("svg").attr("id", "subjects-svg").attr("xmlns", "http://www.w3.org/2000/svg");
    w.attrBegin("viewBox").raw("0 0 ").coord(kWidth).raw(' ').coord(height).attrEnd();
    w.attr("role", "img").attr("aria-label", "RHSs of every subject along the genome").open();
    for (size_t i = 0; i < data.chromosomes.size(); ++i) {
        const double width = strip.width(data.chromosomes[i]);
        w.rect(strip.offset[i], kTop - 2, width, height - kTop - 2, i % 2 == 0 ? "#f1f3f6" : "#e6e9ee");
        if (width >= 11)
            w.svgText(strip.offset[i] + width / 2, kTop - 6, "small", "middle",
                      (width >= 30 ? prefixedChromosomeName(data.chromosomes[i].name) : data.chromosomes[i].name));
    }
    w.svgText(kWidth - kRight + 8, kTop - 6, "small", nullptr, "RHSs, total length");
}

// One path of a subject's RHSs on the line at y; runs closer than a few
// tenths of a unit are drawn as one bar.  Returns their total length in Mb.
double subjectBars(HtmlWriter& w, const SubjectView& s, const GenomeStrip& strip, double y, const char* colour) {
    const size_t n = strip.offset.size();
    w.tag("path").attr("fill", colour).attrBegin("d");
    double open0 = -1;
    double open1 = -1;
    auto flush = [&]() {
        if (open0 < 0) return;
        // The bar's height, 8, is written as a whole number.
        w.moveTo(open0, y + 1.5).horizontalTo(std::max(open1, open0 + 0.6)).raw("v8").horizontalTo(open0).closePath();
        open0 = -1;
    };
    double totalMb = 0;
    for (const RunView& r : s.runs) {
        if (r.chromosome < 0 || static_cast<size_t>(r.chromosome) >= n) continue;
        totalMb += mb(r.endBp - r.startBp);
        const double base = strip.offset[static_cast<size_t>(r.chromosome)];
        const double x0 = base + static_cast<double>(r.startBp) * strip.unitsPerBp;
        const double x1 = base + static_cast<double>(r.endBp) * strip.unitsPerBp;
        if (open0 >= 0 && x0 <= open1 + 0.3) {
            open1 = std::max(open1, x1);
            continue;
        }
        flush();
        open0 = x0;
        open1 = x1;
    }
    flush();
    w.attrEnd().selfClosed();
    return totalMb;
}

// "3 RHSs, 12.5 Mb", or "no calls".
std::string subjectTotals(const SubjectView& s, double totalMb) {
    if (!s.hasCalls) return "no calls";
    std::string text;
    appendInt(text, static_cast<long long>(s.runs.size()));
    text += s.runs.size() == 1 ? " RHS, " : " RHSs, ";
    appendFixed(text, totalMb, 1);
    text += " Mb";
    return text;
}

void subjectPicture(HtmlWriter& w, const ReportData& data) {
    const GenomeStrip strip = genomeStrip(data.chromosomes);
    const double height = pictureHeight(data);
    pictureStart(w, data, strip, height);
    double y = kTop;
    for (int g = 0; g < 2; ++g) {
        bool header = false;
        for (const SubjectView& s : data.subjects) {
            if (s.control != (g == 1)) continue;
            if (!header) {
                w.svgText(6, y + 9, "chr", nullptr, g == 0 ? "Patients" : "Controls");
                y += kRowH;
                header = true;
            }
            const char* nameClass = s.hasCalls ? "name" : "name bad";
            w.svgText(kLeft - 6, y + 8.5, nameClass, "end", s.name);
            const double totalMb = subjectBars(w, s, strip, y, g == 0 ? kPatientColour : kControlColour);
            w.svgText(kWidth - kRight + 8, y + 8.5, nameClass, nullptr, subjectTotals(s, totalMb));
            y += kRowH;
        }
    }
    w.raw("</svg>\n");
}

}  // namespace

void subjectsSection(HtmlWriter& w, const ReportData& data) {
    w.raw("<section id=\"subjects\"><h2>RHSs per subject</h2>\n");
    if (data.chromosomes.empty() || data.subjects.empty()) {
        w.raw("<p>No subject to show.</p>\n");
    } else {
        subjectPicture(w, data);
    }
    w.raw("</section>\n");
}

}  // namespace trevasc::report::page
