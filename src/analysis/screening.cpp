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
#include <mutex>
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
constexpr long kTableBlock = 1L << 16;  // SNPs per task when the tables are built

inline double product(const HeterozygousCall& h) { return h.scoreLeft * h.scoreRight; }

// Below this value of lambda * gap a score is at most 1 - 7 e^-6 = 0.9827, so
// a call with both gaps non-negative and one of them this short can never
// reach a product above 0.99.
constexpr double kShortGap = 6.0;

long analysedSnps(const Store& store) {
    const int L = store.snps.lastChromosome;
    return L >= 1 ? store.snps.chrStart[L - 1] : 0;
}

// Expected heterozygous calls per cM at SNP j of the chromosome F..E, divided
// by k, over a density window of 101 SNPs that is shifted, not cut, at the
// chromosome ends; not a number when the window has no genetic length.
// genMap(i) is the map position of SNP i.
template <class MapAt>
double densityLambda(const Store& store, const MapAt& genMap, long j, long F, long E) {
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
    const double span = genMap(we) - genMap(ws);
    if (!(span > 0)) return std::numeric_limits<double>::quiet_NaN();
    return store.snps.records[j].localHeterozygosity * 50 * 2 / span / kNeighbours;
}

// Map positions and densities of the analysed SNPs, the same for every
// subject and both pools: built in blocks of SNPs on the settings' threads,
// at the first subject of each pool.
void buildScreeningTables(Store& store, long N, bool firstOfPool) {
    if (!firstOfPool && static_cast<long>(store.screening.lambda.size()) == N) return;
    std::vector<double>& genMap = store.screening.genMap;
    std::vector<double>& lambda = store.screening.lambda;
    genMap.resize(static_cast<size_t>(N));
    lambda.resize(static_cast<size_t>(N));
    const std::vector<int32_t>& chrStart = store.snps.chrStart;
    const long blocks = (N + kTableBlock - 1) / kTableBlock;
    parallelFor(store.settings.threads, blocks, [&](long k) {
        const long first = k * kTableBlock, end = std::min(N, first + kTableBlock);
        for (long i = first; i < end; ++i) genMap[i] = store.snps.records[i].genMap;
    });
    const auto mapAt = [&](long i) { return genMap[static_cast<size_t>(i)]; };
    parallelFor(store.settings.threads, blocks, [&](long k) {
        const long first = k * kTableBlock, end = std::min(N, first + kTableBlock);
        // The chromosome of the block's first SNP, then of each SNP in turn.
        int c = static_cast<int>(std::upper_bound(chrStart.begin(), chrStart.end(), static_cast<int32_t>(first)) -
                                 chrStart.begin()) - 1;
        for (long j = first; j < end; ++j) {
            while (j >= chrStart[c + 1]) ++c;
            const long F = chrStart[c];
            const long E = static_cast<long>(chrStart[c + 1]) - 1;
            lambda[j] = E - F + 1 < kMinChromosomeSnps ? std::numeric_limits<double>::quiet_NaN()
                                                       : densityLambda(store, mapAt, j, F, E);
        }
    });
}

// Scores the calls list[a..b] of one chromosome whose SNPs are F..E.
void scoreChromosome(const Store& store, std::vector<HeterozygousCall>& list, long a, long b, long F, long E) {
    const auto& snp = store.snps.records;
    const auto mapAt = [&](long i) { return snp[i].genMap; };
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
        const double dL = snp[j].genMap - snp[left].genMap;
        const double dR = snp[right].genMap - snp[j].genMap;
        const double lambda = densityLambda(store, mapAt, j, F, E);
        if (lambda != lambda) continue;  // no genetic length: both scores stay 0
        const double xL = lambda * dL;
        const double xR = lambda * dR;
        list[t].scoreLeft = 1 - std::exp(-lambda * dL) * (1 + xL);
        list[t].scoreRight = 1 - std::exp(-lambda * dR) * (1 + xR);
    }
}

// Fills hSNPChrStart and scores the calls of every chromosome that is screened.
void scoreAll(const Store& store, std::vector<HeterozygousCall>& hSNP, std::vector<int32_t>& hSNPChrStart) {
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
        scoreChromosome(store, hSNP, a, b, F, E);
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
    scoreAll(store, hSNP, hSNPChrStart);
}

namespace {

// What the screening of one subject found: the calls it turns into no-calls,
// in removal order, and the removals planned per pass.
struct ScreeningResult {
    int32_t plannedPerPass = 0;
    std::vector<int32_t> removedCalls;
};

// A call above the candidate limit: its product and its place in the call list.
struct Candidate {
    double product;
    int32_t call;
};

// Highest product first, equal products in table order.
inline bool comesFirst(const Candidate& x, const Candidate& y) {
    return x.product > y.product || (x.product == y.product && x.call < y.call);
}

// The product of the two scores of a call at map position `at` whose gaps end
// at leftMap and rightMap, when it can pass the candidate limit; 0 for a call
// that cannot (no genetic length in its density window, or one short gap).
inline double candidateProduct(double at, double leftMap, double rightMap, double lambda) {
    const double dL = at - leftMap;
    const double dR = rightMap - at;
    if (lambda != lambda) return 0;
    const double xL = lambda * dL;
    const double xR = lambda * dR;
    if (xL >= 0 && xR >= 0 && (xL <= kShortGap || xR <= kShortGap)) return 0;
    const double scoreLeft = 1 - std::exp(-lambda * dL) * (1 + xL);
    const double scoreRight = 1 - std::exp(-lambda * dR) * (1 + xR);
    return scoreLeft * scoreRight;
}

// The working arrays of one subject's screening, kept by one worker from
// subject to subject so that no subject allocates them anew.
//
// The heterozygous calls are listed once, in table order; a removed call
// stays in the list with its SNP set to -1.  A call's scores depend only on
// the live calls up to k places on each side of it (and, near the ends of its
// chromosome, on the ends' first and last 2k + 1 calls), so after a pass only
// the calls next to the ones it removed are scored again.
struct CallList {
    std::vector<int32_t> snp;       // table index of every call; -1 once removed
    std::vector<double> map;        // map position of every call
    std::vector<double> lambda;     // density at every call
    std::vector<int32_t> chrFirst;  // first call of every chromosome index, the list length last
    std::vector<int32_t> live;      // calls not removed, per chromosome index
    std::vector<uint8_t> screened;  // per chromosome index: long enough to be screened
    std::vector<Candidate> candidates;
    std::vector<Candidate> kept;
    std::vector<int32_t> gone;      // calls removed by the last pass, in list order
    std::vector<int32_t> touched;   // calls whose scores that pass may have changed

    bool isLive(long t) const { return snp[static_cast<size_t>(t)] >= 0; }
};

// Lists the subject's heterozygous calls on the analysed SNPs with their map
// positions and densities, and the first call of every chromosome.
void listCalls(const Store& store, int pool, unsigned subject, long N, CallList& list) {
    const int L = store.snps.lastChromosome;
    list.snp.resize(static_cast<size_t>(N));
    size_t count = 0;
    {
        // The subject's two bits of every SNP's bytes; every index is written
        // and only the heterozygous ones are kept, without a branch.
        const uint8_t* bytes = N > 0 ? store.genotypes.of(pool, 0) + (subject >> 2) : nullptr;
        const size_t stride = static_cast<size_t>(store.genotypes.stride[pool]);
        const unsigned shift = 2 * (subject & 3);
        int32_t* kept = list.snp.data();
        for (long i = 0; i < N; ++i) {
            const unsigned code = (bytes[static_cast<size_t>(i) * stride] >> shift) & 3u;
            kept[count] = static_cast<int32_t>(i);
            count += code == 3;
        }
    }
    list.snp.resize(count);
    list.map.resize(count);
    list.lambda.resize(count);
    const double* genMap = store.screening.genMap.data();
    const double* lambda = store.screening.lambda.data();
    for (size_t t = 0; t < count; ++t) {
        list.map[t] = genMap[list.snp[t]];
        list.lambda[t] = lambda[list.snp[t]];
    }

    // First call of every chromosome index; chromosomes without a call start
    // where the next one does, the last entry is the list length.
    list.chrFirst.assign(static_cast<size_t>(L > 0 ? L : 1), static_cast<int32_t>(count));
    list.live.assign(list.chrFirst.size(), 0);
    list.screened.assign(list.chrFirst.size(), 0);
    size_t t = 0;
    for (int c = 0; c <= L - 2; ++c) {
        list.chrFirst[c] = static_cast<int32_t>(t);
        const int32_t end = store.snps.chrStart[c + 1];
        while (t < count && list.snp[t] < end) ++t;
        list.live[c] = static_cast<int32_t>(t) - list.chrFirst[c];
        list.screened[c] = store.snps.chrStart[c + 1] - store.snps.chrStart[c] >= kMinChromosomeSnps;
    }
}

// Scores every call of every screened chromosome and gathers the candidates.
void scoreEveryCall(const Store& store, CallList& list) {
    const int L = store.snps.lastChromosome;
    const double* genMap = store.screening.genMap.data();
    const double* map = list.map.data();
    const double* lambda = list.lambda.data();
    list.candidates.clear();
    auto consider = [&](long t, double leftMap, double rightMap) {
        const double p = candidateProduct(map[t], leftMap, rightMap, lambda[t]);
        if (p > kCandidate) list.candidates.push_back(Candidate{p, static_cast<int32_t>(t)});
    };
    for (int c = 0; c <= L - 2; ++c) {
        const long a = list.chrFirst[c];
        const long b = static_cast<long>(list.chrFirst[c + 1]) - 1;
        if (b - a + 1 < 2 * kNeighbours + 1 || !list.screened[c]) continue;
        const double first = genMap[store.snps.chrStart[c]];
        const double last = genMap[store.snps.chrStart[c + 1] - 1];
        // The first k calls reach back to the chromosome start and forward to
        // call 2k; the last k forward to the chromosome end and back to call
        // b - 2k; the others k calls each way.
        for (long t = a; t < a + kNeighbours; ++t) consider(t, first, map[a + 2 * kNeighbours]);
        for (long t = a + kNeighbours; t <= b - kNeighbours; ++t)
            consider(t, map[t - kNeighbours], map[t + kNeighbours]);
        for (long t = b - kNeighbours + 1; t <= b; ++t) consider(t, map[b - 2 * kNeighbours], last);
    }
}

// The product of live call t of chromosome c, over the live calls only; the
// same rules as scoreEveryCall.
double rescore(const Store& store, const CallList& list, int c, long t) {
    if (!list.screened[c] || list.live[c] < 2 * kNeighbours + 1) return 0;
    const double* genMap = store.screening.genMap.data();
    const long a = list.chrFirst[c];
    const long b = static_cast<long>(list.chrFirst[c + 1]) - 1;
    double leftMap, rightMap;
    long u = t;
    int steps = 0;
    while (steps < kNeighbours && --u >= a)
        if (list.isLive(u)) ++steps;
    if (steps < kNeighbours) {
        // One of the first k live calls: the chromosome start and live call 2k.
        leftMap = genMap[store.snps.chrStart[c]];
        long v = a - 1;
        for (int seen = -1; seen < 2 * kNeighbours;)
            if (list.isLive(++v)) ++seen;
        rightMap = list.map[v];
    } else {
        long v = t;
        steps = 0;
        while (steps < kNeighbours && ++v <= b)
            if (list.isLive(v)) ++steps;
        if (steps < kNeighbours) {
            // One of the last k: live call 2k from the end and the chromosome end.
            rightMap = genMap[store.snps.chrStart[c + 1] - 1];
            long w = b + 1;
            for (int seen = -1; seen < 2 * kNeighbours;)
                if (list.isLive(--w)) ++seen;
            leftMap = list.map[w];
        } else {
            leftMap = list.map[u];
            rightMap = list.map[v];
        }
    }
    return candidateProduct(list.map[t], leftMap, rightMap, list.lambda[t]);
}

// Chromosome index of call t.
int chromosomeOf(const CallList& list, long t) {
    return static_cast<int>(std::upper_bound(list.chrFirst.begin(), list.chrFirst.end(), static_cast<int32_t>(t)) -
                            list.chrFirst.begin()) - 1;
}

// Takes the first `count` candidates out of the list and brings the others up
// to date: the calls whose neighbourhood changed are scored again.
void removeCandidates(const Store& store, CallList& list, size_t count) {
    list.gone.clear();
    for (size_t i = 0; i < count; ++i) list.gone.push_back(list.candidates[i].call);
    std::sort(list.gone.begin(), list.gone.end());
    for (int32_t t : list.gone) {
        list.snp[static_cast<size_t>(t)] = -1;
        --list.live[chromosomeOf(list, t)];
    }

    list.touched.clear();
    auto touchLive = [&](long from, long step, long limit, int count) {
        for (long u = from; count > 0 && (step > 0 ? u <= limit : u >= limit); u += step)
            if (list.isLive(u)) {
                list.touched.push_back(static_cast<int32_t>(u));
                --count;
            }
    };
    int lastChromosome = -1;
    long lastEnd = -1;
    for (int32_t t : list.gone) {
        const int c = chromosomeOf(list, t);
        const long a = list.chrFirst[c];
        const long b = static_cast<long>(list.chrFirst[c + 1]) - 1;
        if (c != lastChromosome) {
            // The ends of the chromosome, or all of it once it has too few calls.
            lastChromosome = c;
            if (list.live[c] < 2 * kNeighbours + 1) {
                touchLive(a, 1, b, 2 * kNeighbours + 1);
            } else {
                touchLive(a, 1, b, kNeighbours);
                touchLive(b, -1, a, kNeighbours);
            }
        }
        if (t <= lastEnd) continue;
        // The run of removed calls around t, and k live calls on each side.
        long s = t, e = t;
        while (s - 1 >= a && !list.isLive(s - 1)) --s;
        while (e + 1 <= b && !list.isLive(e + 1)) ++e;
        lastEnd = e;
        touchLive(s - 1, -1, a, kNeighbours);
        touchLive(e + 1, 1, b, kNeighbours);
    }
    std::sort(list.touched.begin(), list.touched.end());
    list.touched.erase(std::unique(list.touched.begin(), list.touched.end()), list.touched.end());

    list.kept.clear();
    for (size_t i = count; i < list.candidates.size(); ++i)
        if (!std::binary_search(list.touched.begin(), list.touched.end(), list.candidates[i].call))
            list.kept.push_back(list.candidates[i]);
    for (int32_t t : list.touched) {
        const double p = rescore(store, list, chromosomeOf(list, t), t);
        if (p > kCandidate) list.kept.push_back(Candidate{p, t});
    }
    list.candidates.swap(list.kept);
}

// Screens subject s of a pool on the tables built for the run; reads only
// the subject's own calls.
ScreeningResult screenCalls(const Store& store, int pool, int s, CallList& list) {
    const long N = analysedSnps(store);
    ScreeningResult result;
    result.plannedPerPass = plannedRemovalsPerPass(N, store.settings.errorRate, store.snps.meanMajorFrequency,
                                                   store.snps.meanMinorFrequency);
    // Nothing can be removed: no call needs a score.
    if (result.plannedPerPass <= 0) return result;

    listCalls(store, pool, static_cast<unsigned>(s), N, list);
    scoreEveryCall(store, list);
    const size_t planned = static_cast<size_t>(result.plannedPerPass);
    for (int pass = 0; pass < kPasses; ++pass) {
        // A pass without candidates leaves the calls as they are, and so
        // would every later pass.
        if (list.candidates.empty()) break;
        std::sort(list.candidates.begin(), list.candidates.end(), comesFirst);
        const size_t count = std::min(planned, list.candidates.size());
        for (size_t i = 0; i < count; ++i) result.removedCalls.push_back(list.snp[list.candidates[i].call]);
        if (pass + 1 < kPasses) removeCandidates(store, list, count);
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

}  // namespace

long screenSubject(Store& store, int pool, int s) {
    buildScreeningTables(store, analysedSnps(store), s == 0);
    CallList list;
    return applyScreening(store, pool, s, screenCalls(store, pool, s, list));
}

long screenPool(Store& store, int pool) {
    const int n = store.settings.poolSize[pool];
    if (n <= 0) return 0;
    long removed = 0;
    buildScreeningTables(store, analysedSnps(store), true);
    // The subjects are screened side by side, each on its own calls only;
    // their results are stored and printed in subject order.  Groups of
    // subjects bound the memory held by results not yet stored.  Each
    // running task takes a free call list and gives it back at its end.
    const int threads = std::max(1, store.settings.threads);
    const int group = threads * 8;
    std::vector<CallList> lists(static_cast<size_t>(std::min(threads, n)));
    std::vector<CallList*> free;
    for (CallList& list : lists) free.push_back(&list);
    std::mutex freeLock;
    std::vector<ScreeningResult> results;
    for (int first = 0; first < n; first += group) {
        const int count = std::min(group, n - first);
        results.assign(static_cast<size_t>(count), ScreeningResult{});
        parallelFor(threads, count, [&](long k) {
            CallList* list;
            {
                std::lock_guard<std::mutex> hold(freeLock);
                list = free.back();
                free.pop_back();
            }
            results[static_cast<size_t>(k)] = screenCalls(store, pool, first + static_cast<int>(k), *list);
            std::lock_guard<std::mutex> hold(freeLock);
            free.push_back(list);
        });
        for (int k = 0; k < count; ++k)
            removed += applyScreening(store, pool, first + k, results[static_cast<size_t>(k)]);
    }
    return removed;
}

}  // namespace trevasc
