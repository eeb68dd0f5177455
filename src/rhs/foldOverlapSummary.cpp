// The chromosome's piece of a pool's fold-overlap summary: every SNP with the
// coverage of each subject and the fold overlap, written number by number.
#include "rhs/foldOverlapSummary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/blockWriter.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "common/parallel.h"
#include "input/lineReader.h"

namespace trevasc {

namespace {

std::string pieceName(const RunInput& input, int pool, int c, bool withSlash) {
    // The message of a piece that cannot be written joins the folder and the name without a '/'.
    return input.settings.outputDir + (withSlash ? "/" : "") +
           outputNames::foldOverlapSummaryPart(input.settings.poolName[pool], c + 1);
}

std::string cannotOutputPiece(const RunInput& input, int pool, int c) {
    return "ERROR: Can't output\"" + pieceName(input, pool, c, false) + "\n";
}

// 1 for every SNP of chromosome c that lies in one of the first noRegions
// included regions (the answer isInRegion gives), else 0.
void regionFlags(const RunInput& input, int c, std::vector<uint8_t>& flags) {
    const int32_t first = input.snps.chrFirst(c);
    const int32_t end = input.snps.chrEnd(c);
    flags.assign(static_cast<size_t>(end - first), 0);
    const long regions = std::min<long>(input.regions.count, static_cast<long>(input.regions.included.size()));
    for (long k = 0; k < regions; ++k) {
        const Region& r = input.regions.included[k];
        const int32_t lo = std::max(r.first, first);
        const int32_t hi = std::min(r.last, end - 1);
        for (int32_t i = lo; i <= hi; ++i) flags[i - first] = 1;
    }
}

// The rows of the SNPs first + rowFirst .. first + rowEnd - 1 of chromosome c
// into `out`; overlapOf is the pool's fold-overlap column.
void formatPieceRows(ByteBlock& out, const RunInput& input, const ChrWork& work, const uint64_t* overlapOf, int n, int c,
                     const std::vector<uint8_t>& inRegion, long rowFirst, long rowEnd) {
    const int32_t first = input.snps.chrFirst(c);
    const long count = input.snps.chrEnd(c) - first;
    const uint16_t* cov = work.inRHS.data();
    // Bytes one subject column may take: "(65535)\t"; columns are formatted
    // in groups of at most `block`.
    constexpr size_t kCell = 8;
    constexpr int block = 1 << 15;
    // The coverage is subject-major; a tile of kTile SNPs is turned
    // SNP-major first so that every row reads its subjects in one sweep.
    constexpr long kTile = 16;
    std::vector<uint16_t> tile(static_cast<size_t>(kTile) * static_cast<size_t>(n));
    for (long i0 = rowFirst; i0 < rowEnd; i0 += kTile) {
        const long rows = std::min(kTile, rowEnd - i0);
        for (int q = 0; q < n; ++q) {
            const uint16_t* column = cov + static_cast<size_t>(q) * count + i0;
            for (long k = 0; k < rows; ++k) tile[static_cast<size_t>(k) * n + q] = column[k];
        }
        for (long k = 0; k < rows; ++k) {
            const int32_t i = static_cast<int32_t>(first + i0 + k);
            const SnpRecord& r = input.snps.records[i];
            char* p = out.reserve(2 * kFixed6MaxLength + 64);
            p = appendLong(p, r.chr);
            *p++ = '\t';
            p = appendLong(p, r.pos);
            *p++ = '\t';
            p = appendFixed6(p, r.genMap);
            *p++ = '\t';
            out.commit(p);
            out.write(r.rsId.data(), r.rsId.size());
            p = out.reserve(kFixed6MaxLength + 8);
            *p++ = '\t';
            p = appendFixed6(p, static_cast<double>(r.freqA));
            *p++ = '\t';
            out.commit(p);
            const bool in = inRegion[i - first] != 0;
            const uint16_t* cell = tile.data() + static_cast<size_t>(k) * n;
            for (int q0 = 0; q0 < n; q0 += block) {
                const int q1 = std::min(n, q0 + block);
                p = out.reserve(static_cast<size_t>(q1 - q0) * kCell);
                unsigned largest = 0;
                for (int q = q0; q < q1; ++q) largest |= cell[q];
                if (in && largest < 8) {
                    // Single digits only: two bytes per subject.
                    for (int q = q0; q < q1; ++q) {
                        p[2 * (q - q0)] = static_cast<char>('0' + cell[q]);
                        p[2 * (q - q0) + 1] = '\t';
                    }
                    p += 2 * (q1 - q0);
                } else if (in) {
                    for (int q = q0; q < q1; ++q) {
                        const unsigned v = cell[q];
                        if (v < 10) {
                            p[0] = static_cast<char>('0' + v);
                            p[1] = '\t';
                            p += 2;
                        } else {
                            p = appendUnsigned(p, v);
                            *p++ = '\t';
                        }
                    }
                } else {
                    for (int q = q0; q < q1; ++q) {
                        *p++ = '(';
                        p = appendUnsigned(p, cell[q]);
                        *p++ = ')';
                        *p++ = '\t';
                    }
                }
                out.commit(p);
            }
            p = out.reserve(64);
            const long overlap = static_cast<long>(overlapOf[i]);
            if (in) {
                p = appendLong(p, overlap);
                *p++ = '\t';
            } else {
                *p++ = '(';
                p = appendLong(p, overlap);
                *p++ = ')';
                *p++ = '\t';
            }
            p = appendLong(p, i);
            *p++ = '\n';
            out.commit(p);
        }
    }
}

// The column heads, written before the piece of the first chromosome.
void formatHeads(ByteBlock& out, const RunInput& input, int pool, int n) {
    const auto text = [&](const char* t) { out.write(t, std::strlen(t)); };
    text("chr\tpos\tgen map\trsID\t'A' frequency\t");
    for (int q = 0; q < n; ++q) {
        const char* name = static_cast<size_t>(q) < input.settings.genotypeFiles[pool].size()
                               ? fileNameBody(input.settings.genotypeFiles[pool][q].c_str())
                               : "";
        text(name);
        text("\t");
    }
    text("overlaps\tNo.\n");
}

// Rows formatted in blocks of about this many bytes.
long blockRowsOf(int n, long bytes) {
    const long rowBytes = 64 + 3L * n;
    return std::max(256L, bytes / rowBytes);
}

}  // namespace

bool appendFoldOverlapSummaryPiece(FILE* out, const RunInput& input, WorkerPool& workers, const ChrWork& work,
                                   const FoldOverlaps& overlaps, int pool, int n, int c) {
    const int32_t first = input.snps.chrFirst(c);
    const int32_t end = input.snps.chrEnd(c);
    const long count = end - first;
    bool ok = true;
    if (c == 0) {
        ByteBlock heads;
        formatHeads(heads, input, pool, n);
        ok = std::fwrite(heads.data(), 1, heads.size(), out) == heads.size();
    }
    std::vector<uint8_t> inRegion;
    regionFlags(input, c, inRegion);
    // Blocks of rows formatted side by side, written in row order.
    const long blockRows = blockRowsOf(n, 2L << 20);
    return writeBlocksInOrder(out, count, blockRows, workers,
                              [&](long rowFirst, long rowEnd, ByteBlock& block) {
                                  formatPieceRows(block, input, work, overlaps.slot[pool].data(), n, c, inRegion, rowFirst, rowEnd);
                              },
                              static_cast<size_t>(blockRows * (64 + 3L * n))) &&
           ok;
}

void handFoldOverlapSummaryPiece(BlockWriter& writer, const RunInput& input, WorkerPool& workers,
                                 const ChrWork& work, const FoldOverlaps& overlaps, int pool, int n, int c) {
    const long count = input.snps.chrEnd(c) - input.snps.chrFirst(c);
    if (c == 0) {
        ByteBlock heads = writer.take();
        formatHeads(heads, input, pool, n);
        writer.put(writer.claim(1), heads);
    }
    std::vector<uint8_t> inRegion;
    regionFlags(input, c, inRegion);
    // Blocks small enough to keep every thread busy on a chromosome.
    const long blockRows = blockRowsOf(n, 256L << 10);
    const long blocks = (count + blockRows - 1) / blockRows;
    const long base = writer.claim(blocks);
    parallelFor(workers, blocks, [&](long b) {
        ByteBlock block = writer.take();
        try {
            formatPieceRows(block, input, work, overlaps.slot[pool].data(), n, c, inRegion, b * blockRows,
                            std::min(count, (b + 1) * blockRows));
        } catch (...) {
            writer.abandon();
            throw;
        }
        writer.put(base + b, block);
    });
}

void writeFoldOverlapSummaryPiece(const FoldOverlapSink& sink, const RunInput& input, WorkerPool& workers,
                                  const ChrWork& work, const FoldOverlaps& overlaps, int pool, int n, int c) {
    if (sink.discarded) return;
    if (sink.writer != nullptr) {
        // The writer's thread writes the piece while the next chromosome is
        // scanned; a failed write is reported when the summary is closed.
        handFoldOverlapSummaryPiece(*sink.writer, input, workers, work, overlaps, pool, n, c);
        return;
    }
    if (sink.summary != nullptr) {
        // A failed write stays on the stream, whose close reports it.
        appendFoldOverlapSummaryPiece(sink.summary, input, workers, work, overlaps, pool, n, c);
        return;
    }
    // The writer does the buffering.
    OutputFile file(sink.folder, pieceName(input, pool, c, true), cannotOutputPiece(input, pool, c),
                    OutputFile::Mode::create, 0);
    if (!appendFoldOverlapSummaryPiece(file.get(), input, workers, work, overlaps, pool, n, c)) file.fail();
    file.close();
}

}  // namespace trevasc
