#include "analysis/screening.h"
#include "input/store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace trevasc;

namespace {

// Genotype letters: A = "AA", B = "BB", H = "AB", - = no call.
int codeOf(char ch) {
    switch (ch) {
        case 'A': return 1;
        case 'B': return 2;
        case 'H': return 3;
        default: return 0;
    }
}
char letterOf(int code) { return "-ABH"[code]; }

// A store with one patient pool; every chromosome is given as the genotype
// string of subject 0, the last one being X.  Map positions advance by
// 0.125 cM per SNP (exact in binary), `localHeterozygosity` is the same everywhere.
// Subject 1 is heterozygous at every SNP and must never change.
struct Fixture {
    Store store;
    std::vector<double> localHeterozygosity;  // per SNP, as the run sequence keeps it
    ScreeningDensities densities;             // built by the first subject's screening, as in a run
    std::string err;

    Fixture(const std::vector<std::string>& chromosomes, double rate, double localH = 0.5) {
        const int nChr = static_cast<int>(chromosomes.size());
        store.snps.lastChromosome = nChr;
        store.settings.poolSize[kPatients] = 2;
        store.genotypes.stride[kPatients] = 2 / 4 + 1;
        store.settings.errorRate = rate;
        store.snps.meanMajorFrequency = 0.75;
        store.snps.meanMinorFrequency = 0.25;
        store.snps.chrStart.push_back(0);
        for (int c = 0; c < nChr; ++c) {
            const std::string& g = chromosomes[c];
            for (size_t i = 0; i < g.size(); ++i) {
                SnpRecord r;
                r.chr = c + 1;
                r.pos = static_cast<int32_t>(1000 * (i + 1));
                r.genMap = 0.125 * static_cast<double>(i + 1);
                r.serial = static_cast<int32_t>(store.snps.records.size());
                r.rsId = "rs" + std::to_string(r.serial + 1);
                localHeterozygosity.push_back(c < nChr - 1 ? localH : 0);
                store.snps.records.push_back(r);
            }
            store.snps.chrStart.push_back(static_cast<int32_t>(store.snps.records.size()));
        }
        store.snps.count = static_cast<long>(store.snps.records.size());
        store.genotypes.packed[kPatients].assign(store.snps.records.size() * store.genotypes.stride[kPatients], 0);
        long i = 0;
        for (const auto& g : chromosomes)
            for (char ch : g) {
                setGenotype(store.genotypes.of(kPatients, i), 0, codeOf(ch));
                setGenotype(store.genotypes.of(kPatients, i), 1, 3);
                ++i;
            }
    }

    void screen(int s = 0) {
        char* buf = nullptr;
        size_t len = 0;
        FILE* f = open_memstream(&buf, &len);
        store.err = f;
        // The calls taken out, stored as no-calls, so that calls() shows what later steps read.
        RemovedCalls removed;
        screenSubject(store, densities, localHeterozygosity, kPatients, s, removed);
        applyRemovedCalls(store.genotypes, removed, kPatients);
        std::fclose(f);
        err.assign(buf, len);
        std::free(buf);
        store.err = stderr;
    }

    std::string calls(int s) const {
        std::string g;
        for (long i = 0; i < store.snps.count; ++i)
            g.push_back(letterOf(genotypeAt(store.genotypes.of(kPatients, i), static_cast<unsigned>(s))));
        return g;
    }
};

// n SNPs with a heterozygous call at every 4th SNP, starting with the first.
std::string regular(int n) {
    std::string g(static_cast<size_t>(n), 'A');
    for (int i = 0; i < n; i += 4) g[i] = 'H';
    return g;
}
// n homozygous SNPs with one heterozygous call in the middle.
std::string isolated(int n) {
    std::string g(static_cast<size_t>(n), 'B');
    g[n / 2] = 'H';
    return g;
}
// Of length n: hets at the first `left` multiples of 4, one at n / 2, and at
// the last `right` SNPs n - 1, n - 5, ...
std::string flanked(int n, int left, int right) {
    std::string g(static_cast<size_t>(n), 'A');
    for (int i = 0; i < left; ++i) g[4 * i] = 'H';
    for (int i = 0; i < right; ++i) g[n - 1 - 4 * i] = 'H';
    g[n / 2] = 'H';
    return g;
}

// Indexes whose call changed between two genotype strings.
std::vector<long> changedAt(const std::string& before, const std::string& after) {
    std::vector<long> out;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) out.push_back(static_cast<long>(i));
    return out;
}

}  // namespace

TEST(Screening, PlannedPerPass) {
    struct Case {
        long n;
        double rate;
        double pMaj, pMin;
        int32_t expected;
    } cases[] = {
        {300000, static_cast<double>(0.01f), 0.75, 0.25, 468},  // 468.74998..., dropped fraction
        {300000, 0.01, 0.75, 0.25, 468},
        {300, static_cast<double>(0.05f), 0.75, 0.25, 2},
        {740, static_cast<double>(0.01f), 0.75, 0.25, 1},
        {101, static_cast<double>(0.05f), 0.75, 0.25, 0},
        {1000, 0, 0.75, 0.25, 0},
        {1000, -0.1, 0.75, 0.25, -15},  // truncated toward zero
        {0, 0.5, 0.75, 0.25, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plannedRemovalsPerPass(c.n, c.rate, c.pMaj, c.pMin), c.expected)
            << c.n << " " << c.rate;
}

TEST(Screening, ScoreOrderingPutsTheLargerProductFirst) {
    const HeterozygousCall high{1, 0.9, 0.9}, low{2, 0.5, 0.9}, sameAsHigh{3, 0.81, 1.0};
    EXPECT_EQ(compareCallScores(high, low), -1);
    EXPECT_EQ(compareCallScores(low, high), 1);
    EXPECT_EQ(compareCallScores(high, high), 0);
    EXPECT_EQ(compareCallScores(HeterozygousCall{1, 0.5, 0.5}, HeterozygousCall{2, 0.25, 1.0}), 0);
    EXPECT_EQ(compareCallScores(low, sameAsHigh), 1);
}

TEST(Screening, IsolatedCallInsideALongHomozygousStretchIsRemoved) {
    // 100 regular SNPs, 150 homozygous ones with a lone het at 175, 50 regular.
    std::string chr1 = regular(100) + std::string(150, 'A') + regular(50);
    chr1[175] = 'H';
    Fixture f({chr1, regular(20)}, static_cast<double>(0.05f));
    const std::string before0 = f.calls(0), before1 = f.calls(1);
    f.screen();
    EXPECT_EQ(changedAt(before0, f.calls(0)), std::vector<long>{175});
    EXPECT_EQ(f.calls(0)[175], '-');
    EXPECT_EQ(f.calls(1), before1);
    EXPECT_EQ(f.err,
              "Number of SNPs planned to be removed for subject 1 in PatientPool: 8\n"
              "Number of SNPs actually removed: 1\n");
}

TEST(Screening, WhichChromosomesAndCallsAreScreened) {
    // flanked(n, 5, 5): five hets at each end and a lone one in the middle.
    // On 101 SNPs with the density doubled (localHeterozygosity 1) the lone call scores
    // about 0.9998 on both sides; every other call scores lower.
    struct Case {
        const char* name;
        std::vector<std::string> chromosomes;  // the last one is X
        std::vector<long> removed;
    } cases[] = {
        {"101 SNPs: screened", {flanked(101, 5, 5), regular(8)}, {50}},
        {"100 SNPs: too short", {flanked(100, 5, 5), regular(8)}, {}},
        {"9 hets: screened", {flanked(101, 4, 4), regular(8)}, {50}},
        {"8 hets: too few", {flanked(101, 3, 4), regular(8)}, {}},
        {"X is never screened", {std::string(101, 'A'), flanked(101, 5, 5)}, {}},
        {"first chromosome without hets", {std::string(120, 'A'), flanked(101, 5, 5), regular(8)},
         {120 + 50}},
        {"last analysed chromosome without hets",
         {flanked(101, 5, 5), std::string(120, 'A'), regular(8)}, {50}},
        {"chromosomes screened apart",
         {flanked(101, 5, 5), regular(40), flanked(101, 5, 5), regular(8)}, {50, 141 + 50}},
    };
    for (const auto& c : cases) {
        Fixture f(c.chromosomes, 0.2, 1.0);
        const std::string before0 = f.calls(0), before1 = f.calls(1);
        f.screen();
        EXPECT_EQ(changedAt(before0, f.calls(0)), c.removed) << c.name;
        EXPECT_EQ(f.calls(1), before1) << c.name;
        EXPECT_NE(f.err.find("Number of SNPs actually removed: " + std::to_string(c.removed.size()) + "\n"),
                  std::string::npos)
            << c.name << "\n" << f.err;
    }
}

TEST(Screening, LargestProductsGoFirstWhenThePassBudgetIsShort) {
    // Five lone hets in homozygous stretches of different lengths, regular
    // stretches between them; one call per pass, so four go and the least
    // isolated one (stretch of 100) stays.
    const int lengths[] = {120, 100, 140, 110, 130};
    std::string chr1 = regular(40);
    std::vector<long> lone;
    for (int g : lengths) {
        lone.push_back(static_cast<long>(chr1.size()) + g / 2);
        chr1 += isolated(g) + regular(40);
    }
    Fixture f({chr1, regular(8)}, static_cast<double>(0.01f));
    const std::string before = f.calls(0);
    f.screen();
    EXPECT_EQ(changedAt(before, f.calls(0)), (std::vector<long>{lone[0], lone[2], lone[3], lone[4]}));
    EXPECT_EQ(f.err,
              "Number of SNPs planned to be removed for subject 1 in PatientPool: 4\n"
              "Number of SNPs actually removed: 4\n");
}

TEST(Screening, EqualProductsAreTakenInTableOrder) {
    std::string chr1 = regular(40);
    std::vector<long> lone;
    for (int i = 0; i < 5; ++i) {
        lone.push_back(static_cast<long>(chr1.size()) + 50);
        chr1 += isolated(100) + regular(40);
    }
    Fixture f({chr1, regular(8)}, static_cast<double>(0.01f));
    const std::string before = f.calls(0);
    f.screen();
    EXPECT_EQ(changedAt(before, f.calls(0)), (std::vector<long>{lone[0], lone[1], lone[2], lone[3]}));
}

TEST(Screening, MessagesWhenNothingCanGo) {
    struct Case {
        const char* name;
        double rate;
        std::string chr1;
        const char* err;
    } cases[] = {
        {"no heterozygous call", 0.05, std::string(300, 'A'),
         "Number of SNPs planned to be removed for subject 2 in PatientPool: 8\n"
         "Number of SNPs actually removed: 0\n"},
        {"negative rate", -0.05, flanked(300, 5, 5),
         "Number of SNPs planned to be removed for subject 2 in PatientPool: -8\n"
         "Number of SNPs actually removed: 0\n"},
    };
    for (const auto& c : cases) {
        Fixture f({c.chr1, regular(8)}, c.rate);
        // Screen subject 1 (numbered 2), here given subject 0's pattern.
        for (long i = 0; i < f.store.snps.count; ++i)
            setGenotype(f.store.genotypes.of(kPatients, i), 1, genotypeAt(f.store.genotypes.of(kPatients, i), 0));
        const std::string before = f.calls(1);
        f.screen(1);
        EXPECT_EQ(f.calls(1), before) << c.name;
        EXPECT_EQ(f.err, c.err) << c.name;
    }
}

TEST(Screening, NeighbourBoundsAndDensityWindow) {
    // One chromosome of 120 SNPs with an uneven map and an uneven mean
    // heterozygosity, ten heterozygous calls, and a short X.
    Fixture f({std::string(120, 'A'), regular(8)}, 0.05);
    for (long i = 0; i < 120; ++i) {
        f.store.snps.records[i].genMap = 0.1 * i + 0.001 * i * i + 1;
        f.localHeterozygosity[static_cast<size_t>(i)] = 0.3 + 0.001 * i;
    }
    const int32_t het[] = {3, 10, 20, 35, 50, 60, 75, 90, 100, 115};
    std::vector<HeterozygousCall> list;
    for (int32_t j : het) list.push_back(HeterozygousCall{j, 0, 0});
    std::vector<int32_t> chrStart;
    scoreCalls(f.store, f.localHeterozygosity, list, chrStart);
    EXPECT_EQ(chrStart, (std::vector<int32_t>{0, 10}));

    // Call t: left and right bounds and the density window, as table indexes.
    struct Case {
        int t;
        long left, right, ws, we;
    } cases[] = {
        {0, 0, 100, 0, 100},     // one of the first four calls: chromosome start, call 8
        {3, 0, 100, 0, 100},
        {4, 3, 100, 0, 100},     // calls t - 4 and t + 4; window centred, touching the start
        {5, 10, 115, 10, 110},   // window centred
        {6, 10, 119, 19, 119},   // one of the last four: call b - 8, chromosome end; window shifted to the end
        {9, 10, 119, 19, 119},
    };
    const auto& snp = f.store.snps.records;
    for (const auto& c : cases) {
        const long j = list[c.t].snp;
        const double lambda =
            f.localHeterozygosity[static_cast<size_t>(j)] * 50 * 2 / (snp[c.we].genMap - snp[c.ws].genMap) / 4;
        const double dL = snp[j].genMap - snp[c.left].genMap;
        const double dR = snp[c.right].genMap - snp[j].genMap;
        EXPECT_EQ(list[c.t].scoreLeft, 1 - std::exp(-lambda * dL) * (1 + lambda * dL)) << c.t;
        EXPECT_EQ(list[c.t].scoreRight, 1 - std::exp(-lambda * dR) * (1 + lambda * dR)) << c.t;
    }

    // No genetic length in the window: both scores stay 0.
    for (long i = 0; i < 120; ++i) f.store.snps.records[i].genMap = 5;
    for (auto& h : list) h = HeterozygousCall{h.snp, 0, 0};
    scoreCalls(f.store, f.localHeterozygosity, list, chrStart);
    for (const auto& h : list) EXPECT_EQ(h.scoreLeft * 2 + h.scoreRight, 0) << h.snp;
}

TEST(Screening, ChromosomeStartsOfTheCallList) {
    // Calls on chromosome indexes 1 and 3 of five slots (the last is X).
    Fixture f({regular(8), regular(8), regular(8), regular(8), regular(8)}, 0.05);
    std::vector<HeterozygousCall> list = {{9, 0, 0}, {12, 0, 0}, {25, 0, 0}};
    std::vector<int32_t> chrStart;
    scoreCalls(f.store, f.localHeterozygosity, list, chrStart);
    EXPECT_EQ(chrStart, (std::vector<int32_t>{0, 0, 2, 2, 3}));
}
