// The patient selections of a run without controls on the report page: for
// each selection its patients and the loci all of them share, in rank order.
#include <cstdint>

#include "report/reportParts.h"

namespace trevasc::report::page {

namespace {

// The loci of one selection as a table: critical interval, extent, genes.
void selectionLoci(HtmlWriter& w, const ReportData& data, const SelectionView& s) {
    // The nine titles match the nine cells written for each locus below, in the same order, so a
    // column added or moved here has to change in the loop too.
    w.raw("<table class=\"sub\"><thead><tr><th>Rank</th><th>Critical interval</th><th>Length (Mb)</th>"
          "<th>Length (cM)</th><th>SNPs</th><th>Locus extent</th><th>Regions</th><th>Genes</th><th>Flags</th>"
          "</tr></thead><tbody>");
    for (const LocusView& l : s.loci) {
        // The index points into the selection's own regions, not data.regions. A locus whose index
        // is out of range gets no row, so the table can have fewer rows than s.loci has entries.
        if (l.criticalRegion >= s.regions.size()) continue;
        const RegionView& r = s.regions[l.criticalRegion];
        w.raw("<tr class=\"selection-locus\"><td class=\"n\">").integer(l.rank).raw("</td><td>");
        regionLabel(w, data, r);
        w.raw("</td><td class=\"n\">").fixed(mb(r.endBp - r.startBp), 3);
        w.raw("</td><td class=\"n\">").fixed(r.endCm - r.startCm, 3).raw("</td><td class=\"n\">").integer(r.snps);
        w.raw("</td><td>");
        locusLabel(w, data, l);
        w.raw("</td><td class=\"n\">").integer(static_cast<long long>(l.regions.size()));
        w.raw("</td><td class=\"genes\">");
        nameList(w, l.genes, 5);
        w.raw("</td><td class=\"flags\">");
        flagTags(w, l.flags, r.flags);
        w.raw("</td></tr>");
    }
    w.raw("</tbody></table>");
}

}  // namespace

void selectionsSection(HtmlWriter& w, const ReportData& data) {
    // With no selections nothing is written, not even the heading, so the page then has no element
    // with the id "selections".
    if (data.selections.empty()) return;
    w.raw("<section id=\"selections\"><h2>Patient selections</h2>\n<p class=\"note\">The loci that all "
          "patients of a selection share, as the selections of the run chose them.</p>\n");
    for (size_t k = 0; k < data.selections.size(); ++k) {
        const SelectionView& s = data.selections[k];
        // The id is written in pieces between attrBegin and attrEnd so that prefix and number form
        // one value. Numbers count from 1: k = 0 gives "selection-1" and the heading "Selection
        // 1".
        w.tag("div").attr("class", "selection").attrBegin("id").raw("selection-").integer(static_cast<long long>(k + 1));
        w.attrEnd().open().raw("<h3>Selection ").integer(static_cast<long long>(k + 1)).raw(": ");
        w.integer(static_cast<long long>(s.patients.size())).raw(s.patients.size() == 1 ? " patient (" : " patients (");
        joined(w, s.patients, ", ");
        w.raw(")</h3>");
        // An empty list reads differently by size: one patient shares with nobody, so it can only
        // mean that this patient has no RHS.
        if (s.loci.empty()) {
            w.raw(s.patients.size() == 1 ? "<p>The patient has no RHS in the analysed regions.</p>"
                                         : "<p>No stretch of the analysed genome is shared by all of them.</p>");
        } else {
            selectionLoci(w, data, s);
        }
        w.raw("</div>\n");
    }
    w.raw("</section>\n");
}

}  // namespace trevasc::report::page
