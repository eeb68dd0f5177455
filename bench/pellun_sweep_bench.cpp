// Benchmark of the cutoff sweep: a synthetic patient pool built in memory (no
// input files) goes through the whole sweep of 100 cutoffs, temporary files,
// table and graph included, and, for comparison, through one RHS pass: the
// detection of every patient on every chromosome at one cutoff with its
// temporary lines, as one step of a sweep that ran the detection afresh for
// every cutoff would do.
//
//   pellun_sweep_bench [--snps N] [--patients N] [--cutoff cM] [--seed N]
//                      [--autozygous F] [--het-calls N] [--threads N] [--out DIR]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cutoff/graphOfErrors.h"
#include "cutoff/stepRates.h"
#include "cutoff/sweep.h"
#include "input/store.h"
#include "rhs/chromosomeWork.h"
#include "rhs/detection.h"
#include "rhs/runState.h"
#include "rhs/tempFiles.h"

using namespace trevasc;

namespace {

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct Options {
    long snps = 1000000;
    int patients = 100;
    double cutoff = 1.0;
    unsigned seed = 1;
    double autozygous = 1.0 / 16;  // share of the genome in autozygous stretches
    long hetCalls = 0;             // lone heterozygous calls an RHS may hold (margin 20)
    int threads = 1;               // threads of the sweep
    std::string out = "/tmp/pellun-sweep-bench";
};

// Human chromosome lengths in Mb, 1 to 22 and X.
const double kLengthMb[23] = {248, 242, 198, 190, 181, 171, 159, 145, 138, 134, 135, 133,
                              114, 107, 102, 90,  83,  80,  59,  64,  47,  51,  156};

// The store the input readers would build: 22 autosomes and X, SNPs in
// proportion to the chromosome lengths, 1.2 cM per Mb, a centromere gap of
// 3 Mb on every chromosome; each patient the child of first cousins
// (autozygous stretches of 1/6 Morgan on average, covering a sixteenth of the
// genome unless --autozygous says otherwise) with genotyping errors and
// no-calls.
void buildStore(Store& store, const Options& o) {
    std::mt19937_64 rng(o.seed);
    std::uniform_real_distribution<double> uni(0, 1);
    double totalMb = 0;
    for (double l : kLengthMb) totalMb += l;

    store.snps.lastChromosome = 23;
    store.settings.largeGap = 300000;
    store.settings.poolSize[kPatients] = o.patients;
    store.settings.genotypeFiles[kPatients].clear();
    for (int q = 0; q < o.patients; ++q) store.settings.genotypeFiles[kPatients].push_back("patients/P" + std::to_string(q + 1) + ".txt");

    store.snps.records.clear();
    store.snps.records.reserve(static_cast<size_t>(o.snps));
    store.snps.chrStart.assign(24, 0);
    for (int c = 0; c < 23; ++c) {
        store.snps.chrStart[static_cast<size_t>(c)] = static_cast<int32_t>(store.snps.records.size());
        const long count = static_cast<long>(std::llround(o.snps * kLengthMb[c] / totalMb));
        const double bpLength = kLengthMb[c] * 1e6;
        const double spacing = bpLength / static_cast<double>(count + 1);
        const double centromere = bpLength * 0.4;
        for (long i = 0; i < count; ++i) {
            double bp = (static_cast<double>(i) + 0.5 + 0.8 * (uni(rng) - 0.5)) * spacing + 1000;
            if (bp > centromere) bp += 3e6;
            SnpRecord r;
            r.chr = c + 1;
            r.pos = static_cast<int32_t>(bp);
            r.genMap = 0.1 + bp / 1e6 * 1.2;
            r.rsId = "rs" + std::to_string(store.snps.records.size() + 1);
            r.freqA = static_cast<float>(0.05 + 0.9 * uni(rng));
            r.serial = static_cast<int32_t>(store.snps.records.size());
            store.snps.records.push_back(std::move(r));
        }
    }
    store.snps.chrStart[23] = static_cast<int32_t>(store.snps.records.size());
    store.snps.count = static_cast<long>(store.snps.records.size());

    store.snps.meanMajorFrequencyOfChr.assign(24, 1.0);
    for (int c = 0; c < 22; ++c) {
        double sum = 0;
        for (int32_t i = store.snps.chrFirst(c); i < store.snps.chrEnd(c); ++i) {
            const double f = store.snps.records[static_cast<size_t>(i)].freqA;
            sum += f >= 1 - f ? f : 1 - f;
        }
        if (!store.snps.chrEmpty(c)) store.snps.meanMajorFrequencyOfChr[static_cast<size_t>(c)] =
            sum / (store.snps.chrEnd(c) - store.snps.chrFirst(c));
    }

    const int n = o.patients;
    store.genotypes.stride[kPatients] = n / 4 + 1;
    store.genotypes.packed[kPatients].assign(store.snps.records.size() * static_cast<size_t>(store.genotypes.stride[kPatients]), 0);
    store.genotypes.calledSnps[kPatients].assign(static_cast<size_t>(n + 1) * 22, 0);
    const double segmentCm = 100.0 / 6;
    const double F = o.autozygous;
    std::exponential_distribution<double> autoLen(1 / segmentCm);
    std::exponential_distribution<double> otherLen(F / ((1 - F) * segmentCm));
    for (int q = 0; q < n; ++q) {
        for (int c = 0; c < 23; ++c) {
            bool autozygous = uni(rng) < F;
            double switchAt = store.snps.records[static_cast<size_t>(store.snps.chrFirst(c))].genMap +
                              (autozygous ? autoLen(rng) : otherLen(rng));
            for (int32_t i = store.snps.chrFirst(c); i < store.snps.chrEnd(c); ++i) {
                SnpRecord& r = store.snps.records[static_cast<size_t>(i)];
                while (r.genMap > switchAt) {
                    autozygous = !autozygous;
                    switchAt += autozygous ? autoLen(rng) : otherLen(rng);
                }
                const double p = r.freqA;
                int code;
                if (autozygous) {
                    code = uni(rng) < p ? 1 : 2;
                } else {
                    const double u = uni(rng);
                    code = u < p * p ? 1 : (u < p * p + 2 * p * (1 - p) ? 3 : 2);
                }
                const double e = uni(rng);
                if (e < 0.005) code = 0;
                else if (e < 0.006) code = 3;
                setGenotype(store.genotypes.of(kPatients, i), static_cast<unsigned>(q), code);
                if (code != 0 && c < 22)
                    ++store.genotypes.calledSnps[kPatients][static_cast<size_t>(q) * 22 + static_cast<size_t>(c)];
            }
        }
    }
    store.regions.count = 22;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--snps") o.snps = std::atol(value);
        else if (key == "--patients") o.patients = std::atoi(value);
        else if (key == "--cutoff") o.cutoff = std::atof(value);
        else if (key == "--seed") o.seed = static_cast<unsigned>(std::atol(value));
        else if (key == "--autozygous") o.autozygous = std::atof(value);
        else if (key == "--het-calls") o.hetCalls = std::atol(value);
        else if (key == "--threads") o.threads = std::atoi(value);
        else if (key == "--out") o.out = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    std::filesystem::create_directories(o.out);

    const auto t0 = std::chrono::steady_clock::now();
    Store store;
    buildStore(store, o);
    store.settings.outputDir = o.out;
    store.settings.hetCallsPerRhs = o.hetCalls;
    store.settings.threads = o.threads;
    store.workers.start(o.threads);
    FILE* sink = std::fopen("/dev/null", "w");
    store.err = sink;
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("store: %ld SNPs x %d patients built in %.2f s\n", static_cast<long>(store.snps.records.size()),
                o.patients, seconds(t0, t1));

    const int n = o.patients;
    const int analysed = store.snps.analysedChromosomes();

    // One RHS pass at one cutoff: every patient on every chromosome, with the
    // temporary lines written.
    Run pass;
    pass.tempFileStem = "tempFileRepeat";
    pass.selected[kPatients].assign(static_cast<size_t>(n), 1);
    pass.cutoff = o.cutoff;
    const auto p0 = std::chrono::steady_clock::now();
    openTempFiles(store, store.output, pass.tempFileStem, pass.tempFiles);
    for (int c = 0; c < analysed; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        loadChromosome(store, store.workers, pass.work, kPatients, n, c, false);
        for (int q = 0; q < n; ++q) detectRhs(store, store.workers, pass.detection(), q, kPatients, c, false);
        releaseChromosome(pass.work);
    }
    closeTempFiles(pass.tempFiles);
    const auto p1 = std::chrono::steady_clock::now();
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) std::remove(tempFileName(store.settings, pass.tempFileStem, c).c_str());

    // The whole sweep: 100 cutoffs with their temporary files, table lines and
    // the graph.
    Run sweep;
    sweep.tempFileStem = "tempFileRepeat";
    sweep.selected[kPatients].assign(static_cast<size_t>(n), 0);
    static cutoff::ErrorRates rates;
    const auto s0 = std::chrono::steady_clock::now();
    cutoff::runSweep(store, sweep, rates);
    cutoff::writeGraphOfErrorsFile(store, rates);
    const auto s1 = std::chrono::steady_clock::now();
    std::fclose(sink);

    const double passTime = seconds(p0, p1);
    const double sweepTime = seconds(s0, s1);
    std::printf("one RHS pass (cutoff %.2f cM):  %.3f s\n", o.cutoff, passTime);
    std::printf("whole sweep (100 cutoffs):     %.3f s  = %.2f x one pass\n", sweepTime, sweepTime / passTime);
    std::printf("best cutoff %.2f cM, smallest total %.5f\n", cutoff::graphRanges(rates).bestCutoff,
                cutoff::graphRanges(rates).minTotal);
    std::filesystem::remove(o.out + "/GraphOfErrors.ps");
    return 0;
}
