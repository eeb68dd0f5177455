// The settings section of the report page: the run's settings, its input
// files with their sizes, and a box with the top candidate region.
#include <algorithm>
#include <cstdint>

#include "report/reportParts.h"

namespace trevasc::report::page {

namespace {

void settingsTable(HtmlWriter& w, const ReportData& data) {
    w.raw("<table class=\"kv\"><tbody>");
    for (const auto& [label, value] : data.settings)
        w.raw("<tr>").element("th", label).element("td", value).raw("</tr>");
    w.raw("</tbody></table>");
}

// The input files of one role, data.inputs[first .. end - 1], in one row:
// one file as it is, more (the genotypes of a pool) folded into a list that
// opens; the total size when every size is known.
void inputRow(HtmlWriter& w, const ReportData& data, size_t first, size_t end) {
    long long total = 0;
    bool known = true;
    for (size_t k = first; k < end; ++k) {
        if (data.inputs[k].bytes < 0) known = false;
        total += std::max(data.inputs[k].bytes, 0LL);
    }
    w.raw("<tr>").element("th", data.inputs[first].role).raw("<td>");
    if (end - first == 1) {
        w.text(data.inputs[first].path);
    } else {
        w.raw("<details><summary>").integer(static_cast<long long>(end - first)).raw(" files</summary>");
        for (size_t k = first; k < end; ++k) {
            if (k > first) w.raw("<br>");
            w.text(data.inputs[k].path);
            if (data.inputs[k].bytes >= 0) w.raw(" (").bp(data.inputs[k].bytes).raw(')');
        }
        w.raw("</details>");
    }
    w.raw("</td>").tag("td").attr("class", "n").open();
    if (known) w.bp(total);
    w.raw("</td></tr>");
}

void inputTable(HtmlWriter& w, const ReportData& data) {
    w.raw("<table class=\"kv\" id=\"inputs\"><thead><tr><th>Input</th><th>File</th><th>Size (bytes)</th></tr>"
          "</thead><tbody>");
    // Neighbouring files of one role share a row.
    for (size_t i = 0; i < data.inputs.size();) {
        size_t j = i;
        while (j < data.inputs.size() && data.inputs[j].role == data.inputs[i].role) ++j;
        inputRow(w, data, i, j);
        i = j;
    }
    w.raw("</tbody></table>");
}

// The top region in one sentence: extent, sharing, genes.
void topRegionBox(HtmlWriter& w, const ReportData& data) {
    const RegionView& r = data.regions.front();
    w.raw("<div class=\"top\" id=\"top-region\"><b>Top candidate region (rank ").integer(r.rank).raw("):</b> ");
    regionLabel(w, data, r);
    w.raw(", ").fixed(mb(r.endBp - r.startBp), 3).raw(" Mb, ").fixed(r.endCm - r.startCm, 3).raw(" cM, ");
    w.integer(r.snps).raw(" SNPs; shared by ").integer(static_cast<long long>(r.patients.size()));
    w.raw(" of ").integer(data.patientCount).raw(" patients (");
    sharingNames(w, data, r.patients, false, SIZE_MAX);
    w.raw(')');
    if (data.hasControls) {
        w.raw(" and ").integer(static_cast<long long>(r.controls.size())).raw(" of ").integer(data.controlCount);
        w.raw(" controls; \xE2\x88\x92log<sub>10</sub> P ").fixed(r.minusLog10P, 2);
    }
    w.raw("; genes: ");
    if (r.genes.empty()) w.raw("none listed");
    joined(w, r.genes, ", ");
    w.raw(".</div>");
}

}  // namespace

void settingsSection(HtmlWriter& w, const ReportData& data) {
    w.raw("<section id=\"settings\"><h2>Settings and inputs</h2><div class=\"cols\">");
    settingsTable(w, data);
    if (!data.inputs.empty()) inputTable(w, data);
    w.raw("</div>");
    if (!data.regions.empty()) topRegionBox(w, data);
    w.raw("</section>\n");
}

}  // namespace trevasc::report::page
