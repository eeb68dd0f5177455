// The screening against a plain, step-by-step re-computation on random
// subjects: whole list sorted with the ordering function, every call of the
// sorted list tested, chromosome starts taken from the `chr` field.
#include "analysis/screening.h"
#include "input/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace trevasc;

namespace {

// A store with the local expected heterozygosity the screening reads beside
// it (in a run the run sequence owns it), indexed like the SNP records.
struct ScreeningStore : Store {
    std::vector<double> localHeterozygosity;
    // Handed only to the screening under test. The reference never reads it and works out the call
    // density afresh for every call, so a wrong stored density would show up as a difference.
    ScreeningDensities densities;
};

// One heterozygous call: its index in the SNP records and a score for each side. Scores start at 0
// and stay 0 when a call is not scored, so its product can never pass the 0.99 limit.
struct RefCall {
    int32_t snp;
    double scoreLeft, scoreRight;
};

// Decodes one subject into a working copy, runs four passes of listing, scoring, sorting and
// removing on that copy, then writes it back and prints the same two messages as the screening.
// Nothing reaches the packed genotypes before the last pass is done.
void referenceScreen(ScreeningStore& st, int r, int s, FILE* msg) {
    const int L = st.snps.lastChromosome;
    // The start of the last chromosome is also the number of SNPs before it, so that chromosome is
    // neither screened nor counted in the planned removals.
    const long N = st.snps.chrStart[L - 1];
    const unsigned subject = static_cast<unsigned>(s);
    const int k = 4;
    std::vector<int> w(static_cast<size_t>(N));
    for (long i = 0; i < N; ++i) w[i] = genotypeAt(st.genotypes.of(r, i), subject);

    const double rate = st.settings.errorRate;
    const double pMaj = st.snps.meanMajorFrequency;
    const double pMin = st.snps.meanMinorFrequency;
    // With 300000 SNPs, a rate of 0.01 and frequencies 0.75 and 0.25 this gives 3000, then 1875,
    // then 468.75, which the cast cuts to 468. Because the fraction is dropped, a rounding
    // difference close to a whole number could move the budget by one. A negative rate gives a
    // budget of zero or less, and no call is removed.
    double planned = static_cast<double>(N) * rate;
    planned = planned * (1 + (-2 * pMaj) * pMin);
    planned = planned / 4;
    const int32_t plannedPerPass = static_cast<int32_t>(planned);

    const auto& snp = st.snps.records;
    for (int pass = 0; pass < 4; ++pass) {
        // The list is built anew in each pass. Calls removed earlier no longer have code 3, so the
        // calls left get more distant neighbours and may pass the limit only now.
        std::vector<RefCall> h;
        for (long i = 0; i < N; ++i)
            if (w[i] == 3) h.push_back(RefCall{static_cast<int32_t>(i), 0, 0});
        const long B = static_cast<long>(h.size());
        if (B == 0) continue;

        // First list position of each chromosome. With five chromosomes and three calls on
        // chromosome indexes 1, 1 and 3 the result is 0, 0, 2, 2, 3. A chromosome without calls
        // gets the same start as the next one, which makes its range below empty.
        std::vector<long> start(static_cast<size_t>(L), 0);
        int cur = 0;
        for (long t = 0; t < B; ++t) {
            const int c = snp[h[t].snp].chr - 1;
            while (c > cur) {
                ++cur;
                start[cur] = t;
            }
        }
        // Chromosomes after the last call start at the end of the list. The last entry is always
        // set here, since no listed call lies on the last chromosome, and it closes the range of
        // the one before.
        for (int c = cur + 1; c <= L - 1; ++c) start[c] = B;

        for (int c = 0; c <= L - 2; ++c) {
            const long a = start[c], b = start[c + 1] - 1;
            const long F = st.snps.chrStart[c], E = st.snps.chrStart[c + 1] - 1;
            for (long t = a; t <= b; ++t) {
                RefCall& x = h[t];
                const long j = x.snp;
                // At least nine calls are needed so that a + 2k and b - 2k stay inside the
                // chromosome's calls, and at least 101 SNPs so that the density window fits. A
                // chromosome of exactly 100 SNPs is skipped.
                if (b - a + 1 < 2 * k + 1 || E - F + 1 <= 100) continue;
                long lb, rb;
                // Near an end the bound is the chromosome's edge on one side and the ninth call
                // from that edge on the other. With calls 0 to 9, call 3 uses the chromosome start
                // and call 8, call 4 uses calls 0 and 8, and call 6 uses call 1 and the chromosome
                // end.
                if (t - k < a) {
                    lb = F;
                    rb = h[a + 2 * k].snp;
                } else if (t + k > b) {
                    lb = h[b - 2 * k].snp;
                    rb = E;
                } else {
                    lb = h[t - k].snp;
                    rb = h[t + k].snp;
                }
                const double dL = snp[j].genMap - snp[lb].genMap;
                const double dR = snp[rb].genMap - snp[j].genMap;
                long ws, we;
                // The window covers 101 SNPs and is shifted, not shortened, at the ends. On SNPs 0
                // to 119, SNP 35 gets 0 to 100, SNP 60 gets 10 to 110 and SNP 75 gets 19 to 119.
                if (j - 50 < F) {
                    ws = F;
                    we = F + 100;
                } else if (j + 50 > E) {
                    ws = E - 100;
                    we = E;
                } else {
                    ws = j - 50;
                    we = j + 50;
                }
                const double span = snp[we].genMap - snp[ws].genMap;
                // Without genetic length the density would be a division by zero. Both scores stay
                // 0 and the call is kept.
                if (span == 0) continue;
                // Expected heterozygous calls per unit of map length, divided by k. A
                // heterozygosity of 1 over a window of 12.5 cM gives 100 / 12.5 / 4 = 2.
                const double lambda = st.localHeterozygosity[static_cast<size_t>(j)] * 50 * 2 / span / k;
                // With x = lambda * distance the score is 1 - exp(-x)(1 + x), which is 0 at no
                // distance and nears 1 as the distance grows. If x is 7 on both sides the product
                // is about 0.985 and the call stays; at 8 it is about 0.994 and the call can go.
                x.scoreLeft = 1 - std::exp(-lambda * dL) * (1 + lambda * dL);
                x.scoreRight = 1 - std::exp(-lambda * dR) * (1 + lambda * dR);
            }
        }
        // Equal products in table order, as the screening keeps them.
        std::sort(h.begin(), h.end(), [](const RefCall& p, const RefCall& q) {
            const double pp = p.scoreLeft * p.scoreRight, pq = q.scoreLeft * q.scoreRight;
            // std::sort does not keep the order of equal elements, so the index has to decide
            // ties. Otherwise the calls taken from a tie that the budget cuts through would be
            // arbitrary.
            if (pp != pq) return pp > pq;
            return p.snp < q.snp;
        });
        int32_t removed = 0;
        for (long t = 0; t < B && removed < plannedPerPass; ++t)
            if (h[t].scoreLeft * h[t].scoreRight > 0.99) {
                // Any code other than 3 keeps the call out of the next pass's list. It also
                // differs from the stored 3, so the final loop counts it as changed.
                w[h[t].snp] = 4;
                ++removed;
            }
    }
    long changed = 0;
    for (long i = 0; i < N; ++i) {
        // The comparison has to come before the write, which would make the two equal.
        if (w[i] != genotypeAt(st.genotypes.of(r, i), subject)) ++changed;
        setGenotype(st.genotypes.of(r, i), subject, w[i]);
    }
    // The planned number covers all four passes and is printed even if it is zero or negative.
    // Subjects are numbered from 1.
    std::fprintf(msg, "Number of SNPs planned to be removed for subject %ld in %s: %ld\n", static_cast<long>(s) + 1,
                 st.settings.poolName[r].c_str(), 4L * plannedPerPass);
    std::fprintf(msg, "Number of SNPs actually removed: %ld\n", changed);
}

// A random genome: chromosome sizes around the 100-SNP limit and beyond,
// maps with flat stretches, dense and sparse heterozygous stretches.
ScreeningStore randomStore(std::mt19937& rng, int pool, int subjects) {
    ScreeningStore st;
    std::uniform_real_distribution<double> u(0, 1);
    const int L = 2 + static_cast<int>(rng() % 5);
    const int sizes[] = {0, 30, 100, 101, 102, 160, 400, 900};
    st.snps.lastChromosome = L;
    st.settings.poolSize[pool] = subjects;
    // Four subjects share a byte, and a multiple of four gets a spare one: three subjects take 1
    // byte per SNP, four take 2.
    st.genotypes.stride[pool] = subjects / 4 + 1;
    st.snps.chrStart.push_back(0);
    for (int c = 0; c < L; ++c) {
        const int n = sizes[rng() % 8];
        double map = 0.5 + u(rng);
        const bool flat = u(rng) < 0.15;  // a chromosome with a flat piece of map
        for (int i = 0; i < n; ++i) {
            SnpRecord rec;
            rec.chr = c + 1;
            rec.pos = 1000 * (i + 1);
            // The flat piece is up to 129 SNPs long, enough to hold a whole 101-SNP window and so
            // reach the case of zero span. Elsewhere about one step in twenty is zero too. The
            // logarithm takes 1 - u because u can be 0 but never 1.
            if (!(flat && i > n / 3 && i < n / 3 + 130) && u(rng) > 0.05) map += -0.05 * std::log(1 - u(rng));
            rec.genMap = map;
            rec.serial = static_cast<int32_t>(st.snps.records.size());
            st.localHeterozygosity.push_back(0.05 + 0.45 * u(rng));
            st.snps.records.push_back(rec);
        }
        st.snps.chrStart.push_back(static_cast<int32_t>(st.snps.records.size()));
    }
    st.snps.count = static_cast<long>(st.snps.records.size());
    st.genotypes.packed[pool].assign(st.snps.records.size() * st.genotypes.stride[pool], 0);
    for (int s = 0; s < subjects; ++s) {
        double pHet = 0.3;
        for (long i = 0; i < st.snps.count; ++i) {
            // The heterozygous rate changes about every 50 SNPs, half the time to a value below
            // 0.01. Those sparse stretches are where isolated calls arise.
            if (u(rng) < 0.02) pHet = u(rng) < 0.5 ? 0.3 * u(rng) : 0.01 * u(rng);
            const double x = u(rng);
            const int code = x < pHet ? 3 : x < 0.97 ? 1 + static_cast<int>(rng() % 2) : 0;
            setGenotype(st.genotypes.of(pool, i), static_cast<unsigned>(s), code);
        }
    }
    const double rates[] = {0.0005, 0.002, 0.01, 0.05, 0.3, -0.01};
    st.settings.errorRate = static_cast<double>(static_cast<float>(rates[rng() % 6]));
    st.snps.meanMajorFrequency = 0.6 + 0.3 * u(rng);
    st.snps.meanMinorFrequency = 1 - st.snps.meanMajorFrequency;
    return st;
}

// Runs one screening and returns what it printed. The stream must be closed before buf and len are
// read, as only a flush or close brings them up to date, and the buffer is then ours to free.
std::string capture(ScreeningStore& st, void (*f)(ScreeningStore&, int, int, FILE*), int pool, int s) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* m = open_memstream(&buf, &len);
    f(st, pool, s, m);
    std::fclose(m);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

// The screening only collects its removals, so they are applied here before the genotypes are
// compared. The message stream is put back to stderr because capture closes the temporary one.
void screenInto(ScreeningStore& st, int pool, int s, FILE* m) {
    st.err = m;
    RemovedCalls removed;
    screenSubject(st, st.densities, st.localHeterozygosity, pool, s, removed);
    applyRemovedCalls(st.genotypes, removed, pool);
    st.err = stderr;
}

// The whole pool on the store's threads (the subject is not used).
void screenPoolInto(ScreeningStore& st, int pool, int, FILE* m) {
    st.err = m;
    RemovedCalls removed;
    screenPool(st, st.densities, st.localHeterozygosity, pool, removed);
    applyRemovedCalls(st.genotypes, removed, pool);
    st.err = stderr;
}

}  // namespace

TEST(ScreeningReference, RandomSubjectsMatchTheStepByStepComputation) {
    std::mt19937 rng(20261220);
    long removedSomewhere = 0;
    for (int round = 0; round < 300; ++round) {
        const int pool = static_cast<int>(rng() % 2);
        const int subjects = 1 + static_cast<int>(rng() % 6);
        ScreeningStore a = randomStore(rng, pool, subjects);
        ScreeningStore b = a;
        for (int s = 0; s < subjects; ++s) {
            const std::string got = capture(a, screenInto, pool, s);
            const std::string want = capture(b, referenceScreen, pool, s);
            ASSERT_EQ(got, want) << "round " << round << " subject " << s;
            // Comparing the bytes of the whole pool also catches a change to another subject in
            // the same byte.
            ASSERT_EQ(a.genotypes.packed[pool], b.genotypes.packed[pool]) << "round " << round << " subject " << s;
            if (want.find("actually removed: 0\n") == std::string::npos) ++removedSomewhere;
        }
    }
    // Makes sure the comparison is not passed by subjects that lose no calls.
    EXPECT_GT(removedSomewhere, 50);
}

TEST(ScreeningReference, APoolScreenedOnSeveralThreadsMatchesTheSubjectsOneByOne) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int pool = static_cast<int>(rng() % 2);
        // Around the four subjects of a genotype byte and the size of a group of subjects.
        const int subjects = 1 + static_cast<int>(rng() % 37);
        const ScreeningStore start = randomStore(rng, pool, subjects);
        ScreeningStore one = start;
        std::string want;
        // The expected text is joined in subject order, so the threaded run must print in that
        // order whatever thread finishes first.
        for (int s = 0; s < subjects; ++s) want += capture(one, referenceScreen, pool, s);
        for (int threads : {1, 3, 7}) {
            // Screening changes the genotypes, so each thread count starts from an unscreened
            // copy.
            ScreeningStore many = start;
            many.settings.poolSize[pool] = subjects;
            many.settings.threads = threads;
            many.workers.start(threads);
            const std::string got = capture(many, screenPoolInto, pool, 0);
            ASSERT_EQ(got, want) << "round " << round << ", " << threads << " threads";
            ASSERT_EQ(many.genotypes.packed[pool], one.genotypes.packed[pool]) << "round " << round << ", " << threads
                                                                               << " threads";
        }
    }
}

namespace {

// A store with one patient subject given as one genotype string per
// chromosome (A = "AA", B = "BB", H = "AB", - = no call), the last one X.
// Map steps of 0.125 cM (exact in binary) unless `step` gives others; the
// same mean heterozygosity everywhere (2 expected calls per cM, over k);
// `planned` removals per pass.
ScreeningStore rowsStore(const std::vector<std::string>& chromosomes, int planned,
                double (*step)(int chromosome, int snp) = nullptr) {
    ScreeningStore st;
    const int L = static_cast<int>(chromosomes.size());
    st.snps.lastChromosome = L;
    st.settings.poolSize[kPatients] = 1;
    st.genotypes.stride[kPatients] = 1;
    st.snps.chrStart.push_back(0);
    for (int c = 0; c < L; ++c) {
        double map = 1;
        for (size_t i = 0; i < chromosomes[c].size(); ++i) {
            SnpRecord r;
            r.chr = c + 1;
            r.pos = static_cast<int32_t>(1000 * (i + 1));
            map += step ? step(c, static_cast<int>(i)) : 0.125;
            r.genMap = map;
            r.serial = static_cast<int32_t>(st.snps.records.size());
            st.localHeterozygosity.push_back(1);
            st.snps.records.push_back(r);
        }
        st.snps.chrStart.push_back(static_cast<int32_t>(st.snps.records.size()));
    }
    st.snps.count = static_cast<long>(st.snps.records.size());
    st.genotypes.packed[kPatients].assign(st.snps.records.size(), 0);
    long i = 0;
    for (const std::string& g : chromosomes)
        for (char ch : g) {
            const int code = ch == 'A' ? 1 : ch == 'B' ? 2 : ch == 'H' ? 3 : 0;
            setGenotype(st.genotypes.of(kPatients, i++), 0, code);
        }
    st.snps.meanMajorFrequency = 0.75;
    st.snps.meanMinorFrequency = 0.25;
    // N * rate * 0.625 / 4 lands halfway between planned and planned + 1.
    const long N = st.snps.chrStart[L - 1];
    // Solves the budget formula for the rate, 0.625 being 1 - 2 * 0.75 * 0.25. For 2 planned
    // removals on 1000 SNPs the rate is 0.016, which gives 2.5 and is cut to 2. The half keeps
    // rounding errors away from a whole number.
    st.settings.errorRate = N > 0 ? (planned + 0.5) * 4 / (static_cast<double>(N) * 0.625) : 0;
    return st;
}

// `n` SNPs heterozygous at every 4th, the first included.
std::string regular(int n) {
    std::string g(static_cast<size_t>(n), 'A');
    for (int i = 0; i < n; i += 4) g[static_cast<size_t>(i)] = 'H';
    return g;
}
std::string stretch(int n) { return std::string(static_cast<size_t>(n), 'A'); }
// A lone heterozygous call in the middle of a homozygous stretch of n SNPs.
std::string lone(int n) { return stretch(n / 2) + "H" + stretch(n - n / 2 - 1); }
std::string repeat(const std::string& g, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += g;
    return out;
}
std::string withNoCalls(std::string g, int from, int to) {
    for (int i = from; i < to; ++i) g[static_cast<size_t>(i)] = '-';
    return g;
}

double unevenStep(int, int i) { return i % 7 == 0 ? 0.5 : 0.03125 * (i % 5); }
// The map falls by 3 at SNP 150, so a 100-step window across it spans 9.375 cM instead of 12.5.
double backwardsStep(int, int i) { return i == 150 ? -3.0 : 0.125; }
// SNPs 39 to 200 share one map position. In the row using this, the lone call at 140 has a window
// of zero length and is skipped, while the one at 320 is scored normally.
double flatStep(int, int i) { return i < 40 || i > 200 ? 0.125 : 0; }

}  // namespace

TEST(ScreeningReference, DesignedRowsMatchTheStepByStepComputation) {
    const std::string x = regular(20);
    // Nine calls on a screened chromosome, two of them lone: after the first
    // removal the chromosome has too few calls to be screened.
    std::string nine = stretch(300);
    for (int i : {0, 4, 8, 12, 100, 200, 288, 292, 296}) nine[static_cast<size_t>(i)] = 'H';
    // `planned` is the budget of one pass, so up to four times as many calls can go in a row.
    struct Case {
        const char* name;
        std::vector<std::string> chromosomes;
        int planned;
        double (*step)(int, int);
    } cases[] = {
        {"lone calls in the middle", {regular(100) + lone(80) + regular(60) + lone(100) + regular(100), x}, 2, nullptr},
        {"lone calls among the first and last k",
         {stretch(100) + "H" + stretch(59) + regular(200) + stretch(59) + "H" + stretch(100), x}, 2, nullptr},
        {"calls on the first and last SNP", {lone(1) + stretch(80) + regular(200) + stretch(80) + "H", x}, 2, nullptr},
        {"equal products, fewer removals than candidates", {regular(40) + repeat(lone(100) + regular(40), 6), x}, 1,
         nullptr},
        {"equal products, budget cut inside the tie", {regular(40) + repeat(lone(100) + regular(40), 5), x}, 3, nullptr},
        {"the cap of each pass reached",
         {regular(40) + lone(60) + regular(40) + lone(140) + regular(40) + lone(80) + regular(40) + lone(120) +
              regular(40) + lone(70) + regular(40) + lone(110) + regular(40) + lone(90) + regular(40),
          x},
         2, nullptr},
        {"more removals planned than candidates", {regular(100) + lone(90) + regular(100) + lone(60) + regular(100), x},
         50, nullptr},
        {"runs of no-calls",
         {withNoCalls(regular(100) + lone(90) + regular(100) + lone(60) + regular(100), 100, 130),
          withNoCalls(regular(200), 0, 200), withNoCalls(regular(200), 40, 120), x},
         2, nullptr},
        {"a run of neighbouring removals", {regular(100) + repeat(lone(60), 6) + regular(100), x}, 4, nullptr},
        {"a run of neighbouring removals, one per pass", {regular(100) + repeat(lone(60), 6) + regular(100), x}, 1,
         nullptr},
        {"chromosome drops below 2k + 1 calls", {nine, x}, 1, nullptr},
        {"several chromosomes",
         {regular(60) + lone(90) + regular(60), regular(40) + lone(80), regular(20) + lone(60) + regular(19),
          lone(200) + regular(100) + lone(200), x},
         2, nullptr},
        {"uneven map", {regular(100) + lone(80) + regular(100) + lone(80) + regular(100) + lone(80) + regular(100), x},
         2, unevenStep},
        {"map going backwards", {regular(100) + lone(80) + regular(100) + lone(80) + regular(100), x}, 2,
         backwardsStep},
        {"flat map: no genetic length", {regular(100) + lone(80) + regular(100) + lone(80) + regular(100), x}, 2,
         flatStep},
        {"no call at all", {std::string(300, 'B'), x}, 2, nullptr},
    };
    for (const Case& c : cases) {
        ScreeningStore a = rowsStore(c.chromosomes, c.planned, c.step);
        ScreeningStore b = a;
        const std::string got = capture(a, screenInto, kPatients, 0);
        const std::string want = capture(b, referenceScreen, kPatients, 0);
        EXPECT_EQ(got, want) << c.name;
        EXPECT_EQ(a.genotypes.packed[kPatients], b.genotypes.packed[kPatients]) << c.name;
    }
}

// Random genomes with few heterozygous calls and high rates, so that most
// calls are candidates and many passes remove runs of neighbouring calls.
TEST(ScreeningReference, SparseCallsAndHighRatesMatchTheStepByStepComputation) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 150; ++round) {
        const int subjects = 1 + static_cast<int>(rng() % 9);
        ScreeningStore a = randomStore(rng, kControls, subjects);
        const double pHet = 0.002 + 0.05 * u(rng);
        for (int s = 0; s < subjects; ++s)
            for (long i = 0; i < a.snps.count; ++i) {
                const double v = u(rng);
                // Replaces all the genotypes drawn by randomStore, leaving at most about 5%
                // heterozygous calls.
                setGenotype(a.genotypes.of(kControls, i), static_cast<unsigned>(s), v < pHet ? 3 : v < 0.9 ? 1 : 0);
            }
        const double rates[] = {0.02, 0.1, 0.5, 2.0};
        a.settings.errorRate = rates[rng() % 4];
        // Copied once genotypes and rate are final, so both sides screen the same input; the
        // threads are set up on the screened store only.
        ScreeningStore b = a;
        std::string want;
        for (int s = 0; s < subjects; ++s) want += capture(b, referenceScreen, kControls, s);
        a.settings.threads = 1 + static_cast<int>(rng() % 4);
        a.workers.start(a.settings.threads);
        const std::string got = capture(a, screenPoolInto, kControls, 0);
        ASSERT_EQ(got, want) << "round " << round;
        ASSERT_EQ(a.genotypes.packed[kControls], b.genotypes.packed[kControls]) << "round " << round;
    }
}
