// Text companion of the significance figure: every segment of the
// patient-versus-control comparison with its -log10 P and both counts.
#include <algorithm>
#include <cstdio>

#include "figures/figures.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"

namespace trevasc {

namespace {

// Prints one end of a segment as eight tab-separated columns, with the count of pool 0 before that
// of pool 1 and the start or end word last.
void writeSignificanceLine(FILE* out, const SnpRecord& s, const char* word) {
    std::fprintf(out, "%d\t%ld\t%f\t%s\t%f\t%d\t%d\t%s\n", s.chr, static_cast<long>(s.pos), s.genMap,
                 s.rsID.c_str(), static_cast<double>(s.minusLog10P), s.poolFoldOverlap[0],
                 s.poolFoldOverlap[1], word);
}

}  // namespace

void fOutput_start_end_text(Store& store, const std::string& path, const std::string& header, int /*slot*/) {
    OutputFile file(path, formatText("\nCan't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();

    // An empty header leaves the line out altogether, so the data then begins on the first line.
    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = store.sumSNP.data();
    // The smaller of the two counts keeps k inside includeRegion: with noRegions 5 and 3 stored
    // regions, only 3 are read.
    const long regions = std::min<long>(store.noRegions, static_cast<long>(store.includeRegion.size()));
    for (long k = 0; k < regions; ++k)
        forEachSegment(store, store.includeRegion[static_cast<size_t>(k)], [&](int32_t a, int32_t b) {
            // Both lines come from the segment's end SNPs; values of SNPs between them are not
            // printed.
            writeSignificanceLine(out, snp[a], "start");
            writeSignificanceLine(out, snp[b], "end");
        });
    file.close();
}

}  // namespace trevasc
