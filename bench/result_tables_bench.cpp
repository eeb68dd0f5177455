// Benchmark of the result tables on a synthetic run built in memory: the
// candidate regions (rule, ranking, sample lists, genes), the loci (haplotype
// groups of every region from packed calls, locus rule, ranking) and the
// writing of candidate_regions.tsv/.bed, candidate_loci.tsv/.bed and
// runs_<pool>.tsv/.bed, by default for
// 1,000,000 SNPs on 22 chromosomes, 500 patients and 500 controls with 300
// RHSs each, and 20,000 genes.
//
//   build-bench/bench/result_tables_bench [--snps N] [--subjects N] [--runs N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "input/packedGenotypes.h"
#include "report/geneTable.h"
#include "report/loci.h"
#include "report/resultTables.h"
#include "stats/distributions.h"

using namespace trevasc::report;

namespace {

// Passes back b minus a, so the earlier reading comes first; swapped arguments would print
// negative times.
double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The write position serves as the size because the stream is only appended to. Results are
// therefore running totals, and callers subtract an earlier one to size a single phase. Each call
// comes just before a clock reading, so the flush counts towards the phase that wrote the data.
long fileBytes(FILE* f) {
    std::fflush(f);
    return std::ftell(f);
}

}  // namespace

// Builds the whole cohort first, then runs six phases between the adjacent readings t0 to t6,
// later ones working on the regions the first one found. Printing waits until the last reading, so
// it is in no phase's time.
int main(int argc, char** argv) {
    long snps = 1000000;
    int subjects = 500;  // per pool
    int runs = 300;      // per subject
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string a = argv[k];
        if (a == "--snps") snps = std::atol(argv[k + 1]);
        else if (a == "--subjects") subjects = std::atoi(argv[k + 1]);
        else if (a == "--runs") runs = std::atoi(argv[k + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 1;
        }
    }
    // 22 chromosomes of equal size, 3 kb and 0.003 cM apart.
    SnpColumns table;
    std::vector<std::string> names(static_cast<size_t>(snps));
    const long perChr = snps / 22;
    for (long i = 0; i < snps; ++i) {
        // The division's remainder goes to the last chromosome. With 1,000,000 SNPs perChr is
        // 45,454, and 22 of those cover 999,988; SNP 999,988 would give index 22, which the
        // minimum turns into 21, so chromosome 22 gets 45,466 SNPs.
        const long c = std::min<long>(i / perChr, 21);
        // Counts from the chromosome's own first SNP, so positions and map distances start again
        // on each chromosome.
        const long k = i - c * perChr;
        table.chr.push_back(static_cast<int32_t>(c + 1));
        table.pos.push_back(static_cast<int32_t>(10000 + 3000 * k));
        table.cM.push_back(0.003 * static_cast<double>(k) + 0.01);
        names[static_cast<size_t>(i)] = "rs" + std::to_string(1000000 + i);
    }
    for (const std::string& n : names) table.rsId.push_back(n);
    table.included.assign(static_cast<size_t>(snps), 1);

    // Every subject's runs: random places, 50 to 1,500 SNPs long, and one
    // run over a common locus for most patients.
    std::mt19937_64 rng(7);
    PoolRuns pools[2];
    for (int pool = 0; pool < 2; ++pool) {
        pools[pool].name = pool == 0 ? "PatientPool" : "ControlPool";
        for (int s = 0; s < subjects; ++s) {
            pools[pool].samples.push_back(std::string(pool == 0 ? "P" : "C").append(std::to_string(s + 1)));
            for (int r = 0; r < runs; ++r) {
                // Leaving out the last 2,000 SNPs keeps the run inside the table: first is at most
                // snps - 2001 and length at most 1,499, so the last index is at most snps - 502.
                const long first = static_cast<long>(rng() % static_cast<unsigned long>(snps - 2000));
                const long length = 50 + static_cast<long>(rng() % 1450);
                pools[pool].runs.push_back(RhsRow{s, static_cast<int32_t>(first), static_cast<int32_t>(first + length), 0});
            }
            // Four patients in five carry this run, 400 of 500. It spans SNPs 333,333 to 334,133
            // by default, both ends included.
            if (pool == 0 && s % 5 != 0)
                pools[pool].runs.push_back(RhsRow{s, static_cast<int32_t>(snps / 3), static_cast<int32_t>(snps / 3 + 800), 0});
        }
    }
    // The calls, packed as the input stores them: random homozygotes and
    // heterozygotes, and the common locus's patients homozygous for one
    // haplotype over it.
    std::vector<uint8_t> packed[2];
    // Four subjects share a byte, rounded up: 500 subjects take 125 bytes per SNP, 501 take 126.
    const int stride = (subjects + 3) / 4;
    for (int pool = 0; pool < 2; ++pool) {
        packed[pool].assign(static_cast<size_t>(snps) * static_cast<size_t>(stride), 0);
        for (long i = 0; i < snps; ++i)
            for (int s = 0; s < subjects; ++s) {
                // Codes 1 and 2 are the homozygotes and 3 the heterozygote; 0, the no-call, is not
                // drawn. The draw is made even where the locus replaces it, so the later random
                // numbers don't depend on the locus.
                int code = 1 + static_cast<int>(rng() % 3);
                // These bounds and the subject test must match the common run added above, or its
                // carriers would have heterozygous calls inside it.
                const bool locus = pool == 0 && s % 5 != 0 && i >= snps / 3 && i <= snps / 3 + 800;
                // Depends on the SNP alone, so all carriers get the same alternating alleles and
                // share one haplotype.
                if (locus) code = 1 + static_cast<int>(i % 2);
                trevasc::setGenotype(packed[pool].data() + static_cast<size_t>(i) * static_cast<size_t>(stride),
                                     static_cast<unsigned>(s), code);
            }
    }
    std::vector<Gene> genes;
    for (int g = 0; g < 20000; ++g) {
        const long at = static_cast<long>(rng() % static_cast<unsigned long>(snps));
        // Chromosome and start come from the same SNP, which keeps the pair consistent. Genes are
        // 20,000 to 219,999 bases long and may overlap.
        genes.push_back(Gene{table.chr[static_cast<size_t>(at)], table.pos[static_cast<size_t>(at)],
                             table.pos[static_cast<size_t>(at)] + 20000 + static_cast<long>(rng() % 200000),
                             "GENE" + std::to_string(g), ""});
    }

    RegionSettings settings;
    settings.minusLog10P = trevasc::minusLog10PValue;
    const auto t0 = std::chrono::steady_clock::now();
    auto regions = findCandidateRegions(table, pools[0], &pools[1], settings);
    const auto t1 = std::chrono::steady_clock::now();
    assignGenes(genes, table, regions);
    const auto t2 = std::chrono::steady_clock::now();
    // One temporary file takes all the tables and goes away when closed; creating it falls into
    // the time of the region tables.
    FILE* out = std::tmpfile();
    writeCandidateRegionsTsv(out, table, regions, pools[0], &pools[1], true);
    writeCandidateRegionsBed(out, table, regions, pools[0]);
    const long regionBytes = fileBytes(out);
    const auto t3 = std::chrono::steady_clock::now();
    for (const PoolRuns& p : pools) {
        writeRunsTsv(out, table, p);
        writeRunsBed(out, table, p);
    }
    const long allBytes = fileBytes(out);
    const auto t4 = std::chrono::steady_clock::now();
    LocusSettings loci;
    loci.haplotypes.errorRate = 0.01;
    // Only a pointer into packed is handed over, so both vectors must stay alive and unresized
    // until the loci are found.
    loci.patientCalls = PoolCalls{packed[0].data(), stride};
    loci.controlCalls = PoolCalls{packed[1].data(), stride};
    const auto found = findCandidateLoci(table, regions, pools[0], &pools[1], loci);
    const auto t5 = std::chrono::steady_clock::now();
    writeCandidateLociTsv(out, table, found, regions, pools[0], &pools[1], false, false);
    writeCandidateLociBed(out, table, found, regions, pools[0]);
    const long lociBytes = fileBytes(out) - allBytes;
    const auto t6 = std::chrono::steady_clock::now();
    std::fclose(out);
    // The default run counts are 150,400 and 150,000: 300 for each subject, plus the 400 patients'
    // common run.
    std::printf("%ld SNPs, %d + %d subjects, %zu + %zu RHSs, %zu genes\n", snps, subjects, subjects,
                pools[0].runs.size(), pools[1].runs.size(), genes.size());
    std::printf("candidate regions (rule, ranking, samples): %.3f s, %zu rows\n", seconds(t0, t1), regions.size());
    std::printf("genes of the regions:                       %.3f s\n", seconds(t1, t2));
    std::printf("candidate_regions.tsv and .bed:             %.3f s, %.1f MB\n", seconds(t2, t3), regionBytes / 1e6);
    std::printf("runs tables and tracks of both pools:       %.3f s, %.1f MB\n", seconds(t3, t4),
                (allBytes - regionBytes) / 1e6);
    std::printf("candidate loci (haplotypes, rule, ranking): %.3f s, %zu loci\n", seconds(t4, t5), found.size());
    std::printf("candidate_loci.tsv and .bed:                %.3f s, %.1f MB\n", seconds(t5, t6), lociBytes / 1e6);
    return 0;
}
