// Text companion of the significance figure: every segment of the
// patient-versus-control comparison with its -log10 P and both counts.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "figures/figures.h"
#include "figures/outFile.h"

namespace trevasc {

namespace {

void writeSignificanceLine(FILE* out, const SnpRecord& s, const char* word) {
    std::fprintf(out, "%d\t%ld\t%f\t%s\t%f\t%d\t%d\t%s\n", s.chr, static_cast<long>(s.pos), s.genMap,
                 s.rsID.c_str(), static_cast<double>(s.minusLog10P), s.poolFoldOverlap[0],
                 s.poolFoldOverlap[1], word);
}

}  // namespace

void fOutput_start_end_text(Store& store, const std::string& path, const std::string& header, int /*slot*/) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) fatal("\nCan't output\"" + path + "\"\n");
    constexpr size_t kBufferSize = 1 << 16;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    std::setvbuf(out, buffer.get(), _IOFBF, kBufferSize);

    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = store.sumSNP.data();
    const long regions = std::min<long>(store.noRegions, static_cast<long>(store.includeRegion.size()));
    for (long k = 0; k < regions; ++k)
        forEachSegment(store, store.includeRegion[static_cast<size_t>(k)], [&](int32_t a, int32_t b) {
            writeSignificanceLine(out, snp[a], "start");
            writeSignificanceLine(out, snp[b], "end");
        });
    if (!closeStream(out)) fatal("\nCan't output\"" + path + "\"\n");
}

}  // namespace trevasc
