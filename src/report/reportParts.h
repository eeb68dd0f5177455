// The parts of the report page, for the frame that puts them in order
// (reportPage.cpp, renderReport), and the pieces several parts draw: the
// pools' colours, the Mb axis, the region label and the lists of names.
// Private to the report page; its interface is htmlReport.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "report/htmlReport.h"
#include "report/htmlWriter.h"

namespace trevasc::report::page {

// Colours of the pools and of the P-value strip (also named in the CSS).
inline constexpr const char* kPatientColour = "#1f5fa8";
inline constexpr const char* kControlColour = "#d9822b";
inline constexpr const char* kPColour = "#8b1a1a";

// The parts, each a whole <section> of the page, in page order.
void settingsSection(HtmlWriter& w, const ReportData& data);                     // reportSettings.cpp
void genomeSection(HtmlWriter& w, const ReportData& data);                       // reportGenome.cpp
void lociSection(HtmlWriter& w, const ReportData& data, WorkerPool& workers);     // reportLoci.cpp
void selectionsSection(HtmlWriter& w, const ReportData& data);                   // reportSelections.cpp
void subjectsSection(HtmlWriter& w, const ReportData& data);                     // reportSubjects.cpp

// A Mb axis: tick lines from yTop to yBottom and labels above yTop (and
// below yBottom when `both`), at most maxTicks intervals (reportAxis.cpp).
void mbAxis(HtmlWriter& w, const MbScale& scale, int64_t fromBp, int64_t toBp, double yTop, double yBottom, bool both,
            int maxTicks);

// Texts of several parts (reportLabels.cpp).
// The name of chromosome c, "?" for an index out of range.
const std::string& chromosomeName(const ReportData& data, int c);
// The name with a "chr" prefix, as the region labels write it: the input's own name when it
// has one, else "chr" and the number.
std::string chromosomeLabel(const ReportData& data, int c);
std::string prefixedChromosomeName(const std::string& name);
// The drawn length of chromosome c, at least 1 (1 out of range).
int64_t chromosomeLength(const ReportData& data, int c);
// "chr1:1,000–2,000".
void regionLabel(HtmlWriter& w, const ReportData& data, const RegionView& r);
void locusLabel(HtmlWriter& w, const ReportData& data, const LocusView& l);
// The first `shown` names in full, then how many more (a single name more is
// simply shown).
void nameList(HtmlWriter& w, const std::vector<std::string>& names, size_t shown);
// The sharing subjects of a pool: their names, or, when more than half of a
// pool of more than six share, "all but" the others; at most `shown` names,
// then how many more.
void sharingNames(HtmlWriter& w, const ReportData& data, const std::vector<std::string>& names, bool controls,
                  size_t shown);
// The flags of a locus and then those of its critical interval that the
// locus does not carry too, as tags.
void flagTags(HtmlWriter& w, const std::vector<std::string>& locusFlags, const std::vector<std::string>& regionFlags);
// Every name, escaped, between separators.
void joined(HtmlWriter& w, const std::vector<std::string>& names, const char* separator);

}  // namespace trevasc::report::page
