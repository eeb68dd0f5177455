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

std::string slurp(const std::string& path) {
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
    store.program = Program::pellun;
    store.lastChromosome = static_cast<int>(counts.size());
    store.noTgPool[enum_patients] = n;
    for (int q = 0; q < n; ++q) store.stFile[enum_patients].push_back("dir/p" + std::to_string(q + 1) + ".txt");
    store.chrPosition.clear();
    for (size_t c = 0; c < counts.size(); ++c) {
        store.chrPosition.push_back(static_cast<int32_t>(store.sumSNP.size()));
        int32_t pos = 1000;
        double g = 0.5 + uni(rng);
        for (int i = 0; i < counts[c]; ++i) {
            SnpRecord r;
            r.chr = static_cast<int32_t>(c + 1);
            r.pos = pos;
            r.genMap = counts[c] == 3 ? 2.0 : g;  // a chromosome of span 0
            r.freqA = static_cast<float>(0.1 + 0.8 * uni(rng));
            r.serial = static_cast<int32_t>(store.sumSNP.size());
            store.sumSNP.push_back(r);
            pos += uni(rng) < 0.03 ? 400000 : 1000 + static_cast<int32_t>(uni(rng) * 5000);
            if (uni(rng) > 0.1) g += 0.3 * uni(rng) * uni(rng);
        }
    }
    store.chrPosition.push_back(static_cast<int32_t>(store.sumSNP.size()));
    store.totalAnnotationDataCount = static_cast<long>(store.sumSNP.size());
    store.averageMajorAlleleFrequencyWOXForChrNo.assign(counts.size() + 1, 1.0);
    for (int c = 0; c + 1 < store.lastChromosome; ++c) {
        if (store.chrEmpty(c)) continue;
        double sum = 0;
        for (int32_t i = store.chrFirst(c); i < store.chrEnd(c); ++i) {
            const double f = store.sumSNP[static_cast<size_t>(i)].freqA;
            sum += f >= 1 - f ? f : 1 - f;
        }
        store.averageMajorAlleleFrequencyWOXForChrNo[static_cast<size_t>(c)] = sum / (store.chrEnd(c) - store.chrFirst(c));
    }
    store.gTypeStride[enum_patients] = n / 4 + 1;
    store.gType[enum_patients].assign(store.sumSNP.size() * static_cast<size_t>(store.gTypeStride[enum_patients]), 0);
    const int chromosomes = store.lastChromosome - 1;
    store.nEffectiveSNP[enum_patients].assign(static_cast<size_t>(n + 1) * static_cast<size_t>(chromosomes), 0);
    for (int q = 0; q < n; ++q) {
        double hetRate = 0.3;
        for (int32_t i = 0; i < static_cast<int32_t>(store.sumSNP.size()); ++i) {
            if (uni(rng) < 0.05) hetRate = uni(rng) < 0.5 ? 0.01 : 0.4;
            const int c = store.sumSNP[static_cast<size_t>(i)].chr - 1;
            int code = uni(rng) < hetRate ? 3 : (uni(rng) < 0.5 ? 1 : 2);
            if (uni(rng) < 0.05 || (q == n - 1 && c == 0)) code = 0;
            putGType(store.gTypeOf(enum_patients, i), static_cast<unsigned>(q), code);
            if (code != 0 && c < chromosomes)
                ++store.nEffectiveSNP[enum_patients][static_cast<size_t>(q) * chromosomes + static_cast<size_t>(c)];
        }
    }
}

}  // namespace

TEST(CutoffSweep, LinesOfRunsFoundOnceEqualTheDetectionAtEveryStep) {
    char pattern[] = "/tmp/pellun-sweep-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    for (unsigned seed : {1u, 2u, 3u}) {
        Store store;
        // Chromosomes: 400 SNPs, one SNP, none, 3 SNPs at one genetic
        // position, 250 SNPs, and X.
        randomStore(store, {400, 1, 0, 3, 250, 20}, 6, seed);
        store.outputFilePath = dir;
        store.err = stderr;
        const int n = store.noTgPool[enum_patients];
        const int chromosomes = store.analysedChromosomes();

        trevasc::Run fast;
        fast.tempFileStem = "fast";
        fast.tempFile.assign(static_cast<size_t>(chromosomes), nullptr);
        fast.targetSt[enum_patients].assign(static_cast<size_t>(n), 1);
        trevasc::Run fresh;
        fresh.tempFileStem = "fresh";
        fresh.tempFile.assign(static_cast<size_t>(chromosomes), nullptr);
        fresh.targetSt[enum_patients].assign(static_cast<size_t>(n), 1);

        SweepRuns runs(n, chromosomes);
        runs.find(store, fast, enum_patients, stepCutoff(1));
        size_t lines = 0;
        for (int k = 1; k <= kSteps; ++k) {
            const double t = stepCutoff(k);
            fast.threshold = t;
            openTempFiles(store, fast);
            runs.writeStep(store, fast, enum_patients);
            closeTempFiles(store, fast);

            fresh.threshold = t;
            openTempFiles(store, fresh);
            for (int c = 0; c < chromosomes; ++c) {
                if (store.chrEmpty(c)) continue;
                loadChromosome(store, fresh.work, enum_patients, n, c, false);
                for (int q = 0; q < n; ++q) obtainRHS(store, fresh, q, enum_patients, c, false);
                releaseChromosome(fresh.work);
            }
            closeTempFiles(store, fresh);

            for (int c = 0; c < chromosomes; ++c) {
                if (store.chrEmpty(c)) continue;
                const std::string a = slurp(tempFileName(store, fast, c));
                const std::string b = slurp(tempFileName(store, fresh, c));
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
    const int32_t first = store.chrFirst(c);
    const int32_t last = store.chrEnd(c) - 1;
    const SnpRecord* snp = store.sumSNP.data();
    const double L = snp[last].genMap - snp[first].genMap;
    if (last - first < 1 || L <= 0) return "";
    auto code = [&](int32_t i) { return getGType(store.gTypeOf(enum_patients, i), static_cast<unsigned>(q)); };
    auto gapAfter = [&](int32_t j) { return snp[j + 1].pos - snp[j].pos >= store.largeGap; };
    std::vector<char> startMark(static_cast<size_t>(last + 1), 0), endMark(static_cast<size_t>(last + 1), 0);
    int32_t s = first;
    for (int32_t j = first + 1; j <= last; ++j) {
        if (!(code(j) == 3 || j == last || gapAfter(j))) continue;
        if (snp[j].genMap - snp[s].genMap >= t) startMark[s] = endMark[j] = 1;
        if (j != last) s = gapAfter(j) ? j + 1 : j;
    }
    double h = 0;
    for (int32_t k = first; k <= last; ++k) {
        if (startMark[k] && k != first && snp[k].pos - snp[k - 1].pos < store.largeGap) h += 0.5;
        if (endMark[k] && k != last && snp[k + 1].pos - snp[k].pos < store.largeGap) h += 0.5;
    }
    double S = 0;
    for (int32_t k = first; k <= last; ++k) {
        if (!startMark[k]) continue;
        int32_t m = k + 1;
        while (m <= last && !endMark[m]) ++m;
        if (m <= last) S += snp[m].genMap - snp[k].genMap;
    }
    const long n = store.nEffectiveSNP[enum_patients][static_cast<size_t>(q) * (store.lastChromosome - 1) + c];
    const double p = store.averageMajorAlleleFrequencyWOXForChrNo[static_cast<size_t>(c)];
    const double d = L / ((p + p) * (1 - p) * static_cast<double>(n));
    const double lambda = 1 / d;
    const double typeA = (lambda * t + 1) * std::exp(-lambda * t);
    double typeB = (d * h) / L;
    if (std::isnan(typeB)) typeB = std::fabs(typeB);  // shown as "nan"
    char a[64], b[512], e[128];
    std::snprintf(a, sizeof a, "(%d)\t", q + 1);
    std::snprintf(b, sizeof b, "%9.2f\t%s\t%11.2f\t%9.4f\t%14ld\t", t,
                  fileNameBody(store.stFile[enum_patients][q].c_str()), S, S / L, n);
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
        store.largeGap = 300000;
        store.outputFilePath = dir;
        store.err = stderr;
        const int n = store.noTgPool[enum_patients];
        const int chromosomes = store.analysedChromosomes();
        trevasc::Run run;
        run.tempFileStem = "step";
        run.tempFile.assign(static_cast<size_t>(chromosomes), nullptr);
        run.targetSt[enum_patients].assign(static_cast<size_t>(n), 1);
        SweepRuns runs(n, chromosomes);
        runs.find(store, run, enum_patients, stepCutoff(1));
        for (int k = 1; k <= kSteps; ++k) {
            const double t = stepCutoff(k);
            run.threshold = t;
            openTempFiles(store, run);
            runs.writeStep(store, run, enum_patients);
            closeTempFiles(store, run);
            for (int c = 0; c < chromosomes; ++c) {
                if (store.chrEmpty(c)) continue;
                std::string expected;
                for (int q = 0; q < n; ++q) expected += plainLine(store, q, c, t);
                ASSERT_EQ(slurp(tempFileName(store, run, c)), expected)
                    << "seed " << seed << " step " << k << " chromosome index " << c;
            }
        }
    }
    std::filesystem::remove_all(dir);
}
