// Text companions of the genome figures.
#include "figures/segmentText.h"

#include <algorithm>
#include <cstdio>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "figures/segments.h"

namespace trevasc {

void writeSegmentText(Store& store, const std::string& path, const std::string& header, int slot) {
    OutputFile file(path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = store.snps.records.data();
    forEachSegmentInRegions(store, [&](int32_t a, int32_t b) {
        const SnpRecord& s = snp[a];
        const SnpRecord& e = snp[b];
        std::fprintf(out, "%d\t%ld\t%f\t%s\t%ld\tstart\n", s.chr, static_cast<long>(s.pos), s.genMap, s.rsId.c_str(),
                     static_cast<long>(s.foldOverlap[slot]));
        std::fprintf(out, "%d\t%ld\t%f\t%s\t%ld\tend\n", e.chr, static_cast<long>(e.pos), e.genMap, e.rsId.c_str(),
                     static_cast<long>(e.foldOverlap[slot]));
    });
    file.close();
}

namespace {

void writeSignificanceLine(FILE* out, const SnpRecord& s, const char* word) {
    std::fprintf(out, "%d\t%ld\t%f\t%s\t%f\t%d\t%d\t%s\n", s.chr, static_cast<long>(s.pos), s.genMap,
                 s.rsId.c_str(), static_cast<double>(s.minusLog10P), s.poolFoldOverlap[0],
                 s.poolFoldOverlap[1], word);
}

}  // namespace

void writeComparisonText(const Store& store, const std::string& path, const std::string& header) {
    OutputFile file(path, formatText("\nCan't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();

    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = store.snps.records.data();
    const long regions = std::min<long>(store.regions.count, static_cast<long>(store.regions.included.size()));
    for (long k = 0; k < regions; ++k)
        forEachSegment(store, store.regions.included[static_cast<size_t>(k)], [&](int32_t a, int32_t b) {
            writeSignificanceLine(out, snp[a], "start");
            writeSignificanceLine(out, snp[b], "end");
        });
    file.close();
}

}  // namespace trevasc
