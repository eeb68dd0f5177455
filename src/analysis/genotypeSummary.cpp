// Two steps of the run sequence: the genotype summary file of a pool and the
// local expected heterozygosity of every analysed SNP.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "analysis/genotypeSummary.h"
#include "common/blockWriter.h"
#include "common/error.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "common/parallel.h"
#include "input/lineReader.h"

namespace trevasc {

namespace {

// The cells of four subjects packed in one genotype byte: "\t" for no call,
// "AA\t", "BB\t" or "AB\t"; at most 12 bytes, copied whole and advanced by
// their length.
struct FourCells {
    char text[12];
    uint8_t length;
};

struct CellTable {
    FourCells four[256];
    CellTable() {
        static const char* const cells[4] = {"\t", "AA\t", "BB\t", "AB\t"};
        for (int b = 0; b < 256; ++b) {
            FourCells& f = four[b];
            std::memset(f.text, 0, sizeof f.text);
            size_t at = 0;
            for (int s = 0; s < 4; ++s) {
                const char* cell = cells[(b >> (2 * s)) & 3];
                const size_t n = std::strlen(cell);
                std::memcpy(f.text + at, cell, n);
                at += n;
            }
            f.length = static_cast<uint8_t>(at);
        }
    }
};

const CellTable kCells;

// Rows of SNPs first .. end - 1: "%d\t%ld\t%f\t%s\t%f\t", a cell per
// subject and "%ld\n".
void formatSummaryRows(const Store& store, int pool, long first, long end, ByteBlock& block) {
    static const char* const cells[4] = {"\t", "AA\t", "BB\t", "AB\t"};
    const unsigned n = static_cast<unsigned>(store.settings.poolSize[pool]);
    const unsigned fullBytes = n / 4;
    for (long i = first; i < end; ++i) {
        const SnpRecord& snp = store.snps.records[static_cast<size_t>(i)];
        // Whole cell groups may copy up to 12 bytes each.
        char* p = block.reserve(2 * kFixed6MaxLength + snp.rsId.size() + 3 * static_cast<size_t>(n) + 96);
        p = appendLong(p, snp.chr);
        *p++ = '\t';
        p = appendLong(p, static_cast<long>(snp.pos));
        *p++ = '\t';
        p = appendFixed6(p, snp.genMap);
        *p++ = '\t';
        std::memcpy(p, snp.rsId.data(), snp.rsId.size());
        p += snp.rsId.size();
        *p++ = '\t';
        p = appendFixed6(p, static_cast<double>(snp.freqA));
        *p++ = '\t';
        const uint8_t* packed = store.genotypes.of(pool, i);
        for (unsigned b = 0; b < fullBytes; ++b) {
            const FourCells& f = kCells.four[packed[b]];
            std::memcpy(p, f.text, sizeof f.text);
            p += f.length;
        }
        for (unsigned s = fullBytes * 4; s < n; ++s) {
            const char* cell = cells[genotypeAt(packed, s)];
            while (*cell != 0) *p++ = *cell++;
        }
        p = appendLong(p, i);
        *p++ = '\n';
        block.commit(p);
    }
}

std::string summaryPath(const Store& store, int pool) {
    return store.settings.outPath(outputNames::genotypeSummary(store.settings.poolName[pool]));
}

std::string summaryFailure(const Store& store, int pool) {
    // The folder and the name joined without a '/', as the message has always had them.
    return "ERROR: Can't output\"" + store.settings.outputDir + outputNames::genotypeSummary(store.settings.poolName[pool]) +
           "\"\n";
}

// The column heads, flushed.
void writeHeads(const Store& store, int pool, FILE* f) {
    const int n = store.settings.poolSize[pool];
    std::fputs("chr\tpos\tgen map\trsID\t'A' frequency\t", f);
    for (int s = 0; s < n; ++s) {
        std::fputs(fileNameBody(store.settings.genotypeFiles[pool][static_cast<size_t>(s)].c_str()), f);
        std::fputc('\t', f);
    }
    std::fputs("No.\n", f);
    std::fflush(f);
}

// Rows per block of about `bytes` bytes of text.
long rowsPerBlock(const Store& store, int pool, long bytes) {
    const long rowBytes = 64 + 3L * store.settings.poolSize[pool];
    return std::max(256L, bytes / rowBytes);
}

}  // namespace

void writeGenotypeSummary(const Store& store, int pool) {
    const int n = store.settings.poolSize[pool];
    OutputFile file(store.output, summaryPath(store, pool), summaryFailure(store, pool), OutputFile::Mode::create, size_t{1} << 16);
    FILE* f = file.get();
    writeHeads(store, pool, f);

    // Blocks of about 2 MB of text each.
    const long blockRows = rowsPerBlock(store, pool, 2L << 20);
    const bool ok = writeBlocksInOrder(f, store.snps.count, blockRows, store.workers,
                                       [&](long first, long end, ByteBlock& block) {
                                           formatSummaryRows(store, pool, first, end, block);
                                       },
                                       static_cast<size_t>(blockRows * (64 + 3L * n)));
    if (!ok) file.fail();
    file.close();
}

void writeGenotypeSummaries(const Store& store) {
    const bool both = store.settings.poolSize[0] > 0 && store.settings.poolSize[1] > 0;
    if (!both || store.workers.threads() < 2) {
        for (int pool = 0; pool < 2; ++pool)
            if (store.settings.poolSize[pool] > 0) writeGenotypeSummary(store, pool);
        return;
    }
    // The two files are written at once, each by a writer thread of its own,
    // from blocks of rows formatted on the run's threads.  Should the second
    // not open, the first is written alone and the run then ends with the
    // second's message, as when they are written one after the other.
    OutputFile first(store.output, summaryPath(store, 0), summaryFailure(store, 0), OutputFile::Mode::create, size_t{1} << 16);
    std::optional<OutputFile> second;
    try {
        second.emplace(store.output, summaryPath(store, 1), summaryFailure(store, 1), OutputFile::Mode::create, size_t{1} << 16);
    } catch (const FatalError&) {
        const std::exception_ptr failure = std::current_exception();
        writeHeads(store, 0, first.get());
        const long blockRows = rowsPerBlock(store, 0, 2L << 20);
        if (!writeBlocksInOrder(first.get(), store.snps.count, blockRows, store.workers,
                                [&](long from, long end, ByteBlock& block) { formatSummaryRows(store, 0, from, end, block); }))
            first.fail();
        first.close();
        std::rethrow_exception(failure);
    }
    FILE* files[2] = {first.get(), second->get()};
    for (int pool = 0; pool < 2; ++pool) writeHeads(store, pool, files[pool]);

    // Blocks of about 512 kB; up to 4 of each file wait to be written.
    const long count = store.snps.count;
    long rows[2], blocks[2];
    for (int pool = 0; pool < 2; ++pool) {
        rows[pool] = rowsPerBlock(store, pool, 512L << 10);
        blocks[pool] = (count + rows[pool] - 1) / rows[pool];
    }
    BlockWriter writer0(files[0], true, 4);
    BlockWriter writer1(files[1], true, 4);
    BlockWriter* writers[2] = {&writer0, &writer1};
    for (int pool = 0; pool < 2; ++pool) writers[pool]->claim(blocks[pool]);
    // Task k takes the blocks of the two files in turn while both have some
    // left, then the rest of the longer one: each file's blocks in order.
    const long paired = std::min(blocks[0], blocks[1]);
    const int longer = blocks[0] >= blocks[1] ? 0 : 1;
    parallelFor(store.workers, blocks[0] + blocks[1], [&](long k) {
        const int pool = k < 2 * paired ? static_cast<int>(k % 2) : longer;
        const long b = k < 2 * paired ? k / 2 : k - paired;
        BlockWriter& writer = *writers[pool];
        ByteBlock block = writer.take();
        try {
            formatSummaryRows(store, pool, b * rows[pool], std::min(count, (b + 1) * rows[pool]), block);
        } catch (...) {
            writer0.abandon();
            writer1.abandon();
            throw;
        }
        writer.put(b, block);
    });
    const bool ok0 = writer0.finish();
    const bool ok1 = writer1.finish();
    if (!ok0) first.fail();
    first.close();
    if (!ok1) second->fail();
    second->close();
}

std::vector<double> computeLocalHeterozygosity(const Store& store) {
    // The window of SNP i is i - 50 .. i + 50 within its chromosome; its terms
    // 2p(1 - p) are added from the window's left end on, as one sum per SNP.
    constexpr long kReach = 50;
    constexpr long kChunk = 1L << 14;
    std::vector<double> local(store.snps.records.size(), 0.0);
    std::vector<double> term;
    const SnpRecord* snp = store.snps.records.data();
    double* h = local.data();
    for (int c = 0; c < store.snps.lastChromosome - 1; ++c) {
        const long first = store.snps.chrStart[c];
        const long last = store.snps.chrStart[c + 1] - 1;
        if (last < first) continue;
        const long count = last - first + 1;
        term.resize(static_cast<size_t>(count));
        for (long j = 0; j < count; ++j) {
            const double p = snp[first + j].freqA;
            term[static_cast<size_t>(j)] = 2 * p * (1 - p);
        }
        const double* t = term.data();
        // The mean of the window of SNP k (an index into the chromosome).
        auto windowMean = [&](long k) {
            const long lo = k - kReach > 0 ? k - kReach : 0;
            const long hi = k + kReach < count - 1 ? k + kReach : count - 1;
            double sum = 0;
            for (long j = lo; j <= hi; ++j) sum += t[j];
            return sum / static_cast<double>(hi - lo + 1);
        };
        parallelFor(store.workers, (count + kChunk - 1) / kChunk, [&](long chunk) {
            const long begin = chunk * kChunk;
            const long end = std::min(count, begin + kChunk);
            long k = begin;
            // Away from the chromosome's ends every window holds 2 * kReach + 1
            // terms: four SNPs' sums are carried side by side, each in its own
            // order.
            for (; k < std::min(end, kReach); ++k) h[first + k] = windowMean(k);
            const long inner = std::min(end, count - kReach);
            for (; k + 4 <= inner; k += 4) {
                double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                const double* w = t + (k - kReach);
                for (long j = 0; j <= 2 * kReach; ++j) {
                    s0 += w[j];
                    s1 += w[j + 1];
                    s2 += w[j + 2];
                    s3 += w[j + 3];
                }
                constexpr double width = 2 * kReach + 1;
                h[first + k] = s0 / width;
                h[first + k + 1] = s1 / width;
                h[first + k + 2] = s2 / width;
                h[first + k + 3] = s3 / width;
            }
            for (; k < end; ++k) h[first + k] = windowMean(k);
        });
    }
    return local;
}

}  // namespace trevasc
