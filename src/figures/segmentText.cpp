// Text companions of the genome figures.
#include "figures/segmentText.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "figures/segments.h"
#include "figures/snpFields.h"

namespace trevasc {

void writeSegmentText(Store& store, const std::string& path, const std::string& header, int slot) {
    OutputFile file(path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = store.snps.records.data();
    ByteBlock block;
    forEachSegmentInRegions(store, [&](int32_t a, int32_t b) {
        appendSnpFields(block, snp[a]);
        appendWhole(block, static_cast<long>(snp[a].foldOverlap[slot]));
        appendLiteral(block, "\tstart\n");
        appendSnpFields(block, snp[b]);
        appendWhole(block, static_cast<long>(snp[b].foldOverlap[slot]));
        appendLiteral(block, "\tend\n");
    });
    putBlock(out, block);
    file.close();
}

namespace {

template <size_t N>
void appendSignificanceLine(ByteBlock& out, const SnpRecord& s, const char (&word)[N]) {
    appendSnpFields(out, s);
    appendFixed(out, static_cast<double>(s.minusLog10P));
    appendLiteral(out, "\t");
    appendWhole(out, s.poolFoldOverlap[0]);
    appendLiteral(out, "\t");
    appendWhole(out, s.poolFoldOverlap[1]);
    appendLiteral(out, "\t");
    appendLiteral(out, word);
    appendLiteral(out, "\n");
}

}  // namespace

void writeComparisonText(const Store& store, const std::string& path, const std::string& header) {
    OutputFile file(path, formatText("\nCan't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();

    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = store.snps.records.data();
    const long regions = std::min<long>(store.regions.count, static_cast<long>(store.regions.included.size()));
    ByteBlock block;
    for (long k = 0; k < regions; ++k)
        forEachSegment(store, store.regions.included[static_cast<size_t>(k)], [&](int32_t a, int32_t b) {
            appendSignificanceLine(block, snp[a], "start");
            appendSignificanceLine(block, snp[b], "end");
        });
    putBlock(out, block);
    file.close();
}

}  // namespace trevasc
