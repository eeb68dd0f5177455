// The settings section of the report page: the run's settings, its input
// files with their sizes, and a box with the top candidate locus.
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
    // A negative size means unknown. It adds 0 to the total but clears `known`, which leaves the
    // size cell empty: sizes 100, -1 and 50 add up to 150, yet no total is shown, as it would be
    // too small.
    long long total = 0;
    bool known = true;
    for (size_t k = first; k < end; ++k) {
        if (data.inputs[k].bytes < 0) known = false;
        total += std::max(data.inputs[k].bytes, 0LL);
    }
    // The role is read from the first file, so the range must hold at least one and all its files
    // must have the same role; inputTable passes only such ranges.
    w.raw("<tr>").element("th", data.inputs[first].role).raw("<td>");
    if (end - first == 1) {
        w.text(data.inputs[first].path);
    } else {
        w.raw("<details><summary>").integer(static_cast<long long>(end - first)).raw(" files</summary>");
        for (size_t k = first; k < end; ++k) {
            if (k > first) w.raw("<br>");
            w.text(data.inputs[k].path);
            // Known sizes are listed file by file even when the total is left out because another
            // file's size is unknown.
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
        // The scan starts at i itself, so j ends at least one past i: the range is never empty and
        // the loop moves on. Only neighbours are merged; roles A, A, B, A give three rows.
        size_t j = i;
        while (j < data.inputs.size() && data.inputs[j].role == data.inputs[i].role) ++j;
        inputRow(w, data, i, j);
        i = j;
    }
    w.raw("</tbody></table>");
}

// The top locus in a few sentences: critical interval, extent, sharing,
// haplotype groups, genes.
void topLocusBox(HtmlWriter& w, const ReportData& data) {
    // Needs at least one locus, which settingsSection checks before the call.
    const LocusView& l = data.loci.front();
    // Stands in when the index of the critical interval is out of range, so that r always refers
    // to a region. It is static and const because r only refers to it and nothing changes it.
    static const RegionView none;
    const RegionView& r = l.criticalRegion < data.regions.size() ? data.regions[l.criticalRegion] : none;
    w.raw("<div class=\"top\" id=\"top-locus\"><b>Top candidate locus (rank ").integer(l.rank).raw("):</b> ");
    w.raw("critical interval ");
    regionLabel(w, data, r);
    w.raw(", ").fixed(mb(r.endBp - r.startBp), 3).raw(" Mb, ").fixed(r.endCm - r.startCm, 3).raw(" cM, ");
    w.integer(r.snps).raw(" SNPs; extent ");
    locusLabel(w, data, l);
    // This length is that of the whole locus (l), while the one above is that of its critical
    // interval (r).
    w.raw(" (").fixed(mb(l.endBp - l.startBp), 3).raw(" Mb, ").integer(static_cast<long long>(l.regions.size()));
    w.raw(l.regions.size() == 1 ? " region)" : " regions)");
    w.raw("; shared by ").integer(static_cast<long long>(r.patients.size()));
    w.raw(" of ").integer(data.patientCount).raw(" patients (");
    // SIZE_MAX lifts the limit on names, so none are cut off to a count.
    sharingNames(w, data, r.patients, false, SIZE_MAX);
    w.raw(')');
    if (data.hasControls) {
        w.raw(" and ").integer(static_cast<long long>(r.controls.size())).raw(" of ").integer(data.controlCount);
        w.raw(" controls; \xE2\x88\x92log<sub>10</sub> P ").fixed(r.minusLog10P, 2);
        w.raw(" (exact ").fixed(r.minusLog10PExact, 2).raw(')');
    }
    if (!r.haplotypeGroups.empty()) {
        const size_t groups = r.haplotypeGroups.size();
        w.raw("; ").integer(static_cast<long long>(groups)).raw(groups == 1 ? " haplotype group" : " haplotype groups");
        // With one group the count says enough. With more, group 0 is printed as the largest
        // without comparing sizes, so the groups must come with the largest first.
        if (groups > 1) {
            w.raw(", the largest of ").integer(static_cast<long long>(r.haplotypeGroups[0].size())).raw(" (");
            joined(w, r.haplotypeGroups[0], ", ");
            w.raw("), ").integer(r.discordantSnps).raw(" SNPs telling them apart");
        }
        // These counts appear only when some control shares the interval; otherwise both would
        // have nothing to describe.
        if (data.hasControls && !r.controls.empty()) {
            w.raw("; controls homozygous for its haplotype ").integer(static_cast<long long>(r.sameHaplotypeControls.size()));
            w.raw(", for another ").integer(static_cast<long long>(r.otherHaplotypeControls.size()));
        }
    }
    w.raw("; genes: ");
    if (l.genes.empty()) w.raw("none listed");
    joined(w, l.genes, ", ");
    w.raw('.');
    // Either list may be empty, and the label is written only when there is a tag to follow it.
    if (!l.flags.empty() || !r.flags.empty()) {
        w.raw(" Flags: ");
        flagTags(w, l.flags, r.flags);
    }
    w.raw("</div>");
}

}  // namespace

void settingsSection(HtmlWriter& w, const ReportData& data) {
    w.raw("<section id=\"settings\"><h2>Settings and inputs</h2><div class=\"cols\">");
    settingsTable(w, data);
    if (!data.inputs.empty()) inputTable(w, data);
    w.raw("</div>");
    // The box comes after the closing div, so it stands below the two tables and not in their
    // columns. A run without loci gets the tables alone.
    if (!data.loci.empty()) topLocusBox(w, data);
    w.raw("</section>\n");
}

}  // namespace trevasc::report::page
