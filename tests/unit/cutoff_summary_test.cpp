// The per-step summary of the cutoff sweep: temporary RHS lines read back into
// mean rates and one table line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cutoff/stepRates.h"
#include "input/lineReader.h"
#include "rhs/runState.h"
#include "rhs/tempFiles.h"

using namespace trevasc;
using namespace trevasc::cutoff;

namespace {

struct Line {
    double typeA;
    double typeB;
};

class CutoffSummary : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pellun-summary-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        store_.settings.outputDir = dir_;
        run_.tempFileStem = "tempFileRepeat";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Chromosomes given by the genetic positions of their SNPs; the last slot
    // is X and holds one SNP.
    void chromosomes(const std::vector<std::vector<double>>& genMaps) {
        store_.snps.lastChromosome = static_cast<int>(genMaps.size()) + 1;
        store_.snps.chrStart.clear();
        store_.snps.records.clear();
        int chr = 1;
        for (const auto& chromosome : genMaps) {
            store_.snps.chrStart.push_back(static_cast<int32_t>(store_.snps.records.size()));
            for (double g : chromosome) {
                SnpRecord r;
                r.chr = chr;
                r.pos = static_cast<int32_t>(store_.snps.records.size() + 1) * 1000;
                r.genMap = g;
                store_.snps.records.push_back(r);
            }
            ++chr;
        }
        store_.snps.chrStart.push_back(static_cast<int32_t>(store_.snps.records.size()));
        SnpRecord x;
        x.chr = chr;
        x.pos = 1000;
        x.genMap = 1;
        store_.snps.records.push_back(x);
        store_.snps.chrStart.push_back(static_cast<int32_t>(store_.snps.records.size()));
        store_.snps.count = static_cast<long>(store_.snps.records.size());
    }

    // Writes the temporary file of chromosome c with one line per patient.
    void tempFile(int c, const std::string& cutoff, const std::vector<Line>& lines) {
        FILE* f = std::fopen(tempFileName(store_.settings, run_.tempFileStem, c).c_str(), "w");
        ASSERT_NE(f, nullptr);
        int q = 1;
        for (const Line& l : lines) {
            std::fprintf(f, "(%d)\t%9s\tp%d.txt\t%11.2f\t%9.4f\t%14ld\t", q, cutoff.c_str(), q, 12.5, 0.25, 100L);
            std::fprintf(f, "%13.4f\t%13.4f\n", l.typeA, l.typeB);
            ++q;
        }
        std::fclose(f);
    }
    void rawTempFile(int c, const std::string& bytes) {
        FILE* f = std::fopen(tempFileName(store_.settings, run_.tempFileStem, c).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(bytes.c_str(), f);
        std::fclose(f);
    }

    // Runs the summary; returns what it wrote, or the fatal message.
    std::string summary(int n, double& a, double& b) {
        FILE* err = std::tmpfile();
        store_.err = err;
        std::string message;
        try {
            printStepRates(store_, run_, n, a, b);
        } catch (const FatalError& e) {
            message = "fatal: " + e.message();
        }
        std::fflush(err);
        std::rewind(err);
        std::string text;
        char buf[4096];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, err)) > 0) text.append(buf, got);
        std::fclose(err);
        store_.err = stderr;
        return text + message;
    }

    std::string dir_;
    Store store_;
    trevasc::Run run_;
};

std::string expectedLine(const char* label, const char* cutoff, double a, double b) {
    const double x = std::atof(cutoff);
    char line[256];
    std::snprintf(line, sizeof line, "OutputData%s\t%s\t%.5f\t%.5f\t%.5f\t%.5f", label, cutoff, a, b,
                  1 - std::exp(-0.06 * x) * (0.06 * x + 1), 1 - std::exp(-0.1 * x) * (0.1 * x + 1));
    return line;
}

}  // namespace

// Two chromosomes of 100 cM and 50 cM with Type A rates 0.3 and 0.6 for every
// patient: the mean Type A rate is 0.4.
TEST_F(CutoffSummary, MeansAreWeightedByGeneticSpan) {
    chromosomes({{1, 40, 101}, {2, 52}});
    tempFile(0, "0.15", {{0.3, 0.01}, {0.3, 0.03}});
    tempFile(1, "0.15", {{0.6, 0.04}, {0.6, 0.0}});
    double a = 0, b = 0;
    const std::string out = summary(2, a, b);
    EXPECT_DOUBLE_EQ(a, 0.4);
    // Type B: ((0.01 * 100 + 0.04 * 50) / 150 + (0.03 * 100 + 0) / 150) / 2 = 0.02.
    EXPECT_NEAR(b, 0.02, 1e-15);
    EXPECT_EQ(out, "OutputData03\t0.15\t0.40000\t0.02000\t0.00004\t0.00011");
    EXPECT_EQ(out, expectedLine("03", "0.15", 0.4, 0.02));
}

// The step label is the cutoff text times 20 with at least two digits.
TEST_F(CutoffSummary, StepLabelComesFromTheCutoffText) {
    chromosomes({{1, 11}});
    struct Case {
        const char* cutoff;
        const char* label;
    };
    for (Case c : {Case{"0.05", "01"}, Case{"0.15", "03"}, Case{"1.00", "20"}, Case{"5.00", "100"}}) {
        tempFile(0, c.cutoff, {{0.125, 0.5}});
        double a = 0, b = 0;
        // A single patient and chromosome: the means are the line's rates.
        EXPECT_EQ(summary(1, a, b), expectedLine(c.label, c.cutoff, 0.125, 0.5));
        EXPECT_DOUBLE_EQ(a, 0.125);
        EXPECT_DOUBLE_EQ(b, 0.5);
    }
    tempFile(0, "1.00", {{0.125, 0.5}});
    double a = 0, b = 0;
    EXPECT_EQ(summary(1, a, b), "OutputData20\t1.00\t0.12500\t0.50000\t0.00173\t0.00468");
}

// Chromosomes with one SNP or a span of 0 carry no lines; they add nothing and
// do not stop the step.
TEST_F(CutoffSummary, ChromosomesWithoutLinesAreSkipped) {
    chromosomes({{5}, {1, 21}, {3, 3, 3}, {}, {2, 12}});
    tempFile(1, "0.50", {{0.2, 0.1}});
    tempFile(4, "0.50", {{0.5, 0.4}});
    double a = 0, b = 0;
    const std::string out = summary(1, a, b);
    EXPECT_DOUBLE_EQ(a, (0.2 * 20 + 0.5 * 10) / 30);
    EXPECT_DOUBLE_EQ(b, (0.1 * 20 + 0.4 * 10) / 30);
    EXPECT_EQ(out, expectedLine("10", "0.50", a, b));
}

// No chromosome can carry a line: the rates are undefined and the cutoff is
// shown as the lines would show it.
TEST_F(CutoffSummary, NoLinesAtAllGiveUndefinedRates) {
    chromosomes({{5}, {3, 3}});
    run_.cutoff = 0.35;
    double a = 0, b = 0;
    const std::string out = summary(2, a, b);
    EXPECT_TRUE(std::isnan(a));
    EXPECT_TRUE(std::isnan(b));
    EXPECT_EQ(out, "OutputData07\t0.35\tnan\tnan\t0.00022\t0.00060");
}

// A rate that is not a number reads back as one and shows as "nan".
TEST_F(CutoffSummary, UndefinedRatesShowAsNan) {
    chromosomes({{1, 11}, {1, 31}});
    rawTempFile(0, "(1)\t     2.00\tp1.txt\t      10.00\t   1.0000\t             0\t       1.0000\t          nan\n");
    tempFile(1, "2.00", {{0.25, 0.5}});
    double a = 0, b = 0;
    const std::string out = summary(1, a, b);
    EXPECT_DOUBLE_EQ(a, (1.0 * 10 + 0.25 * 30) / 40);
    EXPECT_TRUE(std::isnan(b));
    EXPECT_EQ(out, expectedLine("40", "2.00", a, 0).replace(26, 7, "nan"));
}

TEST_F(CutoffSummary, ShortOrBrokenFilesStopTheRun) {
    chromosomes({{1, 11}, {1, 31}});
    double a = 0, b = 0;
    // One patient line missing on the second chromosome.
    tempFile(0, "0.05", {{0.1, 0.1}, {0.1, 0.1}});
    tempFile(1, "0.05", {{0.1, 0.1}});
    EXPECT_EQ(summary(2, a, b), "fatal: ERROR: Inappropriate temporary file.\n");
    // A line without its rate fields.
    rawTempFile(1, "(1)\t     0.05\tp1.txt\n(2)\t     0.05\tp2.txt\n");
    EXPECT_EQ(summary(2, a, b), "fatal: ERROR: Inappropriate temporary file.\n");
    // A file that cannot be read.
    std::filesystem::remove(tempFileName(store_.settings, run_.tempFileStem, 1));
    EXPECT_EQ(summary(2, a, b),
              "fatal: ERROR: Cannot open temporary file " + dir_ + "/tempFileRepeat001.txt.\n");
}

// The lines are cut and their rates read as split() and atof() did: the same
// rates and cutoff text, or the same refusal, for lines with spaces, extra
// fields, an empty last field, a NUL byte, and rates that are no plain
// decimal.
TEST_F(CutoffSummary, LinesReadAsSplitAndAtofReadThem) {
    struct Case {
        std::string typeA, typeB, tail;  // the tail follows the eighth field
    };
    const Case cases[] = {
        {"       0.1234", "       0.0000", ""},
        {"0.5", "-0.0000", ""},
        {"  1e-3 ", "2.5E1", ""},
        {"+0.25", "0x1p-2", ""},
        {"nan", "-inf", ""},
        {"0.1x", "\v0.75", ""},
        {"12345678901234567890.5", "0.00000000000000000000000001", ""},
        {"0.2", "", ""},
        {"0.2", "0.3", "\textra\tfields"},
        {"0.2", "0.3", std::string("\0tail", 5)},
    };
    chromosomes({{1, 11}});
    for (const Case& c : cases) {
        std::string line = "(1)\t     2.00\tp1.txt\t      10.00\t   1.0000\t             0\t";
        line += c.typeA + "\t" + c.typeB + c.tail;
        // The reference: the line cut by split() and its fields read by atof().
        std::string copy = line;
        char* fields[kMaxFields];
        ASSERT_GE(split(copy.data(), fields, "\t", kMaxFields), 8);
        const double wantA = std::atof(fields[6]), wantB = std::atof(fields[7]);
        const std::string wantCutoff = fields[1];
        FILE* f = std::fopen(tempFileName(store_.settings, run_.tempFileStem, 0).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        std::fclose(f);
        double a = 0, b = 0;
        const std::string out = summary(1, a, b);
        // One patient on one chromosome of 10 cM: the means are the rates
        // through the same sums.
        const double meanA = (0.0 + wantA * 10) / 10, meanB = (0.0 + wantB * 10) / 10;
        if (std::isnan(meanA)) {
            EXPECT_TRUE(std::isnan(a)) << c.typeA;
        } else {
            EXPECT_EQ(a, meanA) << c.typeA;
        }
        if (std::isnan(meanB)) {
            EXPECT_TRUE(std::isnan(b)) << c.typeB;
        } else {
            EXPECT_EQ(b, meanB) << c.typeB;
        }
        EXPECT_EQ(out.substr(0, out.find('\t', 13)), "OutputData40\t" + wantCutoff) << line;
    }
    // Seven fields, or a NUL byte before the eighth: refused.
    for (const std::string& bad : {std::string("(1)\t2.00\tp\t1\t1\t0\t0.5\n"),
                                   std::string("(1)\t2.00\tp\t1\t1\t0\t0.5") + '\0' + "\t0.5\n"}) {
        FILE* f = std::fopen(tempFileName(store_.settings, run_.tempFileStem, 0).c_str(), "w");
        std::fwrite(bad.data(), 1, bad.size(), f);
        std::fclose(f);
        double a = 0, b = 0;
        EXPECT_EQ(summary(1, a, b), "fatal: ERROR: Inappropriate temporary file.\n");
    }
}

// Several chromosomes' files failing in one step: the run ends as when the
// files are opened in chromosome order, all before any is read, whatever the
// thread count: a file that cannot be opened is reported first (the lowest
// chromosome's name), then a short or broken one.
TEST_F(CutoffSummary, TheFailureOfTheLowestChromosomeIsReported) {
    enum class File { good, missing, shortOfLines, broken };
    struct Case {
        std::vector<File> files;  // per chromosome
        std::string message;      // after "fatal: ERROR: "
    };
    const std::string missing1 = "Cannot open temporary file " + dir_ + "/tempFileRepeat001.txt.\n";
    const std::string missing2 = "Cannot open temporary file " + dir_ + "/tempFileRepeat002.txt.\n";
    const Case cases[] = {
        {{File::good, File::missing, File::good, File::missing}, missing1},
        {{File::broken, File::good, File::missing, File::missing}, missing2},
        {{File::shortOfLines, File::good, File::good, File::missing}, "Cannot open temporary file " + dir_ +
                                                                          "/tempFileRepeat003.txt.\n"},
        {{File::good, File::broken, File::good, File::shortOfLines}, "Inappropriate temporary file.\n"},
    };
    chromosomes({{1, 11}, {1, 21}, {1, 31}, {1, 41}});
    for (const Case& c : cases) {
        for (int threads : {1, 3, 4}) {
            store_.settings.threads = threads;
            store_.workers.start(threads);
            for (size_t k = 0; k < c.files.size(); ++k) {
                const int chr = static_cast<int>(k);
                std::filesystem::remove(tempFileName(store_.settings, run_.tempFileStem, chr));
                if (c.files[k] == File::good) tempFile(chr, "0.05", {{0.1, 0.1}, {0.2, 0.2}});
                if (c.files[k] == File::shortOfLines) tempFile(chr, "0.05", {{0.1, 0.1}});
                if (c.files[k] == File::broken) rawTempFile(chr, "(1)\t0.05\n(2)\t0.05\n");
            }
            double a = 0, b = 0;
            EXPECT_EQ(summary(2, a, b), "fatal: ERROR: " + c.message) << threads << " threads";
        }
    }
}
