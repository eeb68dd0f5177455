// Two steps of the run sequence: the genotype summary file of a pool and the
// local expected heterozygosity of every analysed SNP.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "common/outputFile.h"
#include "input/lineio.h"

namespace trevasc {

void writeGenotypeSummary(const Store& store, int pool) {
    const std::string path =
        store.outputFilePath + "/QZ_HomozygosityMapping_Summary_" + store.stringTgPool[pool] + ".txt";
    const int n = store.noTgPool[pool];
    // Everything that allocates comes before the file is opened.
    std::string row;
    // The longest cell is two letters and a tab, three bytes, so a row of n cells fits without
    // growing.
    row.reserve(static_cast<size_t>(n) * 3);
    OutputFile file(path,
                    "ERROR: Can't output\"" + store.outputFilePath + "QZ_HomozygosityMapping_Summary_" +
                        store.stringTgPool[pool] + ".txt\"\n",
                    OutputFile::Mode::create, size_t{1} << 20);
    FILE* f = file.get();

    std::fputs("chr\tpos\tgen map\trsID\t'A' frequency\t", f);
    for (int s = 0; s < n; ++s) {
        std::fputs(fileNameBody(store.stFile[pool][static_cast<size_t>(s)].c_str()), f);
        std::fputc('\t', f);
    }
    std::fputs("No.\n", f);

    // Indexed by genotype code: 0 is no call, 3 is heterozygous. Each cell carries its own tab, so
    // a no-call still fills its column.
    static const char* const cells[4] = {"\t", "AA\t", "BB\t", "AB\t"};
    for (long i = 0; i < store.totalAnnotationDataCount; ++i) {
        const SnpRecord& snp = store.sumSNP[static_cast<size_t>(i)];
        std::fprintf(f, "%d\t%ld\t%f\t%s\t%f\t", snp.chr, static_cast<long>(snp.pos), snp.genMap, snp.rsID.c_str(),
                     static_cast<double>(snp.freqA));
        row.clear();
        const uint8_t* packed = store.gTypeOf(pool, i);
        for (int s = 0; s < n; ++s) row += cells[getGType(packed, static_cast<unsigned>(s))];
        std::fwrite(row.data(), 1, row.size(), f);
        // The last column is the zero-based index of the SNP in the table.
        std::fprintf(f, "%ld\n", i);
    }
    file.close();
}

// Averages 2p(1 - p) over up to 50 SNPs on each side, cut at the chromosome ends: with 200 SNPs,
// the first averages 51 terms and the hundredth 101.
void computeAveHetero(Store& store) {
    // Entry c + 1 marks where chromosome c ends, hence the bound. An empty chromosome gives last =
    // first - 1 and is skipped, so the divisor below is at least 1.
    for (int c = 0; c < store.lastChromosome - 1; ++c) {
        const long first = store.chrPosition[c];
        const long last = store.chrPosition[c + 1] - 1;
        for (long i = first; i <= last; ++i) {
            const long lo = i - 50 > first ? i - 50 : first;
            const long hi = i + 50 < last ? i + 50 : last;
            double sum = 0;
            for (long j = lo; j <= hi; ++j) {
                // For example, p = 0.5 adds 0.5, the maximum, and p = 0.1 adds 0.18.
                const double p = store.sumSNP[static_cast<size_t>(j)].freqA;
                sum += 2 * p * (1 - p);
            }
            store.sumSNP[static_cast<size_t>(i)].aveHetero = sum / static_cast<double>(hi - lo + 1);
        }
    }
}

}  // namespace trevasc
