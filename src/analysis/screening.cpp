// Genotyping-error screening of one subject.
//
// Every heterozygous call of the subject is scored by the genetic distance to
// its k-th heterozygous neighbour on each side, against the density of
// heterozygous calls expected at that place (the local mean heterozygosity
// over 100 SNP steps of map length).  A call far from its neighbours on both
// sides scores near 1 on both; the highest-scoring calls are turned into
// no-calls, a fixed number per pass, over four passes.  Calls removed in one
// pass no longer count as neighbours in the next.
#include "analysis/screening.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "analysis/genotypeSummary.h"
#include "common/parallel.h"

namespace trevasc {

namespace {

constexpr int kNeighbours = 4;         // heterozygous neighbours on each side
constexpr int kPasses = 4;
constexpr double kCandidate = 0.99;    // product of both scores above this: removable
constexpr int kWindowHalf = 50;        // density window: 101 SNPs
constexpr long kMinChromosomeSnps = 101;
constexpr uint8_t kRemoved = 4;

inline double product(const HeterozygousCall& h) { return h.scoreLeft * h.scoreRight; }

// Below this value of lambda * gap a score is at most 1 - 7 e^-6 = 0.9827, so
// a call with both gaps non-negative and one of them this short can never
// reach a product above 0.99.
constexpr double kShortGap = 6.0;

// Expected heterozygous calls per cM at SNP j of the chromosome F..E, divided
// by k, over a density window of 101 SNPs that is shifted, not cut, at the
// chromosome ends; not a number when the window has no genetic length.
double densityLambda(const Store& store, long j, long F, long E) {
    const auto& snp = store.snps.records;
    long ws, we;
    if (j - kWindowHalf < F) {
        ws = F;
        we = F + 2 * kWindowHalf;
    } else if (j + kWindowHalf > E) {
        ws = E - 2 * kWindowHalf;
        we = E;
    } else {
        ws = j - kWindowHalf;
        we = j + kWindowHalf;
    }
    const double span = snp[we].genMap - snp[ws].genMap;
    if (!(span > 0)) return std::numeric_limits<double>::quiet_NaN();
    return snp[j].localHeterozygosity * 50 * 2 / span / kNeighbours;
}

// Map positions and densities of the analysed SNPs, the same for every
// subject: built at the first subject of each pool and kept for the others.
void buildScreeningTables(Store& store, long N, bool firstOfPool) {
    if (!firstOfPool && static_cast<long>(store.screening.lambda.size()) == N) return;
    store.screening.genMap.assign(static_cast<size_t>(N), 0);
    store.screening.lambda.assign(static_cast<size_t>(N), std::numeric_limits<double>::quiet_NaN());
    for (long i = 0; i < N; ++i) store.screening.genMap[i] = store.snps.records[i].genMap;
    for (int c = 0; c <= store.snps.lastChromosome - 2; ++c) {
        const long F = store.snps.chrStart[c];
        const long E = static_cast<long>(store.snps.chrStart[c + 1]) - 1;
        if (E - F + 1 < kMinChromosomeSnps) continue;
        for (long j = F; j <= E; ++j) store.screening.lambda[j] = densityLambda(store, j, F, E);
    }
}

// Scores the calls list[a..b] of one chromosome whose SNPs are F..E.  With
// `candidatesOnly`, calls that cannot become candidates keep both scores at 0
// (their exact scores are never looked at), and the densities come from the
// tables built for the run.
void scoreChromosome(const Store& store, std::vector<HeterozygousCall>& list, long a, long b, long F, long E,
                     bool candidatesOnly) {
    const auto& snp = store.snps.records;
    const double* map = store.screening.genMap.data();
    for (long t = a; t <= b; ++t) {
        const long j = list[t].snp;
        long left, right;
        if (t - kNeighbours < a) {
            left = F;
            right = list[a + 2 * kNeighbours].snp;
        } else if (t + kNeighbours > b) {
            left = list[b - 2 * kNeighbours].snp;
            right = E;
        } else {
            left = list[t - kNeighbours].snp;
            right = list[t + kNeighbours].snp;
        }
        const double dL = candidatesOnly ? map[j] - map[left] : snp[j].genMap - snp[left].genMap;
        const double dR = candidatesOnly ? map[right] - map[j] : snp[right].genMap - snp[j].genMap;
        const double lambda = candidatesOnly ? store.screening.lambda[j] : densityLambda(store, j, F, E);
        if (lambda != lambda) continue;  // no genetic length: both scores stay 0
        const double xL = lambda * dL;
        const double xR = lambda * dR;
        if (candidatesOnly && xL >= 0 && xR >= 0 && (xL <= kShortGap || xR <= kShortGap)) continue;
        list[t].scoreLeft = 1 - std::exp(-lambda * dL) * (1 + xL);
        list[t].scoreRight = 1 - std::exp(-lambda * dR) * (1 + xR);
    }
}

// Fills hSNPChrStart and scores the calls of every chromosome that is screened.
void scoreAll(const Store& store, std::vector<HeterozygousCall>& hSNP, std::vector<int32_t>& hSNPChrStart,
              bool candidatesOnly) {
    const int L = store.snps.lastChromosome;
    const long B = static_cast<long>(hSNP.size());
    hSNPChrStart.assign(static_cast<size_t>(L > 0 ? L : 1), 0);
    if (B == 0) return;
    // First call of every chromosome index; chromosomes without a call
    // start where the next one does, the last entry is the list length.
    int cur = 0;
    hSNPChrStart[0] = 0;
    for (long t = 0; t < B; ++t) {
        while (cur < L - 1 && hSNP[t].snp >= store.snps.chrStart[cur + 1]) {
            ++cur;
            hSNPChrStart[cur] = static_cast<int32_t>(t);
        }
    }
    for (int c = cur + 1; c <= L - 1; ++c) hSNPChrStart[c] = static_cast<int32_t>(B);

    for (int c = 0; c <= L - 2; ++c) {
        const long a = hSNPChrStart[c];
        const long b = static_cast<long>(hSNPChrStart[c + 1]) - 1;
        const long F = store.snps.chrStart[c];
        const long E = static_cast<long>(store.snps.chrStart[c + 1]) - 1;
        if (b - a + 1 < 2 * kNeighbours + 1 || E - F + 1 < kMinChromosomeSnps) continue;
        scoreChromosome(store, hSNP, a, b, F, E, candidatesOnly);
    }
}

}  // namespace

int compareCallScores(const HeterozygousCall& a, const HeterozygousCall& b) {
    const double pa = product(a);
    const double pb = product(b);
    if (pa > pb) return -1;
    if (pa < pb) return 1;
    return 0;
}

int32_t plannedRemovalsPerPass(long analysedSnps, double rate, double pMaj, double pMin) {
    double v = static_cast<double>(analysedSnps) * rate;
    v = v * (1 + (-2 * pMaj) * pMin);
    v = v / kPasses;
    // Out-of-range rates must not turn into an undefined conversion.
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

void scoreCalls(const Store& store, std::vector<HeterozygousCall>& hSNP, std::vector<int32_t>& hSNPChrStart) {
    scoreAll(store, hSNP, hSNPChrStart, false);
}

namespace {

// What the screening of one subject found: the calls it turns into no-calls,
// in removal order, and the removals planned per pass.
struct ScreeningResult {
    int32_t plannedPerPass = 0;
    std::vector<int32_t> removedCalls;
};

// Screens subject s of a pool on the tables built for the run; reads only
// the subject's own calls.
ScreeningResult screenCalls(const Store& store, int pool, int s) {
    const int L = store.snps.lastChromosome;
    const long N = L >= 1 ? store.snps.chrStart[L - 1] : 0;
    const unsigned subject = static_cast<unsigned>(s);
    ScreeningResult result;

    // The subject's calls on the analysed SNPs; 4 marks a removed call.
    std::vector<uint8_t> workGType(static_cast<size_t>(N));
    std::vector<int32_t> hetero(static_cast<size_t>(N));  // heterozygous calls in table order
    {
        // The subject's two bits of every SNP's bytes; every index is
        // written and only the heterozygous ones are kept, without a branch.
        const uint8_t* bytes = N > 0 ? store.genotypes.of(pool, 0) + (subject >> 2) : nullptr;
        const size_t stride = static_cast<size_t>(store.genotypes.stride[pool]);
        const unsigned shift = 2 * (subject & 3);
        uint8_t* work = workGType.data();
        int32_t* kept = hetero.data();
        size_t count = 0;
        for (long i = 0; i < N; ++i) {
            const uint8_t code = static_cast<uint8_t>((bytes[static_cast<size_t>(i) * stride] >> shift) & 3);
            work[i] = code;
            kept[count] = static_cast<int32_t>(i);
            count += code == 3;
        }
        hetero.resize(count);
    }

    const int32_t plannedPerPass =
        plannedRemovalsPerPass(N, store.settings.errorRate,
                               store.snps.meanMajorFrequency,
                               store.snps.meanMinorFrequency);
    result.plannedPerPass = plannedPerPass;

    std::vector<HeterozygousCall> hSNP;
    std::vector<HeterozygousCall> candidates;
    std::vector<int32_t>& removedCalls = result.removedCalls;
    std::vector<int32_t> hSNPChrStart(static_cast<size_t>(L > 0 ? L : 1), 0);
    for (int pass = 0; pass < kPasses; ++pass) {
        const long B = static_cast<long>(hetero.size());
        if (B == 0) break;  // no call left: this and every later pass do nothing

        hSNP.resize(static_cast<size_t>(B));
        for (long t = 0; t < B; ++t) hSNP[t] = HeterozygousCall{hetero[t], 0, 0};

        scoreAll(store, hSNP, hSNPChrStart, true);

        // Highest product first.  Only the calls above the candidate limit can
        // be removed and they form the top of the sorted list, so only they
        // are sorted; calls of equal product stay in table order.
        candidates.clear();
        for (const HeterozygousCall& h : hSNP)
            if (product(h) > kCandidate) candidates.push_back(h);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const HeterozygousCall& x, const HeterozygousCall& y) { return compareCallScores(x, y) < 0; });

        int32_t removed = 0;
        for (auto it = candidates.begin(); it != candidates.end() && removed < plannedPerPass; ++it) {
            workGType[it->snp] = kRemoved;
            removedCalls.push_back(it->snp);
            ++removed;
        }
        if (removed > 0)
            hetero.erase(std::remove_if(hetero.begin(), hetero.end(),
                                        [&](int32_t i) { return workGType[i] != 3; }),
                         hetero.end());
    }
    return result;
}

// Stores the removed calls of subject s as no-calls and prints the subject's
// two lines; returns the number of calls removed.
long applyScreening(Store& store, int pool, int s, const ScreeningResult& result) {
    const unsigned subject = static_cast<unsigned>(s);
    // A removed call was heterozygous and is stored as a no-call now.
    long changed = 0;
    for (int32_t i : result.removedCalls) {
        uint8_t* bytes = store.genotypes.of(pool, i);
        if (genotypeAt(bytes, subject) != 0) {
            ++changed;
            setGenotype(bytes, subject, 0);
        }
    }

    std::fprintf(store.err, "Number of SNPs planned to be removed for subject %ld in %s: %ld\n",
                 static_cast<long>(s) + 1, store.settings.poolName[pool].c_str(),
                 4L * static_cast<long>(result.plannedPerPass));
    std::fprintf(store.err, "Number of SNPs actually removed: %ld\n", changed);
    return changed;
}

long analysedSnps(const Store& store) {
    const int L = store.snps.lastChromosome;
    return L >= 1 ? store.snps.chrStart[L - 1] : 0;
}

}  // namespace

long screenSubject(Store& store, int pool, int s) {
    buildScreeningTables(store, analysedSnps(store), s == 0);
    return applyScreening(store, pool, s, screenCalls(store, pool, s));
}

long screenPool(Store& store, int pool) {
    const int n = store.settings.poolSize[pool];
    if (n <= 0) return 0;
    long removed = 0;
    buildScreeningTables(store, analysedSnps(store), true);
    // The subjects are screened side by side, each on its own calls only;
    // their results are stored and printed in subject order.  Groups of
    // subjects bound the memory held by results not yet stored.
    const int group = std::max(1, store.settings.threads) * 4;
    std::vector<ScreeningResult> results;
    for (int first = 0; first < n; first += group) {
        const int count = std::min(group, n - first);
        results.assign(static_cast<size_t>(count), ScreeningResult{});
        parallelFor(store.settings.threads, count, [&](long k) {
            results[static_cast<size_t>(k)] = screenCalls(store, pool, first + static_cast<int>(k));
        });
        for (int k = 0; k < count; ++k)
            removed += applyScreening(store, pool, first + k, results[static_cast<size_t>(k)]);
    }
    return removed;
}

}  // namespace trevasc
