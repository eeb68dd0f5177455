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

// Checks the screening by running it and a plain recomputation on equal copies of a random store,
// then comparing the message text and the packed genotypes. A random store is built first and
// copied, and each side changes its own copy in place, so subjects must go through both in the
// same order. Both sides write their messages to a memory stream, which makes the texts comparable
// character by character. One test goes subject by subject; the other compares whole pools,
// screened with different thread counts, against the recomputation's joined texts.
struct RefCall {
    int32_t snp;
    double scoreLeft, scoreRight;
};

void referenceScreen(Store& st, int r, int s, FILE* msg) {
    const int L = st.snps.lastChromosome;
    // The start of the last chromosome slot, so that slot's SNPs are neither screened nor counted
    // in the planned number.
    const long N = st.snps.chrStart[L - 1];
    const unsigned subject = static_cast<unsigned>(s);
    const int k = 4;
    std::vector<int> w(static_cast<size_t>(N));
    for (long i = 0; i < N; ++i) w[i] = genotypeAt(st.genotypes.of(r, i), subject);

    const double rate = st.settings.errorRate;
    const double pMaj = st.snps.meanMajorFrequency;
    const double pMin = st.snps.meanMinorFrequency;
    double planned = static_cast<double>(N) * rate;
    planned = planned * (1 + (-2 * pMaj) * pMin);
    planned = planned / 4;
    // The cast cuts toward zero: 1000 SNPs, rate 0.05 and frequencies 0.75 and 0.25 give 50 *
    // 0.625 / 4 = 7.8125, so 7 per pass. A negative rate gives zero or less, and the removal loop
    // then never starts.
    const int32_t plannedPerPass = static_cast<int32_t>(planned);

    const auto& snp = st.snps.records;
    // Each pass lists the remaining heterozygous calls afresh, so a removal in one pass widens the
    // distances between its neighbours in the next.
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<RefCall> h;
        for (long i = 0; i < N; ++i)
            if (w[i] == 3) h.push_back(RefCall{static_cast<int32_t>(i), 0, 0});
        const long B = static_cast<long>(h.size());
        if (B == 0) continue;

        std::vector<long> start(static_cast<size_t>(L), 0);
        int cur = 0;
        for (long t = 0; t < B; ++t) {
            const int c = snp[h[t].snp].chr - 1;
            // A chromosome without calls gets the start of the next one that has some, which makes
            // its range empty. With L = 4 and calls on chromosomes 1, 1 and 3, start becomes 0, 2,
            // 2, 3, and the second chromosome runs from 2 to 1.
            while (c > cur) {
                ++cur;
                start[cur] = t;
            }
        }
        for (int c = cur + 1; c <= L - 1; ++c) start[c] = B;

        for (int c = 0; c <= L - 2; ++c) {
            const long a = start[c], b = start[c + 1] - 1;
            const long F = st.snps.chrStart[c], E = st.snps.chrStart[c + 1] - 1;
            for (long t = a; t <= b; ++t) {
                RefCall& x = h[t];
                const long j = x.snp;
                // Nine calls keep the shifted neighbours below inside the chromosome, and more
                // than 100 SNPs make room for the 101-SNP window. Otherwise both scores stay 0 and
                // the call cannot pass the 0.99 limit.
                if (b - a + 1 < 2 * k + 1 || E - F + 1 <= 100) continue;
                long lb, rb;
                // With fewer than k calls on one side, the bound there is the chromosome's end and
                // the other moves so that nine calls are still covered: for a = 10 and t = 12 the
                // right bound is call 18.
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
                // The window is shifted at a chromosome end, not shortened, so it spans 101 SNPs
                // everywhere and the factor 50 * 2 in lambda holds.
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
                // A window on a flat piece of map would divide by zero; the call keeps its zero
                // scores.
                if (span == 0) continue;
                // Heterozygosity 0.3 over a span of 5 gives 30 / 5 / 4 = 1.5. A distance of 4 then
                // scores 1 - 7e^-6, about 0.983, and a distance of 6 about 0.999.
                const double lambda = snp[j].localHeterozygosity * 50 * 2 / span / k;
                x.scoreLeft = 1 - std::exp(-lambda * dL) * (1 + lambda * dL);
                x.scoreRight = 1 - std::exp(-lambda * dR) * (1 + lambda * dR);
            }
        }
        // Equal products in table order, as the screening keeps them.
        std::sort(h.begin(), h.end(), [](const RefCall& p, const RefCall& q) {
            const double pp = p.scoreLeft * p.scoreRight, pq = q.scoreLeft * q.scoreRight;
            // The limit per pass can fall among equal products, so the tie order decides which
            // calls are removed; std::sort alone would leave it open.
            if (pp != pq) return pp > pq;
            return p.snp < q.snp;
        });
        int32_t removed = 0;
        for (long t = 0; t < B && removed < plannedPerPass; ++t)
            if (h[t].scoreLeft * h[t].scoreRight > 0.99) {
                // Any value other than 3 keeps the call out of later passes; 4 also differs from
                // the stored 3, so it counts as changed.
                w[h[t].snp] = 4;
                ++removed;
            }
    }
    long changed = 0;
    for (long i = 0; i < N; ++i) {
        // The store still holds the genotypes from before the screening here, so the comparison
        // must come before the write.
        if (w[i] != genotypeAt(st.genotypes.of(r, i), subject)) ++changed;
        setGenotype(st.genotypes.of(r, i), subject, w[i]);
    }
    std::fprintf(msg, "Number of SNPs planned to be removed for subject %ld in %s: %ld\n", static_cast<long>(s) + 1,
                 st.settings.poolName[r].c_str(), 4L * plannedPerPass);
    std::fprintf(msg, "Number of SNPs actually removed: %ld\n", changed);
}

// A random genome: chromosome sizes around the 100-SNP limit and beyond,
// maps with flat stretches, dense and sparse heterozygous stretches.
Store randomStore(std::mt19937& rng, int pool, int subjects) {
    Store st;
    std::uniform_real_distribution<double> u(0, 1);
    const int L = 2 + static_cast<int>(rng() % 5);
    // 100 is the largest size that is skipped and 101 the smallest that is scored; 0 gives an
    // empty chromosome.
    const int sizes[] = {0, 30, 100, 101, 102, 160, 400, 900};
    st.snps.lastChromosome = L;
    st.settings.poolSize[pool] = subjects;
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
            // The flat piece gives up to 130 SNPs one map value, enough to fill a whole window and
            // reach the zero span. Taking the logarithm of 1 - u avoids log(0), since u can be 0
            // but not 1.
            if (!(flat && i > n / 3 && i < n / 3 + 130) && u(rng) > 0.05) map += -0.05 * std::log(1 - u(rng));
            rec.genMap = map;
            rec.serial = static_cast<int32_t>(st.snps.records.size());
            rec.localHeterozygosity = 0.05 + 0.45 * u(rng);
            st.snps.records.push_back(rec);
        }
        st.snps.chrStart.push_back(static_cast<int32_t>(st.snps.records.size()));
    }
    st.snps.count = static_cast<long>(st.snps.records.size());
    st.genotypes.packed[pool].assign(st.snps.records.size() * st.genotypes.stride[pool], 0);
    for (int s = 0; s < subjects; ++s) {
        double pHet = 0.3;
        for (long i = 0; i < st.snps.count; ++i) {
            // The heterozygous rate changes about every 50 SNPs, to at most 0.3 or at most 0.01.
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

std::string capture(Store& st, void (*f)(Store&, int, int, FILE*), int pool, int s) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* m = open_memstream(&buf, &len);
    f(st, pool, s, m);
    // Closing the stream brings buf and len up to date, so it must precede the copy; the buffer is
    // then the caller's to free.
    std::fclose(m);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

void screenInto(Store& st, int pool, int s, FILE* m) {
    st.err = m;
    screenSubject(st, pool, s);
    // The caller closes m next, so the store must not keep pointing to it.
    st.err = stderr;
}

}  // namespace

TEST(ScreeningReference, RandomSubjectsMatchTheStepByStepComputation) {
    std::mt19937 rng(20261220);
    long removedSomewhere = 0;
    for (int round = 0; round < 300; ++round) {
        const int pool = static_cast<int>(rng() % 2);
        const int subjects = 1 + static_cast<int>(rng() % 6);
        Store a = randomStore(rng, pool, subjects);
        Store b = a;
        for (int s = 0; s < subjects; ++s) {
            const std::string got = capture(a, screenInto, pool, s);
            const std::string want = capture(b, referenceScreen, pool, s);
            ASSERT_EQ(got, want) << "round " << round << " subject " << s;
            // Compares the bytes of the whole pool, so a change to another subject's genotypes
            // fails too.
            ASSERT_EQ(a.genotypes.packed[pool], b.genotypes.packed[pool]) << "round " << round << " subject " << s;
            if (want.find("actually removed: 0\n") == std::string::npos) ++removedSomewhere;
        }
    }
    // Guards against a run in which hardly any subject loses a call and the comparisons prove
    // little.
    EXPECT_GT(removedSomewhere, 50);
}

TEST(ScreeningReference, APoolScreenedOnSeveralThreadsMatchesTheSubjectsOneByOne) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int pool = static_cast<int>(rng() % 2);
        // Around the four subjects of a genotype byte and the size of a group of subjects.
        const int subjects = 1 + static_cast<int>(rng() % 37);
        const Store start = randomStore(rng, pool, subjects);
        Store one = start;
        std::string want;
        // Joined in subject order, so the pool's messages must come out in that order for every
        // thread count.
        for (int s = 0; s < subjects; ++s) want += capture(one, referenceScreen, pool, s);
        for (int threads : {1, 3, 7}) {
            Store many = start;
            many.settings.poolSize[pool] = subjects;
            many.settings.threads = threads;
            const std::string got = capture(
                many, [](Store& st, int p, int, FILE* m) {
                    st.err = m;
                    screenPool(st, p);
                    st.err = stderr;
                },
                pool, 0);
            ASSERT_EQ(got, want) << "round " << round << ", " << threads << " threads";
            ASSERT_EQ(many.genotypes.packed[pool], one.genotypes.packed[pool]) << "round " << round << ", " << threads
                                                                               << " threads";
        }
    }
}
