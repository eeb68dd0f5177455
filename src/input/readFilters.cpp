/*
 * Decides which sites and which sequencing calls a genotype reader leaves out. The mask is filled
 * by read(), or by addRegion() calls closed with finishRegions(). contains() relies on that
 * closing step, because its binary search needs each chromosome's spans sorted and disjoint. Calls
 * are judged separately from the mask, from thresholds and one call's values alone.
 */
#include "input/readFilters.h"

#include <algorithm>
#include <cstdio>

#include "common/error.h"
#include "input/textFields.h"
#include "input/lineReader.h"

namespace trevasc {

namespace {

// The slot of a chromosome in the mask, or -1 for one that has none.
int maskSlot(const Chrom& c) {
    // X can share the table with the autosomes as long as these are numbered from 1, which leaves
    // slot 0 free.
    if (c.kind == ChromKind::X) return 0;
    if (c.kind == ChromKind::Autosome) return c.number;
    return -1;
}

bool startsWith(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

}  // namespace

void SiteMask::addRegion(const Chrom& c, int64_t begin, int64_t end) {
    const int slot = maskSlot(c);
    if (slot < 0 || end <= begin) return;
    if (static_cast<size_t>(slot) >= spansOfSlot_.size()) spansOfSlot_.resize(static_cast<size_t>(slot) + 1);
    spansOfSlot_[static_cast<size_t>(slot)].push_back(Span{begin, end});
    // Counts regions as added, before merging, so the total can exceed the number of spans kept.
    ++regionCount_;
}

void SiteMask::finishRegions() {
    for (std::vector<Span>& spans : spansOfSlot_) {
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
        // Overlapping and touching regions become one, so that the spans' ends ascend too.
        size_t kept = 0;
        // Compacts in place: kept never passes the span being read, so no unread span is
        // overwritten. For example, [10,20), [15,30) and [30,40) end as the single span [10,40).
        for (const Span& s : spans) {
            if (kept > 0 && s.begin <= spans[kept - 1].end) {
                spans[kept - 1].end = std::max(spans[kept - 1].end, s.end);
            } else {
                spans[kept++] = s;
            }
        }
        spans.resize(kept);
    }
}

bool SiteMask::contains(const Chrom& c, int64_t pos) const {
    const int slot = maskSlot(c);
    if (slot < 0 || static_cast<size_t>(slot) >= spansOfSlot_.size()) return false;
    const std::vector<Span>& spans = spansOfSlot_[static_cast<size_t>(slot)];
    // The first span that ends at or after pos (0-based pos - 1 < end).
    const auto it = std::lower_bound(spans.begin(), spans.end(), pos,
                                     [](const Span& s, int64_t p) { return s.end < p; });
    // With the span [10,20), positions 11 to 20 are inside: 10 fails begin < pos, and 21 is
    // already past the end.
    return it != spans.end() && it->begin < pos;
}

void SiteMask::read(const std::string& path) {
    path_ = path;
    LineReader in;
    if (!in.openTable(path)) fatal("ERROR: Cannot open the mask %s.\n", path.c_str());
    std::string_view line;
    std::vector<std::string_view> fields;
    while (in.next(line)) {
        if (line.empty() || line[0] == '#' || startsWith(line, "track") || startsWith(line, "browser")) continue;
        splitBlanks(line, fields);
        if (fields.empty()) continue;
        int64_t begin = 0, end = 0;
        // The field count is tested first, so that a short line never reaches fields[1] or
        // fields[2]. A region with start equal to end passes here, but addRegion() drops it.
        if (fields.size() < 3 || !parseInt64(fields[1], begin) || !parseInt64(fields[2], end) || begin < 0 ||
            end < begin)
            fatal("ERROR: Malformed line %ld in the mask %s: expected chromosome, start and end, with 0 <= start <= "
                  "end.\n",
                  in.lineNumber(), path.c_str());
        addRegion(parseChrom(fields[0], false), begin, end);
    }
    if (in.failed() || in.tooLong()) fatal("ERROR: Cannot read the mask %s.\n", path.c_str());
    finishRegions();
}

CallVerdict judgeCall(const CallFilters& filters, bool heterozygous, const CallValues& values) {
    if (filters.minQuality > 0 && values.quality != kMissingValue && values.quality < filters.minQuality)
        return CallVerdict::lowQuality;
    if (filters.minDepth > 0 && values.depth != kMissingValue && values.depth < filters.minDepth)
        return CallVerdict::lowDepth;
    if (filters.balanceOn && heterozygous && values.refDepth != kMissingValue && values.altDepth != kMissingValue) {
        // Widened before adding, since two large 32-bit depths could overflow.
        const int64_t reads = int64_t(values.refDepth) + values.altDepth;
        // Without reads there is no share to compute, and the call is kept.
        if (reads > 0) {
            const double altShare = double(values.altDepth) / double(reads);
            // Both bounds are inclusive: with 0.25-0.75, 3 alt reads of 12 (0.25) stay and 2 of 12
            // (0.17) do not.
            if (altShare < filters.balanceLow || altShare > filters.balanceHigh) return CallVerdict::offBalance;
        }
    }
    return CallVerdict::kept;
}

bool parseBalanceRange(std::string_view text, double& low, double& high) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) return false;
    double a = 0, b = 0;
    if (!parseDouble(text.substr(0, dash), a) || !parseDouble(text.substr(dash + 1), b)) return false;
    // Written as a negated condition so that NaN, which fails every comparison, is rejected too.
    // low and high stay untouched on failure.
    if (!(a >= 0 && a < b && b <= 1)) return false;
    low = a;
    high = b;
    return true;
}

std::string balanceRangeText(const CallFilters& filters) {
    char text[64];
    std::snprintf(text, sizeof text, "%g-%g", filters.balanceLow, filters.balanceHigh);
    return text;
}

}  // namespace trevasc
