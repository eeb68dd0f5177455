// Texts that several parts of the report page write: the region label and
// the lists of names.
#include <algorithm>

#include "input/chromosomeName.h"
#include "report/reportParts.h"

namespace trevasc::report::page {

// The static "?" lets an index outside data.chromosomes, negative ones included, still return a
// reference that stays valid. Otherwise the reference points into data and lasts only as long as
// that entry does.
const std::string& chromosomeName(const ReportData& data, int c) {
    static const std::string unknown = "?";
    if (c < 0 || static_cast<size_t>(c) >= data.chromosomes.size()) return unknown;
    return data.chromosomes[static_cast<size_t>(c)].name;
}

std::string prefixedChromosomeName(const std::string& name) {
    return hasChromosomePrefix(name) ? name : "chr" + name;
}

std::string chromosomeLabel(const ReportData& data, int c) { return prefixedChromosomeName(chromosomeName(data, c)); }

// Never below 1, whether the chromosome is unknown or its stored length is 0, so locusPicture
// hands locusWindow a positive length.
int64_t chromosomeLength(const ReportData& data, int c) {
    if (c < 0 || static_cast<size_t>(c) >= data.chromosomes.size()) return 1;
    return std::max<int64_t>(data.chromosomes[static_cast<size_t>(c)].lengthBp, 1);
}

void regionLabel(HtmlWriter& w, const ReportData& data, const RegionView& r) {
    w.text(chromosomeLabel(data, r.chromosome)).raw(':');
    w.bp(r.startBp).raw("\xE2\x80\x93").bp(r.endBp);  // en dash
}

void locusLabel(HtmlWriter& w, const ReportData& data, const LocusView& l) {
    w.text(chromosomeLabel(data, l.chromosome)).raw(':');
    w.bp(l.startBp).raw("\xE2\x80\x93").bp(l.endBp);
}

void nameList(HtmlWriter& w, const std::vector<std::string>& names, size_t shown) {
    // One name over the limit is written out instead of being counted: with shown at 3, four names
    // all appear, while five give three names and "(+2)".
    if (names.size() == shown + 1) ++shown;
    for (size_t i = 0; i < names.size() && i < shown; ++i) {
        if (i > 0) w.raw(", ");
        w.text(names[i]);
    }
    if (names.size() > shown) w.raw(" \xE2\x80\xA6 (+").integer(static_cast<long long>(names.size() - shown)).raw(')');
}

void sharingNames(HtmlWriter& w, const ReportData& data, const std::vector<std::string>& names, bool controls,
                  size_t shown) {
    // Sorted in a copy because binary_search needs the order, while the plain list at the end
    // keeps the caller's order.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> others;
    size_t pool = 0;
    for (const SubjectView& s : data.subjects) {
        if (s.control != controls) continue;
        ++pool;
        if (!std::binary_search(sorted.begin(), sorted.end(), s.name)) others.push_back(s.name);
    }
    // The short form needs a pool above 6 with more than half of it sharing: 8 of 10 gives "all
    // but" and two names. The sum must also match the pool, so a name that is missing from the
    // pool or listed twice falls back to the plain list.
    if (pool > 6 && names.size() * 2 > pool && others.size() + names.size() == pool) {
        if (others.empty()) {
            w.raw("all");
            return;
        }
        w.raw("all but ");
        nameList(w, others, shown);
        return;
    }
    nameList(w, names, shown);
}

// A region flag that the locus already has is skipped, so a flag held by both shows once, among
// the locus's own.
void flagTags(HtmlWriter& w, const std::vector<std::string>& locusFlags, const std::vector<std::string>& regionFlags) {
    for (const std::string& f : locusFlags) w.tag("span").attr("class", "flag").open().text(f).close("span");
    for (const std::string& f : regionFlags)
        if (std::find(locusFlags.begin(), locusFlags.end(), f) == locusFlags.end())
            w.tag("span").attr("class", "flag").open().text(f).close("span");
}

void joined(HtmlWriter& w, const std::vector<std::string>& names, const char* separator) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) w.raw(separator);
        w.text(names[i]);
    }
}

}  // namespace trevasc::report::page
