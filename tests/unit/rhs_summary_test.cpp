// RHS summary table: read-back of the temporary RHS files, rows and fCons.
#include "testkit.h"

using namespace testkit;

namespace {

const char* kHeader =
    "(St1)\t'Cutoff(cM)'\t'File names'\t'cM conserved'\t 'Ratio'\t'No. SNP'\t'Type A FP'\t'Type B FP'\n";

// Runs the pool's scan over every chromosome and the summary table.
void scanAndSummarise(Genome& g) {
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    for (int c = 0; c < g.store.snps.analysedChromosomes(); ++c) {
        if (g.store.snps.chrEmpty(c)) continue;
        loadChromosome(g.store, g.store.workers, g.run.work, g.pool(), g.subjects(), c, true);
        scanSharedRhs(g.store, g.store.workers, g.run.poolScan(g.pool(), g.store.warnings()), g.pool(), g.subjects(), c,
                      nullptr);
        releaseChromosome(g.run.work);
    }
    closeTempFiles(g.run.tempFiles);
    printRhsSummary(g.store, g.store.output, g.store.err, g.run.summaryParts(g.pool()), g.pool());
}

// Chromosome 1: 5 SNPs at 1..5 cM; chromosome 2: one SNP; chromosome 3: 7
// SNPs at 0.5..6.5 cM.  G = 4 + 0 + 6 = 10.  Cutoff 2.
//   subject 1: chr 1 S 4 (A 0.6446, B 0), chr 3 S 4 (A 0.6747, B 0.2857), n 5 + 7
//   subject 2: chr 1 S 2 (A 0.6446, B 0.4), chr 3 no calls: S 6, A 1, B nan
Genome threeChromosomes() {
    return Genome({evenSnps(5), {{1000, 3}}, evenSnps(7, 0.5)}, {{"AABBA", "H", "AHAAAHA"}, {"AHAHA", "A", "......."}},
                  2);
}

}  // namespace

TEST(RhsSummary, RowsAndCoveredFractions) {
    Genome g = threeChromosomes();
    scanAndSummarise(g);
    // A: (0.6446 * 4 + 0.6747 * 6) / 10 = 0.66266; B: 0.2857 * 6 / 10 = 0.17142.
    // A: (0.6446 * 4 + 1 * 6) / 10 = 0.85784; B: nan.
    EXPECT_EQ(g.errText(), std::string(kHeader) +
                               "(1)\t2.00\tst1.txt\t8.0\t0.800\t12\t0.663\t0.171\n"
                               "(2)\t2.00\tst2.txt\t8.0\t0.800\t5\t0.858\tnan\n");
    EXPECT_DOUBLE_EQ(g.run.coveredFraction[kPatients][0], 0.8);
    EXPECT_DOUBLE_EQ(g.run.coveredFraction[kPatients][1], 0.8);
    // The one-SNP chromosome's file exists and is empty.
    EXPECT_EQ(g.tempText(1), "");
}

TEST(RhsSummary, SelectionShowsOnlyChosenSubjects) {
    Genome g({evenSnps(5), evenSnps(5)}, {{"AAAAA", "AAAAA"}, {"AAHAA", "AAAAA"}, {"AAAAA", "AHAAA"}}, 1);
    g.run.selected[kPatients] = {0, 1, 0};
    g.run.coveredFraction[kPatients] = {0.5, 0.5, 0.5};
    scanAndSummarise(g);
    // Subject 2: 4 + 4 cM of 8; d = 4 / 2.5 = 1.6, Type A = 1.625 e^-0.625,
    // chr 1 h = 1: B = 1.6 / 4 = 0.4; chr 2 B = 0.  Means: 0.870, 0.200.
    EXPECT_EQ(g.errText(), std::string(kHeader) + "(2)\t1.00\tst2.txt\t8.0\t1.000\t10\t0.870\t0.200\n");
    EXPECT_EQ(g.run.coveredFraction[kPatients], (std::vector<double>{0, 1, 0}));
}

TEST(RhsSummary, QuarterCovered) {
    // Two chromosomes of 4 cM; the subject's RHS covers 2 cM.
    Genome g({evenSnps(5), evenSnps(5)}, {{"AHAHA", "AHHHA"}}, 2);
    scanAndSummarise(g);
    EXPECT_NE(g.errText().find("\t2.0\t0.250\t10\t"), std::string::npos) << g.errText();
    EXPECT_DOUBLE_EQ(g.run.coveredFraction[kPatients][0], 0.25);
}

TEST(RhsSummary, GenomeWithoutLinesRunsToTheEnd) {
    // Only a one-SNP chromosome and a chromosome of span 0: no lines at all.
    Genome g({{{1000, 3}}, {{1000, 2}, {5000, 2}}}, {{"A", "AA"}, {"H", "AH"}}, 1);
    scanAndSummarise(g);
    EXPECT_EQ(g.errText(), std::string(kHeader) +
                               "(1)\t1.00\tst1.txt\t0.0\tnan\t0\tnan\tnan\n"
                               "(2)\t1.00\tst2.txt\t0.0\tnan\t0\tnan\tnan\n");
    EXPECT_EQ(g.run.coveredFraction[kPatients], (std::vector<double>{0, 0}));
}

TEST(RhsSummary, MissingTemporaryFile) {
    Genome g = threeChromosomes();
    openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
    closeTempFiles(g.run.tempFiles);
    const std::string missing = tempFileName(g.store.settings, g.run.tempFileStem, 2);
    std::remove(missing.c_str());
    try {
        printRhsSummary(g.store, g.store.output, g.store.err, g.run.summaryParts(kPatients), kPatients);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "ERROR: Cannot open temporary file " + missing + ".\n");
    }
    EXPECT_EQ(g.errText(), "");
}

TEST(RhsSummary, ShortOrDamagedFile) {
    for (const char* content : {"", "(1)\t     2.00\tst1.txt\t       4.00\n"}) {
        Genome g({evenSnps(5)}, {{"AAAAA"}}, 2);
        openTempFiles(g.store, g.store.output, g.run.tempFileStem, g.run.tempFiles);
        closeTempFiles(g.run.tempFiles);
        FILE* f = std::fopen(tempFileName(g.store.settings, g.run.tempFileStem, 0).c_str(), "w");
        std::fputs(content, f);
        std::fclose(f);
        try {
            printRhsSummary(g.store, g.store.output, g.store.err, g.run.summaryParts(kPatients), kPatients);
            FAIL() << "no error for '" << content << "'";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.message(), "ERROR: Inappropriate temporary file.\n");
        }
        EXPECT_EQ(g.errText(), kHeader);
    }
}

TEST(RhsSummary, LongLabelsAndNamesAreKeptWhole) {
    Genome g({evenSnps(5)}, {{"AAAAA"}}, 2);
    const std::string name(1000, 'n');
    g.store.settings.genotypeFiles[kPatients][0] = "dir/" + name;
    scanAndSummarise(g);
    EXPECT_EQ(g.errText(), std::string(kHeader) + "(1)\t2.00\t" + name + "\t4.0\t1.000\t5\t0.645\t0.000\n");
}
