// The genome figures' passes over the SNP table, chromosome by chromosome on
// threads, against the plain one-thread walks on random tables: the same
// marks, grey levels, pair codes and -log10 P in the records, the same
// segments, and the same files for every thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/significance.h"
#include "figures/genomeFigure.h"
#include "figures/segments.h"
#include "stats/distributions.h"
#include "rhs/runState.h"
#include "testkit.h"

using namespace trevasc;
using testkit::readFile;
using testkit::TempDir;

namespace {

// A random table: 3 to 6 chromosome slots (some empty; the last is X),
// positions with now and then a large gap, small counts so that segments
// are short, and regions that are mostly one per chromosome but may overlap,
// come out of order, reach into the next chromosome or lie on X.
Store randomStore(std::mt19937& rng, const std::string& dir) {
    Store s;
    s.settings.outputDir = dir;
    s.settings.poolSize[kPatients] = 6;
    s.settings.poolSize[kControls] = 5;
    s.settings.poolName[kPatients] = "PatientPool";
    s.settings.poolName[kControls] = "ControlPool";
    const int slots = 3 + static_cast<int>(rng() % 4);
    s.snps.lastChromosome = slots;
    s.snps.chrStart.assign(static_cast<size_t>(slots) + 1, 0);
    int32_t serial = 0;
    for (int c = 0; c < slots; ++c) {
        s.snps.chrStart[static_cast<size_t>(c)] = serial;
        const int n = rng() % 5 == 0 ? 0 : 1 + static_cast<int>(rng() % 60);
        int32_t pos = 1000;
        for (int i = 0; i < n; ++i) {
            SnpRecord r;
            r.chr = c + 1;
            pos += rng() % 9 == 0 ? 300000 + static_cast<int32_t>(rng() % 1000) : 1 + static_cast<int32_t>(rng() % 5000);
            r.pos = pos;
            r.genMap = pos / 1e6;
            r.serial = serial++;
            r.rsId = "rs" + std::to_string(r.serial + 1);
            r.poolFoldOverlap[0] = static_cast<int32_t>(rng() % 4 == 0 ? 0 : rng() % 7);
            r.poolFoldOverlap[1] = static_cast<int32_t>(rng() % 3 == 0 ? 0 : rng() % 6);
            r.foldOverlap[kPatients] = static_cast<uint64_t>(r.poolFoldOverlap[0]);
            r.foldOverlap[kControls] = static_cast<uint64_t>(r.poolFoldOverlap[1]);
            // Stale marks of an earlier use, to be cleared where it counts.
            r.startMark = static_cast<int16_t>(rng() % 2);
            r.endMark = static_cast<int16_t>(rng() % 2);
            s.snps.records.push_back(r);
        }
    }
    s.snps.chrStart[static_cast<size_t>(slots)] = serial;
    s.snps.count = serial;
    for (int c = 0; c < slots - 1; ++c) {
        const int32_t a = s.snps.chrStart[static_cast<size_t>(c)];
        const int32_t b = s.snps.chrStart[static_cast<size_t>(c) + 1];
        if (a == b) continue;
        if (rng() % 3 == 0 && b - a > 4) {  // two regions with a hole between
            s.regions.included.push_back({a, a + (b - a) / 3});
            s.regions.included.push_back({a + (b - a) / 2, b - 1});
        } else {
            s.regions.included.push_back({a, b - 1});
        }
    }
    if (serial > 3) {
        const auto pick = [&] { return static_cast<int32_t>(rng() % static_cast<unsigned>(serial)); };
        for (int extra = static_cast<int>(rng() % 3); extra > 0; --extra) {
            int32_t a = pick();
            int32_t b = pick();
            if (a > b) std::swap(a, b);
            s.regions.included.push_back({a, b});  // anywhere: overlapping, across chromosomes, on X
        }
        if (rng() % 4 == 0) std::swap(s.regions.included.front(), s.regions.included.back());
    }
    s.regions.count = static_cast<long>(s.regions.included.size());
    s.regions.background.push_back({0, 0});
    return s;
}

// The one-thread walks: every included SNP region by region, chromosome by
// chromosome marking, segments read back region by region.
template <class F>
void eachRegionSnp(Store& s, F&& f) {
    for (long k = 0; k < s.regions.count; ++k)
        for (int32_t j = s.regions.included[static_cast<size_t>(k)].first; j <= s.regions.included[static_cast<size_t>(k)].last; ++j)
            f(s.snps.records[static_cast<size_t>(j)]);
}

std::vector<SegmentEnds> plainSegments(const Store& s) {
    std::vector<SegmentEnds> out;
    forEachSegmentInRegions(s.snps, s.regions, [&](int32_t a, int32_t b) { out.push_back({a, b}); });
    return out;
}

void plainPoolPasses(Store& s, int pool, double M) {
    for (int c = 0; c <= s.snps.lastChromosome - 2; ++c)
        markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, pool, c);
    eachRegionSnp(s, [&](SnpRecord& r) {
        const double v = static_cast<double>(r.foldOverlap[pool]);
        r.grayLevel = M > 0 ? static_cast<float>(1 - v * v * v / M / M / M) : 1.0f;
    });
}

void plainComparisonPasses(Store& s) {
    eachRegionSnp(s, [](SnpRecord& r) {
        r.foldOverlap[kComparisonSlot] = significancePairCode(r.poolFoldOverlap[0], r.poolFoldOverlap[1]);
    });
    for (int c = 0; c <= s.snps.lastChromosome - 2; ++c)
        markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue, kComparisonSlot, c);
    const int nP = s.settings.poolSize[kPatients];
    const int nC = s.settings.poolSize[kControls];
    float max = 0;
    eachRegionSnp(s, [&](SnpRecord& r) {
        if (r.startMark == 1 || r.endMark == 1)
            r.minusLog10P = static_cast<float>(minusLog10PValue(nP, nC, r.poolFoldOverlap[0], r.poolFoldOverlap[1]));
        if (r.minusLog10P > max) max = r.minusLog10P;
    });
    eachRegionSnp(s, [&](SnpRecord& r) {
        const double M = max;
        const float m = r.minusLog10P;
        const float g = max > 0 ? static_cast<float>(1 - static_cast<double>(m) * m * m / M / M / M) : 1.0f;
        r.grayLevel = g < 0 ? 0.0f : g;
    });
}

void expectSameRecords(const Store& want, const Store& got, int seed) {
    ASSERT_EQ(want.snps.records.size(), got.snps.records.size());
    for (size_t i = 0; i < want.snps.records.size(); ++i) {
        const SnpRecord& a = want.snps.records[i];
        const SnpRecord& b = got.snps.records[i];
        EXPECT_EQ(a.startMark, b.startMark) << "seed " << seed << " SNP " << i;
        EXPECT_EQ(a.endMark, b.endMark) << "seed " << seed << " SNP " << i;
        EXPECT_EQ(a.foldOverlap[kComparisonSlot], b.foldOverlap[kComparisonSlot]) << "seed " << seed << " SNP " << i;
        // Bit for bit: NaN compares unequal but must stay NaN.
        EXPECT_EQ(std::to_string(a.grayLevel), std::to_string(b.grayLevel)) << "seed " << seed << " SNP " << i;
        EXPECT_EQ(std::to_string(a.minusLog10P), std::to_string(b.minusLog10P)) << "seed " << seed << " SNP " << i;
    }
}

void expectSameSegments(const std::vector<SegmentEnds>& want, const std::vector<SegmentEnds>& got, int seed) {
    ASSERT_EQ(want.size(), got.size()) << "seed " << seed;
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(want[k].first, got[k].first) << "seed " << seed << " segment " << k;
        EXPECT_EQ(want[k].last, got[k].last) << "seed " << seed << " segment " << k;
    }
}

// Runs `write` (a figure and its text, named figurePath and textPath) on 1
// and on 7 threads from `start`: every record and segment as `want` (the
// plain walks) has them, and the same bytes on both thread counts.
template <typename Write>
void expectPassesOnThreads(const Store& start, const Store& want, int seed, const std::string& figurePath,
                           const std::string& textPath, Write write) {
    std::string figure;
    std::string text;
    for (int threads : {1, 7}) {
        Store got = start;
        got.workers.start(threads);
        write(got);
        expectSameRecords(want, got, seed);
        expectSameSegments(plainSegments(want), segmentsInRegions(got.snps, got.regions, got.workers), seed);
        const std::string f = readFile(figurePath);
        const std::string t = readFile(textPath);
        if (threads == 1) {
            figure = f;
            text = t;
        } else {
            EXPECT_EQ(f, figure) << "seed " << seed;
            EXPECT_EQ(t, text) << "seed " << seed;
        }
    }
}

TEST(GenomePasses, PoolFigureOnThreadsEqualsThePlainWalks) {
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        TempDir dir;
        const Store start = randomStore(rng, dir.path);
        trevasc::Run run;
        run.maxOverlap = seed % 10 == 0 ? 0 : 6;
        Store want = start;
        plainPoolPasses(want, kPatients, static_cast<double>(run.maxOverlap));
        expectPassesOnThreads(start, want, seed, dir / "QZ_NoStSharingRHSs_PatientPool.ps",
                              dir / "QZ_NoStSharingRHSs_PatientPool.txt",
                              [&](Store& got) {
                                  writePoolGenomeFigure(got.output, got.workers, got.snps, got.regions,
                                                        got.settings.largeGap, poolFileNames(got.settings, kPatients),
                                                        kPatients, run.maxOverlap);
                              });
    }
}

TEST(GenomePasses, ComparisonOnThreadsEqualsThePlainWalks) {
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        TempDir dir;
        const Store start = randomStore(rng, dir.path);
        Store want = start;
        plainComparisonPasses(want);
        expectPassesOnThreads(start, want, seed, dir / "p.ps", dir / "p.txt",
                              [&](Store& got) { compareWithControls(got, dir / "p.ps", dir / "p.txt"); });
    }
}

// Many small regions fall into blocks of several regions each; the segments
// still come in region order.
TEST(GenomePasses, SegmentsOfManyRegionsInRegionOrder) {
    std::vector<testkit::Snp> snps;
    for (int i = 0; i < 400; ++i) snps.push_back({1, 10 * (i + 1), i * 0.01, static_cast<uint64_t>(i / 3 % 2)});
    Store s = testkit::makeStore(snps, 2);
    std::vector<Region> regions;
    for (int32_t a = 0; a < 400; a += 5) regions.push_back({a, a + 3});
    testkit::setRegions(s, regions);
    markSegments(s.snps, s.regions, s.settings.largeGap, 1, SegmentLevel::reached, kPatients, 0);
    for (int threads : {1, 3, 16}) {
        s.workers.start(threads);
        expectSameSegments(plainSegments(s), segmentsInRegions(s.snps, s.regions, s.workers), threads);
    }
}

}  // namespace
