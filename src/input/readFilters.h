// The filters a genotype reader applies before it hands a variant on: which
// sites it skips (indels, regions of a mask) and, for sequencing calls, which
// calls it turns into no-calls (low genotype quality, low depth, a
// heterozygous call whose reads are too lopsided).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/chromosomeName.h"

namespace trevasc {

// Regions whose variants are left out (segmental duplications, blocklists),
// read from a BED file: chromosome, start (0-based), end (exclusive).  The
// chromosome names are read as the genotype inputs write them, so "chr7" in
// the mask matches "7" in the input and the other way round.
class SiteMask {
public:
    // Reads the BED file (plain or gzip-compressed); a fault ends the run
    // with the file and line.  Lines starting "#", "track" or "browser" and
    // empty lines are no regions; contigs that are no chromosome are ignored.
    void read(const std::string& path);
    // Whether the variant at 1-based position pos of chromosome c lies in a
    // region: start < pos <= end.
    bool contains(const Chrom& c, int64_t pos) const;
    const std::string& path() const { return path_; }
    size_t regionCount() const { return regionCount_; }

    // The regions of one chromosome, merged and sorted: [begin, end) in
    // 0-based coordinates.  For readers and tests that build a mask directly.
    void addRegion(const Chrom& c, int64_t begin, int64_t end);
    void finishRegions();

private:
    struct Span {
        int64_t begin, end;
    };
    // The spans of a chromosome: X at 0, an autosome at its number.
    std::vector<std::vector<Span>> spansOfSlot_;
    std::string path_;
    size_t regionCount_ = 0;
};

// The per-call filters of sequencing data; 0 (or an empty balance range)
// switches a filter off.
struct CallFilters {
    int minQuality = 0;          // FORMAT/GQ at least this
    int minDepth = 0;            // FORMAT/DP at least this
    bool balanceOn = false;      // heterozygous calls: FORMAT/AD alt share within the range
    double balanceLow = 0, balanceHigh = 1;

    bool any() const { return minQuality > 0 || minDepth > 0 || balanceOn; }
};

// What a call filter decides for one call.  A call is counted once, under the
// first filter (in this order) that takes it out.
enum class CallVerdict { kept, lowQuality, lowDepth, offBalance };

// The values of one call as the reader found them; kMissingValue where the
// record or the call has none.  A filter whose value is missing keeps the call.
constexpr int32_t kMissingValue = INT32_MIN;
struct CallValues {
    int32_t quality = kMissingValue;
    int32_t depth = kMissingValue;
    int32_t refDepth = kMissingValue, altDepth = kMissingValue;
};

CallVerdict judgeCall(const CallFilters& filters, bool heterozygous, const CallValues& values);

// Calls turned into no-calls, by filter, and the records that lacked the
// field of a filter that was on (their calls were kept).
struct CallFilterCounts {
    long lowQuality = 0, lowDepth = 0, offBalance = 0;
    long recordsWithoutQuality = 0, recordsWithoutDepth = 0, recordsWithoutAlleleDepth = 0;
};

// Everything a reader is told to filter.
struct ReadFilters {
    bool keepIndels = false;
    CallFilters calls;
    const SiteMask* mask = nullptr;
};

// "LOW-HIGH" with 0 <= LOW < HIGH <= 1 (e.g. "0.25-0.75"); false when the text is not one.
bool parseBalanceRange(std::string_view text, double& low, double& high);

// The range as the summary and help write it ("0.25-0.75").
std::string balanceRangeText(const CallFilters& filters);

}  // namespace trevasc
