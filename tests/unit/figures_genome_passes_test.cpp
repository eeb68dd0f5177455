// The genome figures' passes over the SNP table, chromosome by chromosome on
// threads, against plain one-thread walks (written apart from the production
// marking and reading of segments) on random tables: the same
// marks, grey levels, pair codes and -log10 P in the per-SNP columns, the
// same segments, and the same files for every thread count.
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
using testkit::FigureStore;
using testkit::readFile;
using testkit::TempDir;

namespace {

// A random table: 3 to 6 chromosome slots (some empty; the last is X),
// positions with now and then a large gap, small counts so that segments
// are short, and regions that are mostly one per chromosome but may overlap,
// come out of order, reach into the next chromosome or lie on X.
FigureStore randomStore(std::mt19937& rng, const std::string& dir) {
    FigureStore s;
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
            const auto patients = static_cast<int32_t>(rng() % 4 == 0 ? 0 : rng() % 7);
            const auto controls = static_cast<int32_t>(rng() % 3 == 0 ? 0 : rng() % 6);
            s.overlaps.slot[kPatients].push_back(static_cast<uint64_t>(patients));
            s.overlaps.slot[kControls].push_back(static_cast<uint64_t>(controls));
            // Stale marks of an earlier use, to be cleared where it counts.
            s.marks.start.push_back(static_cast<uint8_t>(rng() % 2));
            s.marks.end.push_back(static_cast<uint8_t>(rng() % 2));
            s.snps.records.push_back(r);
        }
    }
    s.snps.chrStart[static_cast<size_t>(slots)] = serial;
    s.snps.count = serial;
    fitSnpResults(s.snps.records.size(), s.overlaps, s.marks, s.shading);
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

// The one-thread walks, written apart from the production code: every
// included SNP region by region; the segments marked chromosome by chromosome
// as maximal runs of one level, found by looking ahead from each SNP; the
// segments read back region by region by a scan that opens at a start mark and
// closes at an end mark or at the region's last SNP.
template <class F>
void eachRegionSnp(FigureStore& s, F&& f) {
    for (long k = 0; k < s.regions.count; ++k)
        for (int32_t j = s.regions.included[static_cast<size_t>(k)].first; j <= s.regions.included[static_cast<size_t>(k)].last; ++j)
            f(static_cast<size_t>(j));
}

// The segments of chromosome slot c: its marks cleared, then in every included
// region that lies wholly on it, each maximal run of SNPs of one nonzero level
// (the value of `slot` when at least minValue, else 0; with byValue false any
// such value counts as level 1) with no large gap inside gets a start mark on
// its first SNP and an end mark on its last.  Overlapping regions add their
// marks to each other's.
void plainMarks(FigureStore& s, uint64_t minValue, bool byValue, int slot, int c) {
    std::vector<SnpRecord>& r = s.snps.records;
    const int32_t first = s.snps.chrStart[static_cast<size_t>(c)];
    const int32_t end = s.snps.chrStart[static_cast<size_t>(c) + 1];
    for (int32_t i = first; i < end; ++i) s.marks.start[static_cast<size_t>(i)] = s.marks.end[static_cast<size_t>(i)] = 0;
    const auto level = [&](int32_t i) -> uint64_t {
        const uint64_t v = s.overlaps.slot[slot][static_cast<size_t>(i)];
        return v < minValue ? 0 : byValue ? v : 1;
    };
    for (long k = 0; k < s.regions.count; ++k) {
        const Region g = s.regions.included[static_cast<size_t>(k)];
        if (g.first < first || g.last >= end || g.first > g.last) continue;
        for (int32_t i = g.first; i <= g.last;) {
            if (level(i) == 0) {
                ++i;
                continue;
            }
            int32_t j = i;
            while (j < g.last && level(j + 1) == level(i) &&
                   r[static_cast<size_t>(j) + 1].pos - r[static_cast<size_t>(j)].pos < s.settings.largeGap)
                ++j;
            s.marks.start[static_cast<size_t>(i)] = 1;
            s.marks.end[static_cast<size_t>(j)] = 1;
            i = j + 1;
        }
    }
}

std::vector<SegmentEnds> plainSegments(const FigureStore& s) {
    std::vector<SegmentEnds> out;
    for (long k = 0; k < s.regions.count; ++k) {
        const Region g = s.regions.included[static_cast<size_t>(k)];
        int32_t open = -1;
        for (int32_t i = g.first; i <= g.last; ++i) {
            const auto at = static_cast<size_t>(i);
            if (open < 0 && s.marks.start[at] == 1) open = i;
            if (open >= 0 && (s.marks.end[at] == 1 || i == g.last)) {
                out.push_back({open, i});
                open = -1;
            }
        }
    }
    return out;
}

void plainPoolPasses(FigureStore& s, int pool, double M) {
    for (int c = 0; c <= s.snps.lastChromosome - 2; ++c) plainMarks(s, 0, true, pool, c);
    eachRegionSnp(s, [&](size_t i) {
        const double v = static_cast<double>(s.overlaps.slot[pool][i]);
        s.shading.grayLevel[i] = M > 0 ? static_cast<float>(1 - v * v * v / M / M / M) : 1.0f;
    });
}

void plainComparisonPasses(FigureStore& s) {
    const auto patients = [&](size_t i) { return static_cast<int32_t>(s.overlaps.slot[kPatients][i]); };
    const auto controls = [&](size_t i) { return static_cast<int32_t>(s.overlaps.slot[kControls][i]); };
    eachRegionSnp(s, [&](size_t i) {
        s.overlaps.slot[kComparisonSlot][i] = significancePairCode(patients(i), controls(i));
    });
    for (int c = 0; c <= s.snps.lastChromosome - 2; ++c) plainMarks(s, 0, true, kComparisonSlot, c);
    const int nP = s.settings.poolSize[kPatients];
    const int nC = s.settings.poolSize[kControls];
    float max = 0;
    std::vector<float>& p = s.shading.minusLog10P;
    eachRegionSnp(s, [&](size_t i) {
        if (s.marks.start[i] == 1 || s.marks.end[i] == 1)
            p[i] = static_cast<float>(minusLog10PValue(nP, nC, patients(i), controls(i)));
        if (p[i] > max) max = p[i];
    });
    eachRegionSnp(s, [&](size_t i) {
        const double M = max;
        const float m = p[i];
        const float g = max > 0 ? static_cast<float>(1 - static_cast<double>(m) * m * m / M / M / M) : 1.0f;
        s.shading.grayLevel[i] = g < 0 ? 0.0f : g;
    });
}

void expectSameRecords(const FigureStore& want, const FigureStore& got, int seed) {
    ASSERT_EQ(want.snps.records.size(), got.snps.records.size());
    for (size_t i = 0; i < want.snps.records.size(); ++i) {
        EXPECT_EQ(want.marks.start[i], got.marks.start[i]) << "seed " << seed << " SNP " << i;
        EXPECT_EQ(want.marks.end[i], got.marks.end[i]) << "seed " << seed << " SNP " << i;
        EXPECT_EQ(want.overlaps.slot[kComparisonSlot][i], got.overlaps.slot[kComparisonSlot][i])
            << "seed " << seed << " SNP " << i;
        // Bit for bit: NaN compares unequal but must stay NaN.
        EXPECT_EQ(std::to_string(want.shading.grayLevel[i]), std::to_string(got.shading.grayLevel[i]))
            << "seed " << seed << " SNP " << i;
        EXPECT_EQ(std::to_string(want.shading.minusLog10P[i]), std::to_string(got.shading.minusLog10P[i]))
            << "seed " << seed << " SNP " << i;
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
void expectPassesOnThreads(const FigureStore& start, const FigureStore& want, int seed, const std::string& figurePath,
                           const std::string& textPath, Write write) {
    std::string figure;
    std::string text;
    for (int threads : {1, 7}) {
        FigureStore got = start;
        got.workers.start(threads);
        write(got);
        expectSameRecords(want, got, seed);
        expectSameSegments(plainSegments(want), segmentsInRegions(got.marks, got.regions, got.workers), seed);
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
        const FigureStore start = randomStore(rng, dir.path);
        trevasc::Run run;
        run.maxOverlap = seed % 10 == 0 ? 0 : 6;
        FigureStore want = start;
        plainPoolPasses(want, kPatients, static_cast<double>(run.maxOverlap));
        expectPassesOnThreads(start, want, seed, dir / "QZ_NoStSharingRHSs_PatientPool.ps",
                              dir / "QZ_NoStSharingRHSs_PatientPool.txt",
                              [&](FigureStore& got) {
                                  writePoolGenomeFigure(got.output, got.workers, got.snps, got.regions,
                                                        got.overlaps.of(kPatients), got.marks, got.shading.grayLevel,
                                                        got.settings.largeGap, poolFileNames(got.settings, kPatients),
                                                        kPatients, run.maxOverlap);
                              });
    }
}

TEST(GenomePasses, ComparisonOnThreadsEqualsThePlainWalks) {
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        TempDir dir;
        const FigureStore start = randomStore(rng, dir.path);
        FigureStore want = start;
        plainComparisonPasses(want);
        expectPassesOnThreads(start, want, seed, dir / "p.ps", dir / "p.txt", [&](FigureStore& got) {
            // The run state owns the columns the comparison writes.
            trevasc::Run run;
            run.overlaps = std::move(got.overlaps);
            run.marks = std::move(got.marks);
            run.shading = std::move(got.shading);
            compareWithControls(got, run, dir / "p.ps", dir / "p.txt");
            got.overlaps = std::move(run.overlaps);
            got.marks = std::move(run.marks);
            got.shading = std::move(run.shading);
        });
    }
}

// Many small regions fall into blocks of several regions each; the segments
// still come in region order.
TEST(GenomePasses, SegmentsOfManyRegionsInRegionOrder) {
    std::vector<testkit::Snp> snps;
    for (int i = 0; i < 400; ++i) snps.push_back({1, 10 * (i + 1), i * 0.01, static_cast<uint64_t>(i / 3 % 2)});
    FigureStore s = testkit::makeStore(snps, 2);
    std::vector<Region> regions;
    for (int32_t a = 0; a < 400; a += 5) regions.push_back({a, a + 3});
    testkit::setRegions(s, regions);
    plainMarks(s, 1, false, kPatients, 0);
    const std::vector<SegmentEnds> want = plainSegments(s);
    // SNP i has value 1 when i % 6 is 3, 4 or 5: regions 0-3, 5-8 and 10-13 hold 3-3, 5-5 and 10-11.
    ASSERT_GE(want.size(), 3u);
    expectSameSegments({{3, 3}, {5, 5}, {10, 11}}, {want.begin(), want.begin() + 3}, 0);
    for (int threads : {1, 3, 16}) {
        s.workers.start(threads);
        expectSameSegments(want, segmentsInRegions(s.marks, s.regions, s.workers), threads);
    }
}

// The production marking on a few hand-made regions equals the plain one, and
// both give the segments worked out by hand.
TEST(GenomePasses, MarksOfAHandMadeChromosome) {
    // Values along one chromosome; a large gap between SNPs 5 and 6.
    const uint64_t values[] = {0, 2, 2, 3, 3, 3, 3, 0, 1, 1, 2, 2};
    std::vector<testkit::Snp> snps;
    for (int i = 0; i < 12; ++i)
        snps.push_back({1, 1000 * (i + 1) + (i >= 6 ? 400000 : 0), i * 0.01, values[i]});
    FigureStore s = testkit::makeStore(snps, 2);
    // Two regions, SNPs 0-9 and 8-11, overlapping on 8-9.
    testkit::setRegions(s, {{0, 9}, {8, 11}});
    FigureStore plain = s;
    ASSERT_TRUE(markSegments(s.snps, s.regions, s.settings.largeGap, 0, SegmentLevel::byValue,
                             s.overlaps.of(kPatients), s.marks, 0));
    plainMarks(plain, 0, true, kPatients, 0);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(s.marks.start[i], plain.marks.start[i]) << "SNP " << i;
        EXPECT_EQ(s.marks.end[i], plain.marks.end[i]) << "SNP " << i;
    }
    // Region 0-9: 1-2 (level 2), 3-5 (level 3, cut by the gap), 6-6, 8-9 (level 1);
    // region 8-11: 8-9 (level 1), 10-11 (level 2).  Read back region by region, the
    // end mark of 2 closes 1-2; SNP 6's end closes 6-6; SNP 9's end closes 8-9 in both.
    const std::vector<SegmentEnds> want = {{1, 2}, {3, 5}, {6, 6}, {8, 9}, {8, 9}, {10, 11}};
    expectSameSegments(want, plainSegments(s), 0);
    expectSameSegments(want, segmentsInRegions(s.marks, s.regions, s.workers), 0);
}

}  // namespace
