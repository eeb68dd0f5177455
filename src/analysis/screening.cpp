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
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <span>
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

// The density window of SNP j of the chromosome F..E: 101 SNPs, shifted, not
// cut, at the chromosome ends.
inline void densityWindow(long j, long F, long E, long& ws, long& we) {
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
}

// Expected heterozygous calls per cM at a SNP of mean heterozygosity h whose
// density window spans `span` cM, divided by k; not a number when the window
// has no genetic length.
inline double densityLambda(double h, double span) {
    if (!(span > 0)) return std::numeric_limits<double>::quiet_NaN();
    return h * 50 * 2 / span / kNeighbours;
}

// Map positions and densities of the analysed SNPs, the same for every
// subject and both pools: built in blocks of SNPs on the run's threads
// when the patients are screened (or the controls, without patients), and
// kept for the controls.
void buildScreeningTables(const Store& store, ScreeningDensities& densities, std::span<const double> localHeterozygosity,
                          long N, bool fresh) {
    if (!fresh && static_cast<long>(densities.lambda.size()) == N) return;
    std::vector<double>& genMap = densities.genMap;
    std::vector<double>& lambda = densities.lambda;
    genMap.resize(static_cast<size_t>(N));
    lambda.resize(static_cast<size_t>(N));
    const std::vector<int32_t>& chrStart = store.snps.chrStart;
    const long blocks = (N + kTableBlock - 1) / kTableBlock;
    // The map positions, and the mean heterozygosities in place of the densities.
    parallelFor(store.workers, blocks, [&](long k) {
        const long first = k * kTableBlock, end = std::min(N, first + kTableBlock);
        for (long i = first; i < end; ++i) {
            genMap[i] = store.snps.records[i].genMap;
            lambda[i] = localHeterozygosity[static_cast<size_t>(i)];
        }
    });
    parallelFor(store.workers, blocks, [&](long k) {
        const long first = k * kTableBlock, end = std::min(N, first + kTableBlock);
        // The chromosome of the block's first SNP, then of each SNP in turn.
        int c = static_cast<int>(std::upper_bound(chrStart.begin(), chrStart.end(), static_cast<int32_t>(first)) -
                                 chrStart.begin()) - 1;
        for (long j = first; j < end; ++j) {
            while (j >= chrStart[c + 1]) ++c;
            const long F = chrStart[c];
            const long E = static_cast<long>(chrStart[c + 1]) - 1;
            if (E - F + 1 < kMinChromosomeSnps) {
                lambda[j] = std::numeric_limits<double>::quiet_NaN();
                continue;
            }
            long ws, we;
            densityWindow(j, F, E, ws, we);
            lambda[j] = densityLambda(lambda[j], genMap[we] - genMap[ws]);
        }
    });
}

// Scores the calls list[a..b] of one chromosome whose SNPs are F..E.
void scoreChromosome(const Store& store, std::span<const double> localHeterozygosity,
                     std::vector<HeterozygousCall>& list, long a, long b, long F, long E) {
    const auto& snp = store.snps.records;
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
        long ws, we;
        densityWindow(j, F, E, ws, we);
        const double lambda = densityLambda(localHeterozygosity[static_cast<size_t>(j)], snp[we].genMap - snp[ws].genMap);
        if (lambda != lambda) continue;  // no genetic length: both scores stay 0
        const double xL = lambda * dL;
        const double xR = lambda * dR;
        list[t].scoreLeft = 1 - std::exp(-lambda * dL) * (1 + xL);
        list[t].scoreRight = 1 - std::exp(-lambda * dR) * (1 + xR);
    }
}

// Fills hSNPChrStart and scores the calls of every chromosome that is screened.
void scoreAll(const Store& store, std::span<const double> localHeterozygosity, std::vector<HeterozygousCall>& hSNP,
              std::vector<int32_t>& hSNPChrStart) {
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
        scoreChromosome(store, localHeterozygosity, hSNP, a, b, F, E);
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

void scoreCalls(const Store& store, std::span<const double> localHeterozygosity, std::vector<HeterozygousCall>& hSNP,
                std::vector<int32_t>& hSNPChrStart) {
    scoreAll(store, localHeterozygosity, hSNP, hSNPChrStart);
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
    size_t count = 0;               // calls listed (snp has room beyond)
    std::vector<int32_t> chrFirst;  // first call of every chromosome index, the list length last
    std::vector<int32_t> live;      // calls not removed, per chromosome index
    std::vector<Candidate> candidates;
    std::vector<Candidate> kept;
    std::vector<int32_t> gone;      // calls removed by the last pass, in list order
    std::vector<int32_t> touched;   // calls whose scores that pass may have changed
    // The first scoring of one chromosome: its calls' map positions and
    // densities, and the calls that its quick test let through.
    std::vector<double> map;
    std::vector<double> lambda;
    std::vector<int32_t> open;

    bool isLive(long t) const { return snp[static_cast<size_t>(t)] >= 0; }
};

// Whether chromosome c has SNPs enough to be screened.
bool isScreened(const Store& store, int c) {
    return store.snps.chrStart[c + 1] - store.snps.chrStart[c] >= kMinChromosomeSnps;
}

// The four subjects of one byte of every SNP record are listed and scored
// together, so that each pass over the genotypes and over the map serves four.
constexpr int kSubjectsPerByte = 4;

// The heterozygous subjects of eight SNPs' bytes of one column, bytes[0],
// bytes[stride], ...: bit k of byte q of the result is set when subject q of
// the byte is heterozygous at SNP k.  `count` (at most 8) bytes are read.
inline uint32_t heterozygousOfEight(const uint8_t* bytes, size_t stride, int count) {
    uint64_t word = 0;
    for (int k = 0; k < count; ++k) word |= static_cast<uint64_t>(bytes[static_cast<size_t>(k) * stride]) << (8 * k);
    // Both bits of a code set: the code 3, a heterozygous call, on the even bit.
    const uint64_t het = word & (word >> 1) & 0x5555555555555555ull;
    uint32_t out = 0;
    for (int q = 0; q < kSubjectsPerByte; ++q) {
        // Bit 8k of `bits` is SNP k; the product gathers them into the top byte
        // (every partial product lands on its own bit, so nothing carries).
        const uint64_t bits = (het >> (2 * q)) & 0x0101010101010101ull;
        out |= static_cast<uint32_t>((bits * 0x0102040810204080ull) >> 56) << (8 * q);
    }
    return out;
}

// Room for `more` entries past the first `used` of v.  Only the entries
// asked for are written: the room reserved beyond them stays untouched.
template <class T>
inline T* roomFor(std::vector<T>& v, size_t used, size_t more) {
    if (v.size() < used + more) v.resize(used + more);
    return v.data();
}

// Lists the heterozygous calls of chromosome c of the four subjects of byte
// `column` of every record (subjects past the pool list nothing), 64 SNPs at
// a time as a bit mask per subject.  On a screened chromosome the calls' map
// positions and densities are kept, and each call's quick test is made as
// soon as the call k places after it is listed: a call is open when the test
// lets it through, and only open calls can pass the candidate limit
// (candidateProduct returns 0 for the others; a density that is not a
// number fails every comparison and stays open).
void listChromosome(const Store& store, const ScreeningDensities& densities, int pool, int column, int c, CallList* lists) {
    const long F = store.snps.chrStart[c], end = store.snps.chrStart[c + 1];
    const bool screened = isScreened(store, c);
    const uint8_t* bytes = store.genotypes.of(pool, 0) + column;
    const size_t stride = static_cast<size_t>(store.genotypes.stride[pool]);
    const double* genMap = densities.genMap.data();
    const double* lambdaOf = densities.lambda.data();
    size_t called[kSubjectsPerByte];  // calls of the chromosome so far
    for (int q = 0; q < kSubjectsPerByte; ++q) {
        lists[q].chrFirst[c] = static_cast<int32_t>(lists[q].count);
        lists[q].open.clear();
        called[q] = 0;
    }
    for (long w = F; w < end; w += 64) {
        const int n = static_cast<int>(std::min<long>(64, end - w));
        uint64_t mask[kSubjectsPerByte] = {0, 0, 0, 0};
        const uint8_t* at = bytes + static_cast<size_t>(w) * stride;
        for (int g = 0; g < n; g += 8) {
            const uint32_t eight = heterozygousOfEight(at + static_cast<size_t>(g) * stride, stride, std::min(8, n - g));
            for (int q = 0; q < kSubjectsPerByte; ++q) mask[q] |= static_cast<uint64_t>((eight >> (8 * q)) & 0xffu) << g;
        }
        for (int q = 0; q < kSubjectsPerByte; ++q) {
            CallList& list = lists[q];
            int32_t* snp = roomFor(list.snp, list.count, 64);
            size_t t = list.count;
            if (!screened) {
                for (uint64_t m = mask[q]; m != 0; m &= m - 1) snp[t++] = static_cast<int32_t>(w + std::countr_zero(m));
                called[q] += t - list.count;
                list.count = t;
                continue;
            }
            double* map = roomFor(list.map, called[q], 64);
            double* lambda = roomFor(list.lambda, called[q], 64);
            long r = static_cast<long>(called[q]);
            for (uint64_t m = mask[q]; m != 0; m &= m - 1) {
                const long i = w + std::countr_zero(m);
                snp[t++] = static_cast<int32_t>(i);
                map[r] = genMap[i];
                lambda[r] = lambdaOf[i];
                if (r >= 2 * kNeighbours) {
                    const long u = r - kNeighbours;
                    const double xL = lambda[u] * (map[u] - map[u - kNeighbours]);
                    const double xR = lambda[u] * (map[r] - map[u]);
                    if (!((xL >= 0) & (xR >= 0) & ((xL <= kShortGap) | (xR <= kShortGap))))
                        list.open.push_back(static_cast<int32_t>(u));
                }
                ++r;
            }
            called[q] = static_cast<size_t>(r);
            list.count = t;
        }
    }
    for (int q = 0; q < kSubjectsPerByte; ++q) lists[q].live[c] = static_cast<int32_t>(called[q]);
}

// Scores the calls of chromosome c of a subject, listed by listChromosome,
// and gathers the candidates: the first and last k calls and the open ones.
void scoreChromosomeCalls(const Store& store, const ScreeningDensities& densities, int c, CallList& list) {
    const long a = list.chrFirst[c];
    const long n = list.live[c];
    if (n < 2 * kNeighbours + 1 || !isScreened(store, c)) return;
    const double* genMap = densities.genMap.data();
    const double* map = list.map.data();
    const double* lambda = list.lambda.data();
    auto consider = [&](long t, double leftMap, double rightMap) {
        const double p = candidateProduct(map[t], leftMap, rightMap, lambda[t]);
        if (p > kCandidate) list.candidates.push_back(Candidate{p, static_cast<int32_t>(a + t)});
    };
    const double first = genMap[store.snps.chrStart[c]];
    const double last = genMap[store.snps.chrStart[c + 1] - 1];
    // The first k calls reach back to the chromosome start and forward to
    // call 2k; the last k forward to the chromosome end and back to call
    // n - 1 - 2k; the others k calls each way.
    for (long t = 0; t < kNeighbours; ++t) consider(t, first, map[2 * kNeighbours]);
    for (int32_t t : list.open)
        if (t < n - kNeighbours) consider(t, map[t - kNeighbours], map[t + kNeighbours]);
    for (long t = n - kNeighbours; t < n; ++t) consider(t, map[n - 1 - 2 * kNeighbours], last);
}

// Lists the heterozygous calls on the analysed SNPs of the four subjects of
// byte `column`, chromosome by chromosome, and scores them.
void listAndScore(const Store& store, const ScreeningDensities& densities, int pool, int column, CallList* lists) {
    const int L = store.snps.lastChromosome;
    for (int q = 0; q < kSubjectsPerByte; ++q) {
        lists[q].count = 0;
        lists[q].candidates.clear();
        lists[q].chrFirst.assign(static_cast<size_t>(L > 0 ? L : 1), 0);
        lists[q].live.assign(lists[q].chrFirst.size(), 0);
    }
    for (int c = 0; c <= L - 2; ++c) {
        listChromosome(store, densities, pool, column, c, lists);
        for (int q = 0; q < kSubjectsPerByte; ++q) scoreChromosomeCalls(store, densities, c, lists[q]);
    }
    for (int q = 0; q < kSubjectsPerByte; ++q) lists[q].chrFirst.back() = static_cast<int32_t>(lists[q].count);
}

// The product of live call t of chromosome c, over the live calls only; the
// same rules as scoreEveryCall.
double rescore(const Store& store, const ScreeningDensities& densities, const CallList& list, int c, long t) {
    if (!isScreened(store, c) || list.live[c] < 2 * kNeighbours + 1) return 0;
    const double* genMap = densities.genMap.data();
    const int32_t* snp = list.snp.data();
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
        rightMap = genMap[snp[v]];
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
            leftMap = genMap[snp[w]];
        } else {
            leftMap = genMap[snp[u]];
            rightMap = genMap[snp[v]];
        }
    }
    return candidateProduct(genMap[snp[t]], leftMap, rightMap, densities.lambda[snp[t]]);
}

// Chromosome index of call t.
int chromosomeOf(const CallList& list, long t) {
    return static_cast<int>(std::upper_bound(list.chrFirst.begin(), list.chrFirst.end(), static_cast<int32_t>(t)) -
                            list.chrFirst.begin()) - 1;
}

// Takes the first `count` candidates out of the list and brings the others up
// to date: the calls whose neighbourhood changed are scored again.
void removeCandidates(const Store& store, const ScreeningDensities& densities, CallList& list, size_t count) {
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
            // The first and last k live calls of the chromosome: all of them
            // once it has too few to be screened.
            lastChromosome = c;
            touchLive(a, 1, b, kNeighbours);
            touchLive(b, -1, a, kNeighbours);
        }
        // k live calls on each side of the run of removed calls that starts
        // at t (the walks step over removed calls); the run's other calls
        // have the same live neighbours.
        if (t <= lastEnd) continue;
        long e = t;
        while (e + 1 <= b && !list.isLive(e + 1)) ++e;
        lastEnd = e;
        touchLive(t - 1, -1, a, kNeighbours);
        touchLive(e + 1, 1, b, kNeighbours);
    }
    std::sort(list.touched.begin(), list.touched.end());
    list.touched.erase(std::unique(list.touched.begin(), list.touched.end()), list.touched.end());

    list.kept.clear();
    for (size_t i = count; i < list.candidates.size(); ++i)
        if (!std::binary_search(list.touched.begin(), list.touched.end(), list.candidates[i].call))
            list.kept.push_back(list.candidates[i]);
    for (int32_t t : list.touched) {
        const double p = rescore(store, densities, list, chromosomeOf(list, t), t);
        if (p > kCandidate) list.kept.push_back(Candidate{p, t});
    }
    list.candidates.swap(list.kept);
}

// Screens the subjects of byte `column` of a pool's records on the tables
// built for the run; reads only their own calls.  results[q] receives the
// screening of subject 4 * column + q, for the subjects the pool has.
void screenColumn(const Store& store, const ScreeningDensities& densities, int pool, int column, CallList* lists, ScreeningResult* results) {
    const long N = analysedSnps(store);
    const int subjects = std::min(kSubjectsPerByte, store.settings.poolSize[pool] - kSubjectsPerByte * column);
    const int32_t plannedPerPass = plannedRemovalsPerPass(N, store.settings.errorRate, store.snps.meanMajorFrequency,
                                                          store.snps.meanMinorFrequency);
    for (int q = 0; q < subjects; ++q) results[q] = ScreeningResult{plannedPerPass, {}};
    // Nothing can be removed: no call needs a score.
    if (plannedPerPass <= 0) return;

    listAndScore(store, densities, pool, column, lists);

    const size_t planned = static_cast<size_t>(plannedPerPass);
    for (int q = 0; q < subjects; ++q) {
        CallList& list = lists[q];
        for (int pass = 0; pass < kPasses; ++pass) {
            // A pass without candidates leaves the calls as they are, and so
            // would every later pass.
            if (list.candidates.empty()) break;
            std::sort(list.candidates.begin(), list.candidates.end(), comesFirst);
            const size_t count = std::min(planned, list.candidates.size());
            for (size_t i = 0; i < count; ++i) results[q].removedCalls.push_back(list.snp[list.candidates[i].call]);
            if (pass + 1 < kPasses) removeCandidates(store, densities, list, count);
        }
    }
}

// Lists the removed calls of subject s (those that were calls at all, each
// once, ascending) and prints the subject's two lines; returns their number.
long applyScreening(const Store& store, RemovedCalls& removed, int pool, int s, const ScreeningResult& result) {
    const unsigned subject = static_cast<unsigned>(s);
    // A removed call was heterozygous and reads as a no-call from now on.
    std::vector<int32_t> calls;
    calls.reserve(result.removedCalls.size());
    for (int32_t i : result.removedCalls)
        if (genotypeAt(store.genotypes.of(pool, i), subject) != 0) calls.push_back(i);
    std::sort(calls.begin(), calls.end());
    calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
    const long changed = static_cast<long>(calls.size());
    std::vector<std::vector<int32_t>>& subjects = removed.bySubject[pool];
    if (subjects.size() <= static_cast<size_t>(s)) subjects.resize(static_cast<size_t>(s) + 1);
    subjects[static_cast<size_t>(s)] = std::move(calls);

    std::fprintf(store.err, "Number of SNPs planned to be removed for subject %ld in %s: %ld\n",
                 static_cast<long>(s) + 1, store.settings.poolName[pool].c_str(),
                 4L * static_cast<long>(result.plannedPerPass));
    std::fprintf(store.err, "Number of SNPs actually removed: %ld\n", changed);
    return changed;
}

}  // namespace

long screenSubject(const Store& store, ScreeningDensities& densities, std::span<const double> localHeterozygosity,
                   int pool, int s, RemovedCalls& removed) {
    buildScreeningTables(store, densities, localHeterozygosity, analysedSnps(store), s == 0);
    CallList lists[kSubjectsPerByte];
    ScreeningResult results[kSubjectsPerByte];
    screenColumn(store, densities, pool, s / kSubjectsPerByte, lists, results);
    return applyScreening(store, removed, pool, s, results[s % kSubjectsPerByte]);
}

long screenPool(const Store& store, ScreeningDensities& densities, std::span<const double> localHeterozygosity, int pool,
                RemovedCalls& removedCalls) {
    const int n = store.settings.poolSize[pool];
    if (n <= 0) return 0;
    long removed = 0;
    removedCalls.bySubject[pool].assign(static_cast<size_t>(n), {});
    buildScreeningTables(store, densities, localHeterozygosity, analysedSnps(store),
                         pool == kPatients || store.settings.poolSize[kPatients] <= 0);
    // The subjects are screened side by side, four of one byte column per
    // task, each on its own calls only; their results are stored and printed
    // in subject order.  Groups of columns bound the memory held by results
    // not yet stored.  Each running task takes free call lists and gives them
    // back at its end.
    const int columns = (n + kSubjectsPerByte - 1) / kSubjectsPerByte;
    const int threads = std::max(1, std::min(store.workers.threads(), columns));
    const int group = threads * 4;
    std::vector<std::array<CallList, kSubjectsPerByte>> lists(static_cast<size_t>(threads));
    // Room for every call of a subject and of its longest chromosome,
    // reserved here once: the lists never move while the tasks fill them,
    // and only the room they fill takes memory.
    long longest = 0;
    for (int c = 0; c + 1 < static_cast<int>(store.snps.chrStart.size()); ++c)
        longest = std::max<long>(longest, store.snps.chrStart[c + 1] - store.snps.chrStart[c]);
    const size_t calls = static_cast<size_t>(std::max<long>(store.snps.count, 0)) + 64;
    std::vector<CallList*> free;
    for (auto& four : lists)
        for (CallList& list : four) {
            list.snp.reserve(calls);
            list.map.reserve(static_cast<size_t>(longest) + 64);
            list.lambda.reserve(static_cast<size_t>(longest) + 64);
        }
    for (auto& four : lists) free.push_back(four.data());
    std::mutex freeLock;
    std::vector<ScreeningResult> results;
    for (int first = 0; first < columns; first += group) {
        const int count = std::min(group, columns - first);
        results.assign(static_cast<size_t>(count) * kSubjectsPerByte, ScreeningResult{});
        parallelFor(store.workers, count, [&](long k) {
            CallList* four;
            {
                std::lock_guard<std::mutex> hold(freeLock);
                four = free.back();
                free.pop_back();
            }
            screenColumn(store, densities, pool, first + static_cast<int>(k), four,
                         results.data() + static_cast<size_t>(k) * kSubjectsPerByte);
            std::lock_guard<std::mutex> hold(freeLock);
            free.push_back(four);
        });
        const int firstSubject = first * kSubjectsPerByte;
        const int subjects = std::min(n - firstSubject, count * kSubjectsPerByte);
        for (int k = 0; k < subjects; ++k)
            removed += applyScreening(store, removedCalls, pool, firstSubject + k, results[static_cast<size_t>(k)]);
    }
    return removed;
}

}  // namespace trevasc
