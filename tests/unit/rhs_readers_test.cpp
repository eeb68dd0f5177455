// The RHS detection and summary on a store filled by the real input readers.
#include "testkit.h"

using namespace testkit;

namespace {

// Binary mode keeps each "\n" a single byte on every platform. The stream is a temporary, so it is
// flushed and closed at the end of the statement, before a reader opens the path.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

// The genome of the summary-table case, read from files: chromosome 1 with 5
// SNPs at 1..5 cM, chromosome 2 with one SNP, chromosome 3 with 7 SNPs at
// 0.5..6.5 cM, X with two SNPs; every 'A' frequency 0.5; cutoff 2.
TEST(RhsWithReaders, SummaryTableOfFilesReadFromDisk) {
    TempDir dir;
    std::string annotation;
    // Columns are chromosome, bp position, 'A' frequency, SNP name and cM. For i = 0 the line is
    // 1, 1000, 0.5, rs10, 1.
    for (int i = 0; i < 5; ++i) annotation += "1\t" + std::to_string(1000 * (i + 1)) + "\t0.5\trs1" + std::to_string(i) + "\t" + std::to_string(i + 1) + "\n";
    annotation += "2\t1000\t0.5\trs20\t3\n";
    for (int i = 0; i < 7; ++i) annotation += "3\t" + std::to_string(1000 * (i + 1)) + "\t0.5\trs3" + std::to_string(i) + "\t" + std::to_string(i) + ".5\n";
    annotation += "X\t1000\t0.5\trsX1\t1\nX\t2000\t0.5\trsX2\t2\n";
    writeText(dir.path + "/annotation.txt", annotation);
    // P1: AABBA | AB | A H A A A H A;  P2: A H A H A | AA | no calls.
    const char* calls1[] = {"AA", "AA", "BB", "BB", "AA"};
    // The calls at 1.5 and 5.5 cM split this chromosome into runs of 1, 4 and 1 cM. Only the
    // middle one reaches the cutoff of 2, hence 4.00 and 4/6 = 0.6667 below.
    const char* calls3[] = {"AA", "AB", "AA", "AA", "AA", "AB", "AA"};
    std::string p1, p2;
    for (int i = 0; i < 5; ++i) p1 += "rs1" + std::to_string(i) + "\t" + calls1[i] + "\n";
    p1 += "rs20\tAB\n";
    for (int i = 0; i < 7; ++i) p1 += "rs3" + std::to_string(i) + "\t" + calls3[i] + "\n";
    // Heterozygous at 2 and 4 cM: the run between them is exactly 2 cM, so this also checks that a
    // run equal to the cutoff is kept.
    const char* calls2[] = {"AA", "AB", "AA", "AB", "AA"};
    for (int i = 0; i < 5; ++i) p2 += "rs1" + std::to_string(i) + "\t" + calls2[i] + "\n";
    // Chromosome 3 is left out on purpose: without calls nothing ends a run, so P2 is expected to
    // conserve all 6 cM there with 0 SNPs.
    p2 += "rs20\tAA\nrsX1\tAB\n";
    std::filesystem::create_directory(dir.path + "/out");
    writeText(dir.path + "/P1.txt", p1);
    writeText(dir.path + "/P2.txt", p2);

    Store store;
    FILE* err = std::tmpfile();
    store.err = err;
    store.settings.outputDir = dir.path + "/out";
    store.settings.poolSize[kPatients] = 2;
    store.settings.genotypeFiles[kPatients] = {dir.path + "/P1.txt", dir.path + "/P2.txt"};
    readAnnotation(store, dir.path + "/annotation.txt");
    store.regions.count = buildRegions(store, "", "", store.snps.chrStart[store.snps.lastChromosome - 1]);
    readGenotypes(store, kPatients, 2);
    // Fatal on failure, since the steps below index per-chromosome data on the basis of this
    // count; X is the fourth.
    ASSERT_EQ(store.snps.lastChromosome, 4);

    trevasc::Run run;
    run.cutoff = 2;
    const int analysed = store.snps.analysedChromosomes();
    // Indexed by chromosome from 0, while the subject vectors below have one entry for each of the
    // two patients.
    run.maxOverlapOfChr.assign(analysed, 0);
    run.selected[kPatients].assign(2, 1);
    run.coveredFraction[kPatients].assign(2, 0);
    run.fitSnpResults(store.snps);  // as the run sequence does after the annotation
    openTempFiles(store, store.output, run.tempFileStem, run.tempFiles);
    const trevasc::FoldOverlapSink pieceFiles{store.output};
    for (int c = 0; c < analysed; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        loadChromosome(store, store.workers, run.work, kPatients, 2, c, true);
        scanSharedRhs(store, store.workers, run.poolScan(kPatients, store.warnings()), kPatients, 2, c, &pieceFiles);
        releaseChromosome(run.work);
    }
    closeTempFiles(run.tempFiles);
    // Messages already written to err come before this offset; cutting there leaves only the
    // summary table to compare.
    const long before = std::ftell(err);
    printRhsSummary(store, store.output, store.err, run.summaryParts(kPatients), kPatients);
    std::string table = captured(err).substr(static_cast<size_t>(before));
    std::fclose(err);

    EXPECT_EQ(readFile(dir.path + "/out/tempFile000.txt"),
              "(1)\t     2.00\tP1.txt\t       4.00\t   1.0000\t             5\t       0.6446\t       0.0000\n"
              "(2)\t     2.00\tP2.txt\t       2.00\t   0.5000\t             5\t       0.6446\t       0.4000\n");
    // One SNP spans 0 cM, so chromosome 2 adds no line.
    EXPECT_EQ(readFile(dir.path + "/out/tempFile001.txt"), "");
    EXPECT_EQ(readFile(dir.path + "/out/tempFile002.txt"),
              "(1)\t     2.00\tP1.txt\t       4.00\t   0.6667\t             7\t       0.6747\t       0.2857\n"
              "(2)\t     2.00\tP2.txt\t       6.00\t   1.0000\t             0\t       1.0000\t          nan\n");
    // Lengths and SNP counts are sums over chromosomes 1 and 3, and the ratio is 8 of 4 + 6 cM; X
    // is not in it. The FP columns are means weighted by chromosome length: for P1, type B is (4 *
    // 0 + 6 * 0.2857) / 10 = 0.171. P2's nan on chromosome 3 carries through to its mean.
    EXPECT_EQ(table,
              "(St1)\t'Cutoff(cM)'\t'File names'\t'cM conserved'\t 'Ratio'\t'No. SNP'\t'Type A FP'\t'Type B FP'\n"
              "(1)\t2.00\tP1.txt\t8.0\t0.800\t12\t0.663\t0.171\n"
              "(2)\t2.00\tP2.txt\t8.0\t0.800\t5\t0.858\tnan\n");
    EXPECT_DOUBLE_EQ(run.coveredFraction[kPatients][0], 0.8);
    // Chromosome 1: both subjects cover SNPs 1..3 (P1 the whole chromosome).
    EXPECT_EQ(readFile(dir.path + "/out/QZ_FoldOverlap_Summary_PatientPool_chr001.txt"),
              "chr\tpos\tgen map\trsID\t'A' frequency\tP1.txt\tP2.txt\toverlaps\tNo.\n"
              "1\t1000\t1.000000\trs10\t0.500000\t1\t0\t1\t0\n"
              "1\t2000\t2.000000\trs11\t0.500000\t1\t1\t2\t1\n"
              "1\t3000\t3.000000\trs12\t0.500000\t1\t1\t2\t2\n"
              "1\t4000\t4.000000\trs13\t0.500000\t1\t1\t2\t3\n"
              "1\t5000\t5.000000\trs14\t0.500000\t1\t0\t1\t4\n");
    // The last column runs on from chromosome 1, which ended at 4, and the header stands only in
    // the first file.
    EXPECT_EQ(readFile(dir.path + "/out/QZ_FoldOverlap_Summary_PatientPool_chr002.txt"),
              "2\t1000\t3.000000\trs20\t0.500000\t0\t0\t0\t5\n");
    EXPECT_EQ(run.maxOverlapOfChr[0], 2u);
    EXPECT_EQ(run.maxOverlapOfChr[2], 2u);  // P2 without calls covers the whole chromosome
}
