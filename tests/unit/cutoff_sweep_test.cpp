// The sweep finds every patient's runs once and derives each step's temporary
// lines from them: the lines must be those that the RHS detection writes when
// it runs afresh at the step's cutoff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cutoff/stepRates.h"
#include "cutoff/sweep.h"
#include "input/lineReader.h"
#include "rhs/chromosomeWork.h"
#include "rhs/detection.h"
#include "rhs/runState.h"
#include "rhs/tempFiles.h"

using namespace trevasc;
using namespace trevasc::cutoff;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A random pool on chromosomes of the given SNP counts (the last one is X):
// steps of 0 to 0.3 cM with some repeated genetic positions, large gaps,
// heterozygous calls and no-calls in stretches of varying density, and a
// patient without calls on one chromosome.
void randomStore(Store& store, const std::vector<int>& counts, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(0, 1);
    store.snps.lastChromosome = static_cast<int>(counts.size());
    store.settings.poolSize[kPatients] = n;
    for (int q = 0; q < n; ++q) store.settings.genotypeFiles[kPatients].push_back("dir/p" + std::to_string(q + 1) + ".txt");
    store.snps.chrStart.clear();
    for (size_t c = 0; c < counts.size(); ++c) {
        store.snps.chrStart.push_back(static_cast<int32_t>(store.snps.records.size()));
        int32_t pos = 1000;
        double g = 0.5 + uni(rng);
        for (int i = 0; i < counts[c]; ++i) {
            SnpRecord r;
            r.chr = static_cast<int32_t>(c + 1);
            r.pos = pos;
            r.genMap = counts[c] == 3 ? 2.0 : g;  // a chromosome of span 0
            r.freqA = static_cast<float>(0.1 + 0.8 * uni(rng));
            r.serial = static_cast<int32_t>(store.snps.records.size());
            store.snps.records.push_back(r);
            pos += uni(rng) < 0.03 ? 400000 : 1000 + static_cast<int32_t>(uni(rng) * 5000);
            if (uni(rng) > 0.1) g += 0.3 * uni(rng) * uni(rng);
        }
    }
    store.snps.chrStart.push_back(static_cast<int32_t>(store.snps.records.size()));
    store.snps.count = static_cast<long>(store.snps.records.size());
    store.snps.meanMajorFrequencyOfChr.assign(counts.size() + 1, 1.0);
    for (int c = 0; c + 1 < store.snps.lastChromosome; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        double sum = 0;
        for (int32_t i = store.snps.chrFirst(c); i < store.snps.chrEnd(c); ++i) {
            const double f = store.snps.records[static_cast<size_t>(i)].freqA;
            sum += f >= 1 - f ? f : 1 - f;
        }
        store.snps.meanMajorFrequencyOfChr[static_cast<size_t>(c)] = sum / (store.snps.chrEnd(c) - store.snps.chrFirst(c));
    }
    store.genotypes.stride[kPatients] = n / 4 + 1;
    store.genotypes.packed[kPatients].assign(store.snps.records.size() * static_cast<size_t>(store.genotypes.stride[kPatients]), 0);
    const int chromosomes = store.snps.lastChromosome - 1;
    store.genotypes.calledSnps[kPatients].assign(static_cast<size_t>(n + 1) * static_cast<size_t>(chromosomes), 0);
    for (int q = 0; q < n; ++q) {
        double hetRate = 0.3;
        for (int32_t i = 0; i < static_cast<int32_t>(store.snps.records.size()); ++i) {
            if (uni(rng) < 0.05) hetRate = uni(rng) < 0.5 ? 0.01 : 0.4;
            const int c = store.snps.records[static_cast<size_t>(i)].chr - 1;
            int code = uni(rng) < hetRate ? 3 : (uni(rng) < 0.5 ? 1 : 2);
            if (uni(rng) < 0.05 || (q == n - 1 && c == 0)) code = 0;
            setGenotype(store.genotypes.of(kPatients, i), static_cast<unsigned>(q), code);
            if (code != 0 && c < chromosomes)
                ++store.genotypes.calledSnps[kPatients][static_cast<size_t>(q) * chromosomes + static_cast<size_t>(c)];
        }
    }
}

}  // namespace

TEST(CutoffSweep, LinesOfRunsFoundOnceEqualTheDetectionAtEveryStep) {
    char pattern[] = "/tmp/pellun-sweep-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    // The last seed with runs that cross the large gaps, measured in kb.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        Store store;
        // Chromosomes: 400 SNPs, one SNP, none, 3 SNPs at one genetic
        // position, 250 SNPs, and X.
        randomStore(store, {400, 1, 0, 3, 250, 20}, 6, seed);
        if (seed == 4) {
            store.settings.rhsCrossLargeGaps = true;
            store.settings.minKbPerRhs = 20;
            store.settings.passKbPerRhs = 300;
        }
        store.settings.outputDir = dir;
        store.err = stderr;
        const int n = store.settings.poolSize[kPatients];
        const int chromosomes = store.snps.analysedChromosomes();

        trevasc::Run fast;
        fast.tempFileStem = "fast";
        fast.selected[kPatients].assign(static_cast<size_t>(n), 1);
        trevasc::Run fresh;
        fresh.tempFileStem = "fresh";
        fresh.selected[kPatients].assign(static_cast<size_t>(n), 1);
        fresh.fitSnpResults(store.snps);  // as the run sequence does after the annotation

        SweepRuns runs(n, chromosomes);
        runs.find(store, fast, kPatients, stepCutoff(1));
        size_t lines = 0;
        for (int k = 1; k <= kSteps; ++k) {
            const double t = stepCutoff(k);
            fast.cutoff = t;
            runs.writeStep(store, fast, kPatients);

            fresh.cutoff = t;
            openTempFiles(store, store.output, fresh.tempFileStem, fresh.tempFiles);
            for (int c = 0; c < chromosomes; ++c) {
                if (store.snps.chrEmpty(c)) continue;
                loadChromosome(store, store.workers, fresh.work, kPatients, n, c, false);
                for (int q = 0; q < n; ++q) detectRhs(store, store.workers, fresh.detection(), q, kPatients, c, false);
                releaseChromosome(fresh.work);
            }
            closeTempFiles(fresh.tempFiles);

            for (int c = 0; c < chromosomes; ++c) {
                if (store.snps.chrEmpty(c)) continue;
                const std::string a = readFile(tempFileName(store.settings, fast.tempFileStem, c));
                const std::string b = readFile(tempFileName(store.settings, fresh.tempFileStem, c));
                ASSERT_EQ(a, b) << "seed " << seed << " step " << k << " chromosome index " << c;
                lines += static_cast<size_t>(std::count(a.begin(), a.end(), '\n'));
            }
        }
        // Every patient has a line on the two chromosomes that can carry one.
        EXPECT_EQ(lines, static_cast<size_t>(kSteps) * static_cast<size_t>(n) * 2);
    }
    std::filesystem::remove_all(dir);
}

namespace {

// The temporary line of one patient on chromosome c at cutoff t, computed the
// plain way: marks set run by run, h counted over the marks SNP by SNP, and S
// summed from every start mark to the first end mark after it.
std::string plainLine(const Store& store, int q, int c, double t) {
    const int32_t first = store.snps.chrFirst(c);
    const int32_t last = store.snps.chrEnd(c) - 1;
    const SnpRecord* snp = store.snps.records.data();
    const double L = snp[last].genMap - snp[first].genMap;
    if (last - first < 1 || L <= 0) return "";
    auto code = [&](int32_t i) { return genotypeAt(store.genotypes.of(kPatients, i), static_cast<unsigned>(q)); };
    auto gapAfter = [&](int32_t j) { return snp[j + 1].pos - snp[j].pos >= store.settings.largeGap; };
    std::vector<char> startMark(static_cast<size_t>(last + 1), 0), endMark(static_cast<size_t>(last + 1), 0);
    int32_t s = first;
    for (int32_t j = first + 1; j <= last; ++j) {
        if (!(code(j) == 3 || j == last || gapAfter(j))) continue;
        if (snp[j].genMap - snp[s].genMap >= t) startMark[s] = endMark[j] = 1;
        if (j != last) s = gapAfter(j) ? j + 1 : j;
    }
    double h = 0;
    for (int32_t k = first; k <= last; ++k) {
        if (startMark[k] && k != first && snp[k].pos - snp[k - 1].pos < store.settings.largeGap) h += 0.5;
        if (endMark[k] && k != last && snp[k + 1].pos - snp[k].pos < store.settings.largeGap) h += 0.5;
    }
    double S = 0;
    for (int32_t k = first; k <= last; ++k) {
        if (!startMark[k]) continue;
        int32_t m = k + 1;
        while (m <= last && !endMark[m]) ++m;
        if (m <= last) S += snp[m].genMap - snp[k].genMap;
    }
    const long n = store.genotypes.calledSnps[kPatients][static_cast<size_t>(q) * (store.snps.lastChromosome - 1) + c];
    const double p = store.snps.meanMajorFrequencyOfChr[static_cast<size_t>(c)];
    const double d = L / ((p + p) * (1 - p) * static_cast<double>(n));
    const double lambda = 1 / d;
    const double typeA = (lambda * t + 1) * std::exp(-lambda * t);
    double typeB = (d * h) / L;
    if (std::isnan(typeB)) typeB = std::fabs(typeB);  // shown as "nan"
    char a[64], b[512], e[128];
    std::snprintf(a, sizeof a, "(%d)\t", q + 1);
    std::snprintf(b, sizeof b, "%9.2f\t%s\t%11.2f\t%9.4f\t%14ld\t", t,
                  fileNameBody(store.settings.genotypeFiles[kPatients][q].c_str()), S, S / L, n);
    std::snprintf(e, sizeof e, "%13.4f\t%13.4f\n", typeA, typeB);
    return std::string(a) + b + e;
}

}  // namespace

// Every step's temporary files, as the sweep writes them from the runs found
// once, hold the lines that a plain detection at that step's cutoff gives.
TEST(CutoffSweep, StepFilesEqualAPlainDetectionAtEveryCutoff) {
    char pattern[] = "/tmp/pellun-plain-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    for (unsigned seed : {11u, 12u, 13u, 14u}) {
        Store store;
        randomStore(store, {600, 1, 0, 3, 300, 2, 20}, 5, seed);
        store.settings.largeGap = 300000;
        // Each seed on its own thread count: 1, 3, 5 and 7.
        store.settings.threads = static_cast<int>(2 * (seed - 11) + 1);
        store.workers.start(store.settings.threads);
        store.settings.outputDir = dir;
        store.err = stderr;
        const int n = store.settings.poolSize[kPatients];
        const int chromosomes = store.snps.analysedChromosomes();
        trevasc::Run run;
        run.tempFileStem = "step";
        run.selected[kPatients].assign(static_cast<size_t>(n), 1);
        SweepRuns runs(n, chromosomes);
        runs.find(store, run, kPatients, stepCutoff(1));
        for (int k = 1; k <= kSteps; ++k) {
            const double t = stepCutoff(k);
            run.cutoff = t;
            runs.writeStep(store, run, kPatients);
            for (int c = 0; c < chromosomes; ++c) {
                if (store.snps.chrEmpty(c)) continue;
                std::string expected;
                for (int q = 0; q < n; ++q) expected += plainLine(store, q, c, t);
                ASSERT_EQ(readFile(tempFileName(store.settings, run.tempFileStem, c)), expected)
                    << "seed " << seed << " step " << k << " chromosome index " << c;
            }
        }
    }
    std::filesystem::remove_all(dir);
}
