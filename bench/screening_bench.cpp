// Benchmark of the genotyping-error screening: both pools of a synthetic
// cohort built in memory (no input files) screened as a trevasc run does,
// on one thread and on the given thread counts.  Every count screens the same
// genotypes and must remove the same calls; the program checks it.  Prints
// the median and best wall time and processor time (all threads) of several
// repeats per thread count, and the calls removed.
//
//   screening_bench [--snps N] [--subjects N] [--rate R] [--repeats N] [--threads N,N,...]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/screening.h"
#include "common/parallel.h"
#include "input/store.h"

using namespace trevasc;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Options {
    long snps = 700000;
    int subjects = 50;
    double rate = 0.001;
    int repeats = 5;
    std::vector<int> threads;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            std::fprintf(stderr, "%s needs a value\n", a.c_str());
            std::exit(2);
        }
        if (a == "--snps") o.snps = std::atol(v);
        else if (a == "--subjects") o.subjects = std::atoi(v);
        else if (a == "--rate") o.rate = std::atof(v);
        else if (a == "--repeats") o.repeats = std::max(1, std::atoi(v));
        else if (a == "--threads") {
            for (const char* p = v; *p;) {
                o.threads.push_back(std::max(1, std::atoi(p)));
                const char* comma = std::strchr(p, ',');
                if (!comma) break;
                p = comma + 1;
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            std::exit(2);
        }
        ++i;
    }
    if (o.threads.empty()) o.threads = {1, availableCores()};
    return o;
}

// 22 autosomes of sizes following the human ones and an X; a map of about
// 5 cM per Mb with uneven steps; about a third of the calls heterozygous,
// long homozygous stretches that differ between subjects with a genotyping
// error now and then inside them, and a few no-calls.
Store cohort(const Options& o, std::vector<double>& localHeterozygosity) {
    static const double kSizes[] = {8.0, 7.8, 6.4, 6.1, 5.9, 5.5, 5.1, 4.7, 4.5, 4.3, 4.3, 4.3,
                                    3.7, 3.5, 3.3, 2.9, 2.6, 2.5, 1.9, 2.0, 1.5, 1.6, 5.0};
    double total = 0;
    for (double s : kSizes) total += s;
    Store st;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const int chromosomes = 23;
    st.snps.lastChromosome = chromosomes;
    st.snps.chrStart.push_back(0);
    for (int c = 0; c < chromosomes; ++c) {
        const long n = static_cast<long>(static_cast<double>(o.snps) * kSizes[c] / total);
        double map = 0.1;
        for (long i = 0; i < n; ++i) {
            SnpRecord r;
            r.chr = c + 1;
            r.pos = static_cast<int32_t>(3000 * (i + 1));
            map += 0.03 * unit(rng);
            r.genMap = map;
            r.serial = static_cast<int32_t>(st.snps.records.size());
            localHeterozygosity.push_back(0.25 + 0.15 * unit(rng));
            st.snps.records.push_back(r);
        }
        st.snps.chrStart.push_back(static_cast<int32_t>(st.snps.records.size()));
    }
    st.snps.count = static_cast<long>(st.snps.records.size());
    st.snps.meanMajorFrequency = 0.7;
    st.snps.meanMinorFrequency = 0.3;
    st.settings.errorRate = o.rate;
    for (int p = 0; p < 2; ++p) {
        st.settings.poolSize[p] = o.subjects;
        st.genotypes.stride[p] = o.subjects / 4 + 1;
        st.genotypes.packed[p].assign(static_cast<size_t>(st.snps.count) * st.genotypes.stride[p], 0);
        for (int s = 0; s < o.subjects; ++s) {
            long homozygousLeft = 0;
            for (long i = 0; i < st.snps.count; ++i) {
                if (homozygousLeft == 0 && unit(rng) < 0.0002) homozygousLeft = 200 + static_cast<long>(rng() % 3000);
                const double x = unit(rng);
                int code;
                if (x < 0.003) code = 0;
                else if (homozygousLeft > 0) code = x < 0.004 ? 3 : 1 + static_cast<int>(rng() % 2);
                else code = x < 0.34 ? 3 : 1 + static_cast<int>(rng() % 2);
                if (homozygousLeft > 0) --homozygousLeft;
                setGenotype(st.genotypes.of(p, i), static_cast<unsigned>(s), code);
            }
        }
    }
    return st;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    std::vector<double> localHeterozygosity;  // per SNP, as the run sequence keeps it
    const Store start = cohort(o, localHeterozygosity);
    std::printf("screening of %ld SNPs x %d+%d subjects, error rate %g, median of %d repeats\n", start.snps.count,
                o.subjects, o.subjects, o.rate, o.repeats);
    std::vector<uint8_t> firstResult[2];
    for (int threads : o.threads) {
        std::vector<double> times, cpu;
        long removed = 0;
        for (int r = 0; r < o.repeats; ++r) {
            Store st = start;
            st.settings.threads = threads;
            st.workers.start(threads);
            st.err = std::fopen("/dev/null", "w");
            const double c0 = cpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            removed = 0;
            ScreeningDensities densities;
            RemovedCalls removedCalls;
            for (int p = 0; p < 2; ++p) removed += screenPool(st, densities, localHeterozygosity, p, removedCalls);
            const auto t1 = std::chrono::steady_clock::now();
            for (int p = 0; p < 2; ++p) applyRemovedCalls(st.genotypes, removedCalls, p);
            cpu.push_back(cpuSeconds() - c0);
            std::fclose(st.err);
            times.push_back(std::chrono::duration<double>(t1 - t0).count());
            for (int p = 0; p < 2; ++p) {
                if (firstResult[p].empty()) firstResult[p] = st.genotypes.packed[p];
                if (st.genotypes.packed[p] != firstResult[p]) {
                    std::fprintf(stderr, "%d threads: the screened genotypes differ\n", threads);
                    return 1;
                }
            }
        }
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("  threads %3d: %8.1f ms wall (best %.1f), %8.1f ms processor (best %.1f)   (calls removed: %ld)\n",
                    threads, 1000 * times[times.size() / 2], 1000 * times.front(), 1000 * cpu[cpu.size() / 2],
                    1000 * cpu.front(), removed);
    }
    return 0;
}
