// Shared-RHS scan of a pool: coverage, fold overlap in the included regions,
// the fold-overlap summary piece and the temporary file life cycle.
#include <random>

#include "testkit.h"

using namespace testkit;

namespace {

// The scan as the pool's own run makes it (its pieces to a file per
// chromosome) or as a selection makes it (no piece).
enum class SummaryPiece { write, skip };

// Loads chromosome c before scanning it, so each call replaces what g.run.work held. The scan
// writes its lines to g.run.tempFiles, so a test opens them first and closes them before reading
// the text back. A sink with just the output sends the piece to its own file; a null sink means no
// piece.
void scanPool(Genome& g, int c, SummaryPiece piece) {
    const int n = g.subjects();
    loadChromosome(g.store, g.store.workers, g.run.work, g.pool(), n, c, true);
    const FoldOverlapSink pieceFiles{g.store.output};
    scanSharedRhs(g.store, g.store.workers, g.run.poolScan(g.pool(), g.store.warnings()), g.pool(), n, c,
                  piece == SummaryPiece::write ? &pieceFiles : nullptr);
}

// chrNumber counts from 1 while the scan's c counts from 0, so a scan of c = 0 is checked with
// chrNumber 1, which ends in "_chr001.txt".
std::string piecePath(const Genome& g, const char* pool, int chrNumber) {
    char name[64];
    std::snprintf(name, sizeof name, "/QZ_FoldOverlap_Summary_%s_chr%03d.txt", pool, chrNumber);
    return g.dir.path + name;
}

}  // namespace

// Subject 2 is H at SNPs 1 and 5. A stretch runs from H to H with both ends in it, so 0..1 and
// 5..6 are 1 cM each and fall below the cutoff, while 1..5 is 4 cM and stays. Its line therefore
// shows 4.00 and 4 / 6 = 0.6667.
TEST(FoldOverlap, CountsSubjectsInsideRegionsOnly) {
    // Three subjects on 7 SNPs at cutoff 2; subject 3 is not selected.
    Genome g({evenSnps(7)}, {{"AAAAAAA"}, {"AHAAAHA"}, {"AAAAAAA"}}, 2);
    g.run.selected[kPatients][2] = 0;
    g.store.regions.included = {Region{1, 5}};
    g.store.regions.count = 1;
    // SNP 0 lies outside region 1..5, so the 0 expected below shows that slots outside the regions
    // are reset too.
    g.run.overlaps.slot[kPatients][0] = 9;  // cleared by the scan
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    scanPool(g, 0, SummaryPiece::skip);
    closeTempFiles(g.run.tempFiles);
    // Subject 1 covers 0..6, subject 2 covers 1..5.
    const std::vector<int> want = {0, 2, 2, 2, 2, 2, 0};
    // Subject 1 also covers SNPs 0 and 6, yet both expect 0 because the region holds 1..5, ends
    // included. Column 2, the deselected subject, must stay uncovered although its genotypes equal
    // subject 1's.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(g.run.overlaps.slot[kPatients][i], static_cast<uint64_t>(want[i])) << i;
        EXPECT_EQ(g.run.overlaps.count(kPatients, i), want[i]) << i;
        EXPECT_EQ(g.run.work.inRHSAt(i, 2), 0) << i;
    }
    EXPECT_EQ(g.run.maxOverlapOfChr[0], 2u);
    // The unselected subject gets no line.
    EXPECT_EQ(g.tempText(0),
              "(1)\t     2.00\tst1.txt\t       6.00\t   1.0000\t             7\t       0.6747\t       0.0000\n"
              "(2)\t     2.00\tst2.txt\t       4.00\t   0.6667\t             7\t       0.6747\t       0.2857\n");
    EXPECT_FALSE(std::filesystem::exists(piecePath(g, "PatientPool", 1)));
}

// The H at SNP 2 ends stretch 0..2 and starts 2..4. Each is exactly 2 cM, which meets the cutoff,
// so both count. Adding one per stretch would give SNP 2 a coverage of 2 and an overlap of 4; the
// scan must give 1 and 2, as at the other SNPs.
TEST(FoldOverlap, SharedHetSnpCountsOnce) {
    Genome g({evenSnps(5)}, {{"AAHAA"}, {"AAHAA"}}, 2);
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    scanPool(g, 0, SummaryPiece::skip);
    closeTempFiles(g.run.tempFiles);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.run.work.inRHSAt(i, 0), 1) << i;
        EXPECT_EQ(g.run.overlaps.slot[kPatients][i], 2u) << i;
    }
    EXPECT_EQ(g.run.maxOverlapOfChr[0], 2u);
}

// SNP indices run on through the genome, 0..2 and then 3..5, so region 1..4 crosses the border.
// The subject covers all of chromosome 1 (2 cM at cutoff 1), so clipping the region instead of
// dropping it would give SNPs 1 and 2 an overlap of 1.
TEST(FoldOverlap, RegionAcrossChromosomesIsSkipped) {
    Genome g({evenSnps(3), evenSnps(3)}, {{"AAA", "AAA"}}, 1);
    g.store.regions.included = {Region{1, 4}};
    g.store.regions.count = 1;
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    scanPool(g, 0, SummaryPiece::skip);
    closeTempFiles(g.run.tempFiles);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.run.overlaps.slot[kPatients][i], 0u);
    EXPECT_EQ(g.run.maxOverlapOfChr[0], 0u);
}

TEST(FoldOverlap, SameAsCountingCoverageMarks) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 10; ++round) {
        const int count = 200, n = 9;
        std::vector<SnpPosition> snps;
        // The genetic map rises by 0.05 cM per SNP throughout, while the physical position jumps
        // by 401,000 from SNP 99 to SNP 100.
        for (int i = 0; i < count; ++i)
            snps.push_back(SnpPosition{1000 * (i + 1) + (i >= 100 ? 400000 : 0), 0.5 + 0.05 * i});
        std::vector<std::vector<std::string>> geno;
        for (int s = 0; s < n; ++s) {
            std::string x;
            for (int i = 0; i < count; ++i) x.push_back(u(rng) < 0.08 ? 'H' : 'A');
            geno.push_back({x});
        }
        // The cutoff cycles through 0.3, 0.5 and 0.7 cM, which is 6, 10 and 14 steps of the map.
        Genome g({snps}, geno, 0.3 + 0.2 * (round % 3));
        for (int s = 0; s < n; ++s) g.run.selected[kPatients][s] = u(rng) < 0.8;
        g.store.regions.included = {Region{10, 80}, Region{90, 199}};
        g.store.regions.count = 2;
        openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
        scanPool(g, 0, SummaryPiece::skip);
        closeTempFiles(g.run.tempFiles);
        uint32_t maxSeen = 0;
        for (int i = 0; i < count; ++i) {
            int k = 0;
            // Unselected subjects need no test here, since the scan leaves their cells at 0.
            for (int s = 0; s < n; ++s) k += g.run.work.inRHSAt(i, s) == 1;
            const bool in = (i >= 10 && i <= 80) || i >= 90;
            ASSERT_EQ(g.run.overlaps.slot[kPatients][i], static_cast<uint64_t>(in ? k : 0)) << i;
            if (in && static_cast<uint32_t>(k) > maxSeen) maxSeen = static_cast<uint32_t>(k);
        }
        EXPECT_EQ(g.run.maxOverlapOfChr[0], maxSeen);
        // The marks describe the last selected subject's RHSs only.
        int lastSelected = -1;
        for (int s = 0; s < n; ++s)
            if (g.run.selected[kPatients][s] == 1) lastSelected = s;
        // With nobody selected both vectors stay 0, and so must the marks.
        std::vector<int> starts(count, 0), ends(count, 0);
        if (lastSelected >= 0) {
            std::vector<RhsInterval> rhs;
            // The chromosome is still loaded in g.run.work, so the subject's stretches can be
            // worked out again with the cutoff the scan used.
            findRhs(g.store, g.store.workers, g.run.work, lastSelected, 0, g.run.cutoff, rhs);
            for (const RhsInterval& iv : rhs) starts[iv.start] = ends[iv.end] = 1;
        }
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(g.run.marks.start[i], starts[i]) << i;
            ASSERT_EQ(g.run.marks.end[i], ends[i]) << i;
        }
    }
}

TEST(FoldOverlap, LongChromosomeIsTheSameOnEveryThreadCount) {
    // 20,000 SNPs (several stretches of records filled side by side), two
    // regions that overlap each other and a third near the end: the fold
    // overlap is the covering subjects' count inside them and 0 outside.
    std::mt19937 rng(99);
    const int count = 20000, n = 4;
    std::vector<SnpPosition> snps;
    for (int i = 0; i < count; ++i) snps.push_back(SnpPosition{1000 * (i + 1), 0.01 * i});
    std::vector<std::vector<std::string>> geno;
    for (int s = 0; s < n; ++s) {
        std::string x;
        for (int i = 0; i < count; ++i) x.push_back(rng() % 100 < 2 ? 'H' : 'A');
        geno.push_back({x});
    }
    // The genotypes are drawn once, outside this loop, so both thread counts see the same data; a
    // new Genome keeps the first scan's results out of the second.
    for (int threads : {1, 3}) {
        Genome g({snps}, geno, 0.05);
        g.store.settings.threads = threads;
        g.store.workers.start(threads);
        // SNPs 8000..9000 lie in two regions but must be counted once, so the check below treats
        // the first two as 5..12000.
        g.store.regions.included = {Region{5, 9000}, Region{8000, 12000}, Region{15000, 19990}};
        g.store.regions.count = 3;
        openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
        scanPool(g, 0, SummaryPiece::skip);
        closeTempFiles(g.run.tempFiles);
        uint32_t maxSeen = 0;
        for (int i = 0; i < count; ++i) {
            int k = 0;
            for (int s = 0; s < n; ++s) k += g.run.work.inRHSAt(i, s) == 1;
            const bool in = (i >= 5 && i <= 12000) || (i >= 15000 && i <= 19990);
            ASSERT_EQ(g.run.overlaps.slot[kPatients][i], static_cast<uint64_t>(in ? k : 0)) << i;
            ASSERT_EQ(g.run.overlaps.count(kPatients, i), in ? k : 0) << i;
            if (in && static_cast<uint32_t>(k) > maxSeen) maxSeen = static_cast<uint32_t>(k);
        }
        // Without any coverage the checks above would all pass on zeros.
        EXPECT_GT(maxSeen, 0u);
        EXPECT_EQ(g.run.maxOverlapOfChr[0], maxSeen) << threads << " threads";
    }
}

TEST(FoldOverlapPiece, BytesWithHeaderOnFirstChromosomeOnly) {
    // Chromosome 1: SNPs at 1.5, 2.25, 3.125 cM, region = SNPs 0 and 1;
    // chromosome 2: span 0.1, below the cutoff.
    Genome g({{{1000, 1.5}, {2000, 2.25}, {3000, 3.125}}, {{1000, 0.1}, {2000, 0.2}}}, {{"AAA", "AH"}, {"AHA", "AA"}},
             1);
    // Makes one row differ from the 0.5 of the others; 0.125 is exact in a float.
    g.store.snps.records[1].freqA = 0.125f;
    g.store.regions.included = {Region{0, 1}, Region{3, 4}};
    g.store.regions.count = 2;
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    scanPool(g, 0, SummaryPiece::write);
    scanPool(g, 1, SummaryPiece::write);
    closeTempFiles(g.run.tempFiles);
    EXPECT_EQ(readFile(piecePath(g, "PatientPool", 1)),
              "chr\tpos\tgen map\trsID\t'A' frequency\tst1.txt\tst2.txt\toverlaps\tNo.\n"
              "1\t1000\t1.500000\trs1\t0.500000\t1\t0\t1\t0\n"
              "1\t2000\t2.250000\trs2\t0.125000\t1\t0\t1\t1\n"
              "1\t3000\t3.125000\trs3\t0.500000\t(1)\t(0)\t(0)\t2\n");
    EXPECT_EQ(readFile(piecePath(g, "PatientPool", 2)),
              "2\t1000\t0.100000\trs4\t0.500000\t0\t0\t0\t3\n"
              "2\t2000\t0.200000\trs5\t0.500000\t0\t0\t0\t4\n");
    EXPECT_EQ(g.run.maxOverlapOfChr[0], 1u);
    EXPECT_EQ(g.run.maxOverlapOfChr[1], 0u);
}

TEST(FoldOverlapPiece, ControlPoolNameAndFailure) {
    Genome g({evenSnps(3)}, {{"AAA"}}, 1, kControls);
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    scanPool(g, 0, SummaryPiece::write);
    closeTempFiles(g.run.tempFiles);
    EXPECT_EQ(readFile(piecePath(g, "ControlPool", 1)).substr(0, 4), "chr\t");
    // This directory does not exist, so opening the piece fails. The chromosome scanned above is
    // still in g.run.work, so the writer can be called directly.
    g.store.settings.outputDir = g.dir.path + "/missing";
    try {
        writeFoldOverlapSummaryPiece(FoldOverlapSink{g.store.output}, g.store, g.store.workers, g.run.work, g.run.overlaps, kControls, 1, 0);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "ERROR: Can't output\"" + g.dir.path + "/missingQZ_FoldOverlap_Summary_ControlPool_chr001.txt\n" +
                                   g.dir.path + "/missing/QZ_FoldOverlap_Summary_ControlPool_chr001.txt: No such file or directory\n");
    }
}

// An empty chromosome keeps its place with a null handle and no file, so file numbers follow the
// chromosome index from 0: 000 and 002, with a gap at 001. Closing leaves the files on disk, where
// the RHS summary reads them back by name.
TEST(TempFiles, OneFilePerNonEmptyChromosomeAndOpenFailure) {
    Genome g({evenSnps(3), {}, evenSnps(2)}, {{"AAA", "", "AA"}}, 1);
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    EXPECT_NE(g.run.tempFiles[0], nullptr);
    EXPECT_EQ(g.run.tempFiles[1], nullptr);
    EXPECT_NE(g.run.tempFiles[2], nullptr);
    closeTempFiles(g.run.tempFiles);
    EXPECT_TRUE(std::filesystem::exists(g.dir.path + "/tempFile000.txt"));
    EXPECT_FALSE(std::filesystem::exists(g.dir.path + "/tempFile001.txt"));
    EXPECT_TRUE(std::filesystem::exists(g.dir.path + "/tempFile002.txt"));
    g.store.settings.outputDir = g.dir.path + "/missing";
    try {
        openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "ERROR: Cannot open temporary file.\n" + g.dir.path +
                                   "/missing/tempFile000.txt: No such file or directory\n");
    }
}

// The tested chromosome comes second, after 10 SNPs, because gTypeAt takes genome-wide indices:
// its SNP i is 10 + i. The arrays hold one column more than there are subjects, and that spare
// column must read 0.
TEST(LoadChromosome, UnpacksEverySubjectAcrossTiles) {
    std::mt19937 rng(8);
    for (int n : {1, 3, 4, 5, 9}) {
        const int count = 150;  // more than two tiles
        std::vector<std::vector<std::string>> geno(n);
        for (int s = 0; s < n; ++s) {
            std::string g;
            for (int i = 0; i < count; ++i) g.push_back(".ABH"[rng() % 4]);
            geno[s] = {std::string(10, 'A'), g};
        }
        Genome g({evenSnps(10), evenSnps(count)}, geno, 1);
        loadChromosome(g.store, g.store.workers, g.run.work, kPatients, n, 1, true);
        ASSERT_EQ(g.run.work.first, 10);
        ASSERT_EQ(g.run.work.subjects, n + 1);
        for (int s = 0; s <= n; ++s)
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(g.run.work.gTypeAt(10 + i, s), s < n ? codeOf(geno[s][1][i]) : 0) << n << " " << s << " " << i;
    }
}

TEST(LoadChromosome, CoverageStartsAtZeroWhenTheArraysAreReused) {
    // A long chromosome (many stretches) after a short one, and the short one
    // again, each time loaded over coverage left from the one before.
    const int n = 3;
    std::vector<std::vector<std::string>> geno(n, {std::string(5000, 'A'), std::string(40, 'B')});
    for (int threads : {1, 4}) {
        Genome g({evenSnps(5000), evenSnps(40)}, geno, 1);
        g.store.settings.threads = threads;
        g.store.workers.start(threads);
        // With n + 1 = 4 columns per SNP the coverage has 160, then 20,000, then 160 cells, so it
        // has to grow once and shrink once.
        for (int c : {1, 0, 1}) {
            loadChromosome(g.store, g.store.workers, g.run.work, kPatients, n, c, true);
            ASSERT_EQ(g.run.work.inRHS.size(), static_cast<size_t>(n + 1) * (c == 0 ? 5000 : 40));
            for (uint16_t v : g.run.work.inRHS) ASSERT_EQ(v, 0) << threads << " threads, chromosome " << c;
            // Leaves 7 in every cell, so a cell the next load fails to clear shows up.
            std::fill(g.run.work.inRHS.begin(), g.run.work.inRHS.end(), uint16_t{7});
        }
    }
}
