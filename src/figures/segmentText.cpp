// Text companions of the genome figures.
#include "figures/segmentText.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/parallel.h"
#include "figures/snpFields.h"
#include "input/settings.h"

namespace trevasc {

// Prints two tab-separated lines for each segment, one for its first SNP and one for its last, in
// the order of the segment list. Both writers come as a pair of overloads: the one taking marks
// and regions gets its list from segmentsInRegions and hands it to the one that does the printing,
// so a caller already holding the list can skip that walk. Segment ends are indexes into
// snps.records, and the counts, fold overlaps and -log10 P values are read at those same indexes,
// so these columns must be at least as long as the ends reach.
void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                      const SegmentMarks& marks, std::span<const uint64_t> counts, const std::string& path,
                      const std::string& header) {
    writeSegmentText(folder, workers, snps, counts, path, header, segmentsInRegions(marks, regions, workers));
}

void writeSegmentText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps,
                      std::span<const uint64_t> counts, const std::string& path, const std::string& header,
                      const std::vector<SegmentEnds>& segments) {
    OutputFile file(folder, path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    // The header goes straight to the stream, so it has to be printed before the blocks; an empty
    // one leaves no blank line.
    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = snps.records.data();
    writeBlocksInOrder(out, static_cast<long>(segments.size()), kSegmentsPerBlock, workers,
                       [&](long first, long end, ByteBlock& block) {
                           for (long k = first; k < end; ++k) {
                               const SegmentEnds& e = segments[static_cast<size_t>(k)];
                               // The SNP fields already end in a tab, so the count follows
                               // directly. A segment of one SNP, say {7, 7}, still gets both
                               // lines, differing only in the last word.
                               appendSnpFields(block, snp[e.first]);
                               appendWhole(block, static_cast<long>(counts[static_cast<size_t>(e.first)]));
                               appendLiteral(block, "\tstart\n");
                               appendSnpFields(block, snp[e.last]);
                               appendWhole(block, static_cast<long>(counts[static_cast<size_t>(e.last)]));
                               appendLiteral(block, "\tend\n");
                           }
                       });
    file.close();
}

namespace {

// Taking the word as an array reference keeps its length for appendLiteral, which drops the NUL:
// "start" has N = 6 and writes 5 bytes. A plain char pointer would not match.
template <size_t N>
void appendSignificanceLine(ByteBlock& out, const SnpTable& snps, const FoldOverlaps& overlaps,
                            std::span<const float> minusLog10P, int32_t i, const char (&word)[N]) {
    const auto at = static_cast<size_t>(i);
    appendSnpFields(out, snps.records[at]);
    // Printed with six decimals as "%f" would, so 7.5 becomes 7.500000.
    appendFixed(out, static_cast<double>(minusLog10P[at]));
    appendLiteral(out, "\t");
    appendWhole(out, overlaps.count(kPatients, at));
    appendLiteral(out, "\t");
    appendWhole(out, overlaps.count(kControls, at));
    appendLiteral(out, "\t");
    appendLiteral(out, word);
    appendLiteral(out, "\n");
}

}  // namespace

void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps, const RegionTables& regions,
                         const SegmentMarks& marks, const FoldOverlaps& overlaps, std::span<const float> minusLog10P,
                         const std::string& path, const std::string& header) {
    writeComparisonText(folder, workers, snps, overlaps, minusLog10P, path, header,
                        segmentsInRegions(marks, regions, workers));
}

void writeComparisonText(OutputFolder& folder, WorkerPool& workers, const SnpTable& snps,
                         const FoldOverlaps& overlaps, std::span<const float> minusLog10P, const std::string& path,
                         const std::string& header, const std::vector<SegmentEnds>& segments) {
    OutputFile file(folder, path, formatText("\nCan't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();

    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    writeBlocksInOrder(out, static_cast<long>(segments.size()), kSegmentsPerBlock, workers,
                       [&](long first, long end, ByteBlock& block) {
                           for (long k = first; k < end; ++k) {
                               const SegmentEnds& e = segments[static_cast<size_t>(k)];
                               // Only the two ends are printed: {3, 9} gives the values of records
                               // 3 and 9, nothing of the SNPs between.
                               appendSignificanceLine(block, snps, overlaps, minusLog10P, e.first, "start");
                               appendSignificanceLine(block, snps, overlaps, minusLog10P, e.last, "end");
                           }
                       });
    file.close();
}

}  // namespace trevasc
