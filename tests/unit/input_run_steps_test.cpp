/*
 * Runs the input steps on small text files and checks what they leave behind, byte for byte or
 * value for value. A test writes an annotation and genotype files, points the store's settings at
 * them, then calls readAnnotation before readGenotypes, and only then the summary writers or
 * computeLocalHeterozygosity, which work on the store. fatalOf wraps the steps that can end the
 * run: an empty string means they went through, any other is the message they ended with. Where
 * thread counts vary, settings.threads is set and the workers are started with the same number
 * before the step runs.
 */
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <string>

#include "analysis/genotypeSummary.h"
#include "input/store.h"
#include "testkit.h"

using namespace trevasc;
using testkit::InputTest;

TEST_F(InputTest, GenotypeSummaryFile) {
    // Columns in: chromosome, position, frequency of 'A', rsID, map value. The summary puts them
    // in another order, with the map value third and the frequency fifth. X comes out as
    // chromosome 3 here, one after the highest autosome of this annotation, which is 2.
    const std::string a = write("annot.txt",
                                "1\t100\t0.25\trs1\t0.123456789\n1\t2000\t0.1\trs2\t1.5\n2\t5\t0.333\trs3\t2\n"
                                "X\t7\t0.9\trsX\t0.5\n");
    store.settings.poolSize[kPatients] = 2;
    // p1.txt has no line for rs2 and p 2.txt none for rs1 or rsX, so these cells must come out
    // empty with their tab kept. The blank in the second name checks that the column heading takes
    // the file name unchanged.
    store.settings.genotypeFiles[kPatients] = {write("p1.txt", "rs1\tAA\nrs3\tAB\nrsX\tBB\n"),
                                   write("p 2.txt", "rs2\tBB\nrs3\tAA\n")};
    std::filesystem::create_directory(path("out"));
    store.settings.outputDir = path("out");
    ASSERT_EQ(fatalOf([&] {
                  readAnnotation(store, a);
                  readGenotypes(store, kPatients, 2);
                  writeGenotypeSummary(store, kPatients);
              }),
              "");
    // Map value and frequency have six decimals, so 0.123456789 is rounded to 0.123457. The last
    // column is the SNP's index in the store, counted from 0.
    EXPECT_EQ(readFile(path("out/QZ_HomozygosityMapping_Summary_PatientPool.txt")),
              "chr\tpos\tgen map\trsID\t'A' frequency\tp1.txt\tp 2.txt\tNo.\n"
              "1\t100\t0.123457\trs1\t0.250000\tAA\t\t0\n"
              "1\t2000\t1.500000\trs2\t0.100000\t\tBB\t1\n"
              "2\t5\t2.000000\trs3\t0.333000\tAB\tAA\t2\n"
              "3\t7\t0.500000\trsX\t0.900000\tBB\t\t3\n");

    // A folder in the way of the file.
    store.settings.poolName[kPatients] = "Blocked";
    // A directory of the output file's own name makes opening it for writing fail whatever the
    // user's permissions, so the message is the same even for root.
    std::filesystem::create_directory(path("out/QZ_HomozygosityMapping_Summary_Blocked.txt"));
    EXPECT_EQ(fatalOf([&] { writeGenotypeSummary(store, kPatients); }),
              "ERROR: Can't output\"" + path("out") + "QZ_HomozygosityMapping_Summary_Blocked.txt\"\n" +
                  path("out/QZ_HomozygosityMapping_Summary_Blocked.txt") + ": Is a directory\n");
}

TEST_F(InputTest, BothGenotypeSummariesAtOnceAreTheFilesWrittenOneByOne) {
    // 40,000 SNPs: each file takes several blocks of rows, and the pools'
    // rows differ in length, so the second file has one block more.
    std::string annotation, calls[7];
    // The first 20,000 SNPs are on chromosome 1 and the rest on chromosome 2. The digits after
    // "0." are written without padding, so i = 5 gives 0.5 and i = 10 gives 0.10: field lengths
    // change from row to row.
    for (int i = 0; i < 40000; ++i) {
        annotation += std::to_string(1 + i / 20000) + "\t" + std::to_string(1000 + 37 * i) + "\t0." +
                      std::to_string(i % 97) + "\trs" + std::to_string(i) + "\t" + std::to_string(0.001 * i) + "\n";
        // Subject s has no line where (i + s) is a multiple of 5, which leaves a fifth of the
        // cells empty. The literal holds three strings of three bytes each, so an offset of 0, 3
        // or 6 picks AA, BB or AB: i = 1, s = 1 gives 4 % 3 = 1, offset 3, BB.
        for (int s = 0; s < 7; ++s)
            if ((i + s) % 5 != 0) calls[s] += "rs" + std::to_string(i) + "\t" + (&"AA\0BB\0AB"[3 * ((i * (s + 3)) % 3)]) + "\n";
    }
    const std::string a = write("annot.txt", annotation);
    store.settings.poolSize[kPatients] = 2;
    store.settings.poolSize[kControls] = 5;
    for (int s = 0; s < 7; ++s)
        store.settings.genotypeFiles[s < 2 ? kPatients : kControls].push_back(write("g" + std::to_string(s) + ".txt", calls[s]));
    std::filesystem::create_directory(path("one"));
    store.settings.outputDir = path("one");
    // One thread and one pool after the other give the reference bytes that the runs below must
    // reproduce.
    store.settings.threads = 1;
    ASSERT_EQ(fatalOf([&] {
                  readAnnotation(store, a);
                  readGenotypes(store, kPatients, 2);
                  readGenotypes(store, kControls, 5);
                  writeGenotypeSummary(store, kPatients);
                  writeGenotypeSummary(store, kControls);
              }),
              "");
    const std::string patients = readFile(path("one/QZ_HomozygosityMapping_Summary_PatientPool.txt"));
    const std::string controls = readFile(path("one/QZ_HomozygosityMapping_Summary_ControlPool.txt"));
    // Keeps the table large: should someone shrink the SNP count, this stops the test before the
    // comparisons lose their point with a file of 1 MiB or less.
    ASSERT_GT(patients.size(), size_t{1} << 20);
    // Each thread count writes to a directory of its own, so a file left by an earlier round can't
    // pass for this round's output.
    for (int threads : {1, 2, 7}) {
        const std::string dir = "t" + std::to_string(threads);
        std::filesystem::create_directory(path(dir));
        store.settings.outputDir = path(dir);
        store.settings.threads = threads;
        // The setting and the running workers are separate state; changing only one would leave
        // the round on a different thread count than its label says.
        store.workers.start(threads);
        ASSERT_EQ(fatalOf([&] { writeGenotypeSummaries(store); }), "");
        EXPECT_EQ(readFile(path(dir + "/QZ_HomozygosityMapping_Summary_PatientPool.txt")), patients) << threads;
        EXPECT_EQ(readFile(path(dir + "/QZ_HomozygosityMapping_Summary_ControlPool.txt")), controls) << threads;
    }

    // A folder in the way of the second file: the first is written whole and
    // the run ends with the second's message; in the way of the first: its
    // message, and the second is not made.
    store.settings.threads = 4;
    store.workers.start(4);
    std::filesystem::create_directory(path("second"));
    store.settings.outputDir = path("second");
    std::filesystem::create_directory(path("second/QZ_HomozygosityMapping_Summary_ControlPool.txt"));
    EXPECT_EQ(fatalOf([&] { writeGenotypeSummaries(store); }),
              "ERROR: Can't output\"" + path("second") + "QZ_HomozygosityMapping_Summary_ControlPool.txt\"\n" +
                  path("second/QZ_HomozygosityMapping_Summary_ControlPool.txt") + ": Is a directory\n");
    EXPECT_EQ(readFile(path("second/QZ_HomozygosityMapping_Summary_PatientPool.txt")), patients);
    std::filesystem::create_directory(path("first"));
    store.settings.outputDir = path("first");
    std::filesystem::create_directory(path("first/QZ_HomozygosityMapping_Summary_PatientPool.txt"));
    EXPECT_EQ(fatalOf([&] { writeGenotypeSummaries(store); }),
              "ERROR: Can't output\"" + path("first") + "QZ_HomozygosityMapping_Summary_PatientPool.txt\"\n" +
                  path("first/QZ_HomozygosityMapping_Summary_PatientPool.txt") + ": Is a directory\n");
    EXPECT_FALSE(std::filesystem::exists(path("first/QZ_HomozygosityMapping_Summary_ControlPool.txt")));
}

TEST_F(InputTest, AveHeteroWindowsAreCutAtChromosomeEnds) {
    std::string text;
    // Chromosome 1: 120 SNPs with varied frequencies; chromosome 2: one SNP; X: two SNPs.
    for (int i = 0; i < 120; ++i)
        text += "1\t" + std::to_string(i + 1) + "\t" + std::to_string((i % 7) / 10.0) + "\trs" + std::to_string(i) +
                "\t" + std::to_string(i + 1) + "\n";
    text += "2\t1\t0.3\trsA\t1\nX\t1\t0.4\trsB\t1\nX\t2\t0.4\trsC\t1\n";
    const std::string a = write("annot.txt", text);
    ASSERT_EQ(fatalOf([&] { readAnnotation(store, a); }), "");
    const std::vector<double> local = computeLocalHeterozygosity(store);
    ASSERT_EQ(local.size(), store.snps.records.size());
    // The frequency is taken from the stored record, not from the text, so any rounding made while
    // reading enters both sides alike.
    auto h = [&](long j) {
        const double p = store.snps.records[j].freqA;
        return 2 * p * (1 - p);
    };
    // A window is the SNP and up to 50 on either side: SNP 0 averages 0 to 50 (51 SNPs), SNP 60
    // averages 10 to 110 (101 SNPs). The comparison is exact, so computeLocalHeterozygosity must
    // arrive at the same double as adding from lo up to hi; a running sum that rounds differently
    // would fail.
    for (long i = 0; i < 120; ++i) {
        const long lo = std::max(0L, i - 50), hi = std::min(119L, i + 50);
        double sum = 0;
        for (long j = lo; j <= hi; ++j) sum += h(j);
        EXPECT_EQ(local[static_cast<size_t>(i)], sum / (hi - lo + 1)) << i;
    }
    // The lone SNP of chromosome 2 is its own window, about 2 x 0.3 x 0.7 = 0.42, with nothing
    // taken from its neighbours in the table.
    EXPECT_EQ(local[120], h(120));
    // X SNPs get 0, not the 0.48 that a frequency of 0.4 would give on an autosome.
    EXPECT_EQ(local[121], 0);
    EXPECT_EQ(local[122], 0);
}

TEST_F(InputTest, AveHeteroEqualsOneSumPerWindowOnLongAndShortChromosomesForEveryThreadCount) {
    // Chromosome 1 spans several work chunks; chromosomes 2 to 4 are shorter
    // than one window, exactly one window and one SNP more than a window.
    const long sizes[] = {40000, 37, 101, 102};
    std::string text;
    uint32_t seed = 12345;
    for (int c = 0; c < 4; ++c)
        for (long i = 0; i < sizes[c]; ++i) {
            // The unsigned arithmetic wraps at 2^32 by definition, so the fixed seed gives the
            // same frequencies on every run. The shift drops the low bits, which repeat with short
            // periods in such a generator; f lies in [0, 1).
            seed = seed * 1103515245u + 12345u;
            const double f = static_cast<double>((seed >> 8) % 1000000) / 1000000.0;
            text += std::to_string(c + 1) + "\t" + std::to_string(i + 1) + "\t" + std::to_string(f) + "\trs" +
                    std::to_string(c) + "_" + std::to_string(i) + "\t" + std::to_string(i + 1) + "\n";
        }
    text += "X\t1\t0.4\trsX\t1\n";
    const std::string a = write("annot.txt", text);
    ASSERT_EQ(fatalOf([&] { readAnnotation(store, a); }), "");
    for (int threads : {1, 3, 16}) {
        std::vector<double> local(store.snps.records.size(), -1);
        store.settings.threads = threads;
        store.workers.start(threads);
        local = computeLocalHeterozygosity(store);
        // first and last are the table indices of one chromosome's ends: 0 to 39999, 40000 to
        // 40036, 40037 to 40137, 40138 to 40239. On the third only the middle SNP has a full
        // window, on the fourth the two middle ones. The X row at 40240 is not compared here.
        long first = 0;
        for (long size : sizes) {
            const long last = first + size - 1;
            for (long i = first; i <= last; ++i) {
                const long lo = std::max(first, i - 50), hi = std::min(last, i + 50);
                double sum = 0;
                for (long j = lo; j <= hi; ++j) {
                    const double p = store.snps.records[j].freqA;
                    sum += 2 * p * (1 - p);
                }
                ASSERT_EQ(local[static_cast<size_t>(i)], sum / static_cast<double>(hi - lo + 1))
                    << "SNP " << i << ", " << threads << " threads";
            }
            first = last + 1;
        }
    }
}

TEST_F(InputTest, GenotypeSummaryRowsEqualPrintfForEverySubjectCountAndThreadCount) {
    // Every call at every subject position, pool sizes around the four
    // subjects of a genotype byte, odd positions and map values.
    std::string text;
    const int snps = 300;
    for (int i = 0; i < snps; ++i)
        text += std::to_string(1 + i / 150) + "\t" + std::to_string(1000003 * (i + 1) % 2147483647) + "\t" +
                std::to_string((i % 101) / 100.0) + "\trs" + std::to_string(i * 37) + "\t" +
                std::to_string(0.0000005 + i * 0.987654321) + "\n";
    const std::string a = write("annot.txt", text);
    static const char* const calls[4] = {"--", "AA", "BB", "AB"};
    std::filesystem::create_directory(path("out"));
    // 4 and 8 subjects fill their genotype bytes exactly, 5, 9 and 13 put a single subject into a
    // further byte, and 1 and 3 leave the only byte partly used.
    for (int n : {1, 3, 4, 5, 8, 9, 13}) {
        // A new store for each pool size, because genotypeFiles is appended to below and would
        // otherwise keep the files of the previous size.
        Store s;
        s.err = errFile;
        s.settings.outputDir = path("out");
        s.settings.poolSize[kPatients] = n;
        for (int q = 0; q < n; ++q) {
            std::string g;
            // q * q % 4 is 0 for even q and 1 for odd q, so neighbouring subjects differ at every
            // SNP: at i = 2 subject 0 has BB and subject 1 has AB.
            for (int i = 0; i < snps; ++i) g += "rs" + std::to_string(i * 37) + "\t" + calls[(i + q * q) % 4] + "\n";
            s.settings.genotypeFiles[kPatients].push_back(write("s" + std::to_string(q) + ".txt", g));
        }
        ASSERT_EQ(fatalOf([&] {
                      readAnnotation(s, a);
                      readGenotypes(s, kPatients, n);
                  }),
                  "");
        std::string want = "chr\tpos\tgen map\trsID\t'A' frequency\t";
        for (int q = 0; q < n; ++q) want += "s" + std::to_string(q) + ".txt\t";
        want += "No.\n";
        char buf[512];
        for (long i = 0; i < s.snps.count; ++i) {
            const SnpRecord& r = s.snps.records[static_cast<size_t>(i)];
            std::snprintf(buf, sizeof buf, "%d\t%ld\t%f\t%s\t%f\t", r.chr, static_cast<long>(r.pos), r.genMap,
                          r.rsId.c_str(), static_cast<double>(r.freqA));
            want += buf;
            for (int q = 0; q < n; ++q) {
                // The expected call comes from the packed genotypes, so this checks the writing,
                // not the reading. Code 0, read from "--", is written as an empty cell; 1, 2 and 3
                // index the table of texts.
                const int code = genotypeAt(s.genotypes.of(kPatients, i), static_cast<unsigned>(q));
                want += code == 0 ? "\t" : std::string(calls[code]) + "\t";
            }
            std::snprintf(buf, sizeof buf, "%ld\n", i);
            want += buf;
        }
        // The expected text is built once per pool size, and both thread counts overwrite the same
        // output file.
        for (int threads : {1, 3}) {
            s.settings.threads = threads;
            s.workers.start(threads);
            ASSERT_EQ(fatalOf([&] { writeGenotypeSummary(s, kPatients); }), "");
            EXPECT_EQ(readFile(path("out/QZ_HomozygosityMapping_Summary_PatientPool.txt")), want)
                << n << " subjects, " << threads << " threads";
        }
    }
}
