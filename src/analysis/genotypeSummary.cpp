// Two steps of the run sequence: the genotype summary file of a pool and the
// local expected heterozygosity of every analysed SNP.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/genotypeSummary.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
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

}  // namespace

void writeGenotypeSummary(const Store& store, int pool) {
    const std::string path =
        store.settings.outputDir + "/QZ_HomozygosityMapping_Summary_" + store.settings.poolName[pool] + ".txt";
    const int n = store.settings.poolSize[pool];
    OutputFile file(path,
                    "ERROR: Can't output\"" + store.settings.outputDir + "QZ_HomozygosityMapping_Summary_" +
                        store.settings.poolName[pool] + ".txt\"\n",
                    OutputFile::Mode::create, size_t{1} << 16);
    FILE* f = file.get();

    std::fputs("chr\tpos\tgen map\trsID\t'A' frequency\t", f);
    for (int s = 0; s < n; ++s) {
        std::fputs(fileNameBody(store.settings.genotypeFiles[pool][static_cast<size_t>(s)].c_str()), f);
        std::fputc('\t', f);
    }
    std::fputs("No.\n", f);
    std::fflush(f);

    // Blocks of about 2 MB of text each.
    const long rowBytes = 64 + 3L * n;
    const long blockRows = std::max(256L, (2L << 20) / rowBytes);
    const bool ok = writeBlocksInOrder(f, store.snps.count, blockRows, store.settings.threads,
                                       [&](long first, long end, ByteBlock& block) {
                                           formatSummaryRows(store, pool, first, end, block);
                                       });
    if (!ok) file.fail();
    file.close();
}

void computeLocalHeterozygosity(Store& store) {
    for (int c = 0; c < store.snps.lastChromosome - 1; ++c) {
        const long first = store.snps.chrStart[c];
        const long last = store.snps.chrStart[c + 1] - 1;
        for (long i = first; i <= last; ++i) {
            const long lo = i - 50 > first ? i - 50 : first;
            const long hi = i + 50 < last ? i + 50 : last;
            double sum = 0;
            for (long j = lo; j <= hi; ++j) {
                const double p = store.snps.records[static_cast<size_t>(j)].freqA;
                sum += 2 * p * (1 - p);
            }
            store.snps.records[static_cast<size_t>(i)].localHeterozygosity = sum / static_cast<double>(hi - lo + 1);
        }
    }
}

}  // namespace trevasc
