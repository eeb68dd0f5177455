// The candidate variants on the report page (see reportVariants.h).
#include "report/reportVariants.h"

#include <cmath>
#include <string>
#include <string_view>

namespace trevasc::report::page {

namespace {

// The class of a call's cell: "hom" homozygous for an alternative allele,
// "nc" without a call, "" otherwise.
const char* callClass(std::string_view gt) {
    // One missing allele is enough: "./1" is "nc" just like "./.", so half a call never passes as
    // homozygous.
    if (gt.find('.') != std::string_view::npos) return "nc";
    std::string_view first;
    size_t from = 0;
    // Compares the alleles between "/" or "|" with the first one: "0|1" and "1/2" leave at the
    // second allele with "", while "1|1" and a lone "1" run to the end.
    for (;;) {
        const size_t cut = gt.find_first_of("/|", from);
        const std::string_view allele = gt.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
        if (first.empty()) first = allele;
        else if (allele != first) return "";
        if (cut == std::string_view::npos) break;
        from = cut + 1;
    }
    // The alleles are all equal here, so the first one decides: "0/0" is the reference and gets no
    // class, "2/2" is "hom".
    return first == "0" ? "" : "hom";
}

// An empty value is written as an en dash (its UTF-8 bytes are spelled out), so that a cell
// without data does not look forgotten.
void textCell(HtmlWriter& w, std::string_view text) {
    w.tag("td").open().text(text.empty() ? std::string_view("\xE2\x80\x93") : text).close("td");
}

// The class "n" is what kStyle aligns to the right, with digits of equal width.
void numberCell(HtmlWriter& w, long long value) {
    w.tag("td").attr("class", "n").open().integer(value).close("td");
}

// Sorts by the index of the clicked title, so body cells must stand in the order of the titles. A
// cell's data-v wins over its text, and "num" columns compare as numbers, since as text 10 would
// come before 9. A title already marked ascending flips to descending; "#" starts with that mark,
// so its first click reverses the table. appendChild moves the existing rows and makes no copies.
constexpr const char* kSortScript =
    "<script>(function(){Array.prototype.forEach.call(document.querySelectorAll('table.variants'),function(t){"
    "var heads=t.tHead.rows[0].cells;Array.prototype.forEach.call(heads,function(th,column){"
    "th.addEventListener('click',function(){var dir=th.getAttribute('aria-sort')==='ascending'?-1:1;"
    "Array.prototype.forEach.call(heads,function(h){h.removeAttribute('aria-sort');});"
    "th.setAttribute('aria-sort',dir>0?'ascending':'descending');var num=th.getAttribute('data-type')==='num';"
    "var body=t.tBodies[0];var rows=Array.prototype.slice.call(body.rows);"
    "var key=function(r){var c=r.cells[column];var v=c.hasAttribute('data-v')?c.getAttribute('data-v'):c.textContent;"
    "return num?parseFloat(v):v;};rows.sort(function(a,b){var x=key(a),y=key(b);"
    "return (x<y?-1:x>y?1:0)*dir;});rows.forEach(function(r){body.appendChild(r);});});});});})();</script>";

}  // namespace

// The section's own styles, so that pages without it stay as they are.
constexpr const char* kStyle =
    "<style>.scroll{overflow-x:auto}.variants{border-collapse:collapse;font-size:13px}"
    ".variants th,.variants td{border-bottom:1px solid #ddd;padding:2px 6px;white-space:nowrap}"
    ".variants th{cursor:pointer;text-align:left}.variants th[aria-sort=ascending]::after{content:\" \\25B2\"}"
    ".variants th[aria-sort=descending]::after{content:\" \\25BC\"}.variants th.pt{color:var(--pat)}"
    ".variants th.ct{color:var(--ctl)}.variants td.n{text-align:right;font-variant-numeric:tabular-nums}"
    ".variants td.hom{background:#f4d6d6}.variants td.nc{color:#999}</style>";

// Expects the variants ranked and grouped already: neighbours of the same locus form one table in
// the order given, and their locus is used as an index into v.loci. subjectPool needs an entry per
// subject and each genotypes text a field per subject, or cells and titles drift apart.
void variantsSection(HtmlWriter& w, const CandidateVariants& v, size_t shownPerLocus) {
    w.tag("section").attr("id", "variants").open();
    w.raw(kStyle);
    w.element("h2", "Candidate variants");
    w.raw("<p class=\"note\">Variants of ").text(v.path).raw(" inside the loci for which every patient sharing "
                                                           "the locus's critical interval is homozygous for the "
                                                           "alternative allele or has no call, ranked by "
                                                           "consequence, then frequency");
    if (!v.frequencyTag.empty()) w.raw(" (").text(v.frequencyTag).raw(")");
    w.raw(". Click a column title to sort; candidate_variants.tsv lists them all.</p>");
    if (v.variants.empty()) w.raw("<p>No locus holds such a variant.</p>");
    size_t k = 0;
    while (k < v.variants.size()) {
        const size_t locus = v.variants[k].locus;
        // Becomes one past the locus's last variant; the heading counts end - k variants,
        // including those the table leaves out.
        size_t end = k;
        while (end < v.variants.size() && v.variants[end].locus == locus) ++end;
        const VariantLocus& l = v.loci[locus];
        w.tag("h3").open().raw("Locus ").integer(l.rank).raw(": ").text(v.variants[k].contig).raw(":").bp(l.stretch.from);
        w.raw("\xE2\x80\x93").bp(l.stretch.to).raw(", ").integer(static_cast<long long>(l.patients.size()));
        w.raw(l.patients.size() == 1 ? " patient, " : " patients, ").integer(static_cast<long long>(end - k));
        w.raw(end - k == 1 ? " variant" : " variants").close("h3");
        w.raw("<div class=\"scroll\"><table class=\"variants\"><thead><tr>"
              "<th data-type=\"num\" aria-sort=\"ascending\">#</th><th data-type=\"num\">Position</th><th>ID</th>"
              "<th>Ref</th><th>Alt</th><th>Gene</th><th>Consequence</th><th>Impact</th>"
              "<th data-type=\"num\">Frequency</th><th data-type=\"num\">Hom. patients</th>"
              "<th data-type=\"num\">No call</th>");
        // The same condition guards the body cell below; if the two differed, the genotype cells
        // would slip by one column.
        if (v.withControls) w.raw("<th data-type=\"num\">Hom. controls</th>");
        for (size_t s = 0; s < v.subjects.size(); ++s)
            w.tag("th").attr("class", v.subjectPool[s] == 0 ? "pt" : "ct").open().text(v.subjects[s]).close("th");
        w.raw("</tr></thead><tbody>");
        // The row number j - k + 1 restarts at 1 for each locus and keeps the given ranking, so
        // sorting by "#" brings that order back.
        for (size_t j = k; j < end && j - k < shownPerLocus; ++j) {
            const CandidateVariant& c = v.variants[j];
            w.raw("<tr>");
            numberCell(w, static_cast<long long>(j - k + 1));
            // data-v carries the bare number, so sorting does not depend on how the position is
            // written for reading.
            w.tag("td").attr("class", "n").attrInt("data-v", c.pos).open().bp(c.pos).close("td");
            // "." is how VCF writes a missing ID; it is shown as the dash of an empty cell.
            textCell(w, c.id == "." ? std::string_view() : std::string_view(c.id));
            textCell(w, c.ref);
            textCell(w, c.alt);
            textCell(w, c.annotation.gene);
            textCell(w, c.annotation.consequence);
            textCell(w, c.annotation.impact);
            // An unknown frequency sorts as 0, as it ranks.
            w.tag("td").attr("class", "n").attrFixed("data-v", std::isnan(c.frequency) ? 0.0 : c.frequency, 8).open();
            w.text(std::isnan(c.frequency) ? std::string("\xE2\x80\x93") : frequencyText(c.frequency)).close("td");
            numberCell(w, c.homAltPatients);
            numberCell(w, c.noCallPatients);
            if (v.withControls) numberCell(w, c.homAltControls);
            // Splits the tab-separated genotypes. "<=" lets an empty last field still give its
            // cell: for "0/1\t1/1" (length 7) from goes 0, 4, 8 and the loop ends. Without
            // subjects the empty text would otherwise give one stray cell.
            for (size_t from = 0; from <= c.genotypes.size() && !v.subjects.empty();) {
                // This end hides the locus's end inside the loop; the row loop still tests the
                // outer one.
                size_t end = c.genotypes.find('\t', from);
                if (end == std::string::npos) end = c.genotypes.size();
                const std::string_view g = std::string_view(c.genotypes).substr(from, end - from);
                from = end + 1;
                const char* cls = callClass(g);
                w.tag("td");
                if (*cls != '\0') w.attr("class", cls);
                w.open().text(g).close("td");
            }
            w.raw("</tr>");
        }
        w.raw("</tbody></table></div>");
        // The test also keeps the unsigned subtraction from wrapping: with 150 variants and 100
        // shown, the note says 50.
        if (end - k > shownPerLocus)
            w.raw("<p class=\"note\">").integer(static_cast<long long>(end - k - shownPerLocus)).raw(
                " more in candidate_variants.tsv.</p>");
        k = end;
    }
    // Comes after the tables because it runs at once and attaches its click handlers to the tables
    // already in the page.
    w.raw(kSortScript);
    w.close("section");
}

}  // namespace trevasc::report::page
