// Text companions of the genome figures.
#include "figures/segmentText.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/parallel.h"
#include "figures/snpFields.h"

namespace trevasc {

void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                      const std::string& path, const std::string& header, int slot) {
    writeSegmentText(folder, workers, snps, path, header, slot, segmentsInRegions(snps, regions, workers));
}

void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const std::string& path,
                      const std::string& header, int slot, const std::vector<SegmentEnds>& segments) {
    OutputFile file(folder, path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = snps.records.data();
    writeBlocksInOrder(out, static_cast<long>(segments.size()), kSegmentsPerBlock, workers,
                       [&](long first, long end, ByteBlock& block) {
                           for (long k = first; k < end; ++k) {
                               const SnpRecord& a = snp[segments[static_cast<size_t>(k)].first];
                               const SnpRecord& b = snp[segments[static_cast<size_t>(k)].last];
                               appendSnpFields(block, a);
                               appendWhole(block, static_cast<long>(a.foldOverlap[slot]));
                               appendLiteral(block, "\tstart\n");
                               appendSnpFields(block, b);
                               appendWhole(block, static_cast<long>(b.foldOverlap[slot]));
                               appendLiteral(block, "\tend\n");
                           }
                       });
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

void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                         const std::string& path, const std::string& header) {
    writeComparisonText(folder, workers, snps, path, header, segmentsInRegions(snps, regions, workers));
}

void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const std::string& path,
                         const std::string& header, const std::vector<SegmentEnds>& segments) {
    OutputFile file(folder, path, formatText("\nCan't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();

    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = snps.records.data();
    writeBlocksInOrder(out, static_cast<long>(segments.size()), kSegmentsPerBlock, workers,
                       [&](long first, long end, ByteBlock& block) {
                           for (long k = first; k < end; ++k) {
                               appendSignificanceLine(block, snp[segments[static_cast<size_t>(k)].first], "start");
                               appendSignificanceLine(block, snp[segments[static_cast<size_t>(k)].last], "end");
                           }
                       });
    file.close();
}

}  // namespace trevasc
