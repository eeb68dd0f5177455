// Times the reading of an analysis's annotation file into the SNP table
// (with its rs ID index) and the rs ID index alone, on a given number of
// threads: the best of several runs of each.
//
//   annotation_bench ANALYSIS_FILE THREADS [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "input/store.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: annotation_bench analysisfile threads [runs]\n");
        return 1;
    }
    const int threads = std::atoi(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    FILE* quiet = std::fopen("/dev/null", "w");
    using Clock = std::chrono::steady_clock;
    double bestRead = 1e9, bestIndex = 1e9;
    long snps = 0;
    try {
        for (int run = 0; run < runs; ++run) {
            trevasc::Store store;
            store.err = quiet;
            trevasc::readAnalysisFile(store, argv[1]);
            store.settings.threads = threads;
            store.workers.start(threads);
            const auto a = Clock::now();
            trevasc::readAnnotation(store, store.settings.annotationPath);
            const auto b = Clock::now();
            store.snps.rsIndex.release();
            const auto c = Clock::now();
            store.snps.rsIndex.build(store.snps.records, store.snps.count, store.workers);
            const auto d = Clock::now();
            bestRead = std::min(bestRead, std::chrono::duration<double>(b - a).count());
            bestIndex = std::min(bestIndex, std::chrono::duration<double>(d - c).count());
            snps = store.snps.count;
        }
    } catch (const trevasc::FatalError& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    std::printf("%ld SNPs, %d threads: annotation with its index %.4f s, the index alone %.4f s (best of %d)\n", snps,
                threads, bestRead, bestIndex, runs);
    return 0;
}
