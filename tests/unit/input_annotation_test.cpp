/*
 * Runs the annotation reader on hand-written and generated texts and compares its error messages,
 * stored SNP table, rs ID index and memory figures with exact expected values. A test passes a
 * text to the fixture's read(), which writes it to a file and returns the fatal message, empty
 * when the reading went through; messages() and the store then show what the reading left. X takes
 * the slot after the highest autosome, so texts usually end with an X line: without one the
 * highest chromosome present is taken as X. A store keeps its state between reads, so tests that
 * need a clean one assign a new Store and then set err again. The last tests repeat a reading on
 * several thread counts, with the run on one thread, which must come first, as the reference.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "input/lineReader.h"
#include "input/store.h"
#include "testkit.h"

using namespace trevasc;
using testkit::InputTest;

namespace {

// Adds two helpers to InputTest, which supplies the store, the error file and the file writing.
// read() leaves its results in the shared store, so a second read() in a test starts from what the
// first one left unless the store is replaced.
class Annotation : public InputTest {
protected:
    // The text goes to the file as it stands, so tests control tabs, line ends and a missing last
    // line end. An expected "" means the reading finished, even if it refused lines: those are
    // reported in messages(), not here.
    std::string read(const std::string& text, const InputOptions& options = {}) {
        const std::string file = write("annot.txt", text);
        return fatalOf([&] { readAnnotation(store, file, options); });
    }
    // The messages of the second pass: between "Annotation data read = " and
    // the "Number of SNPs read" line.
    static std::string lineReport(const std::string& m) {
        // The leading newline belongs to the marker, so the report starts right at the first
        // progress number, usually "0  ".
        const std::string head = "\nAnnotation data read = ";
        size_t a = m.find(head);
        size_t b = m.find("\nNumber of SNPs read");
        // "?" cannot be mistaken for an empty report, so a missing marker fails the comparison and
        // does not pass unnoticed.
        if (a == std::string::npos || b == std::string::npos) return "?";
        return m.substr(a + head.size(), b - a - head.size());
    }
};

// Follows the messages of a refused line, once per line however many checks failed, and whatever
// the error was. It has no line end, so the next progress number or error continues on the same
// output line.
const char* const kTrailer = "ERROR: Genetic Map value error  ";

}  // namespace

// Map position 0.4 comes after 0.5 on the same chromosome, so rs2 is dropped. The third line is
// then compared with the last stored line, rs1, and 0.6 passes.
TEST_F(Annotation, InvertedGeneticPositionsDropTheSecondLine) {
    EXPECT_EQ(read("1\t10\t0.2\trs1\t0.5\n1\t20\t0.3\trs2\t0.4\n1\t30\t0.3\trs3\t0.6\nX\t1\t0.5\trsX\t1\n"), "");
    const std::string m = messages();
    EXPECT_EQ(lineReport(m), std::string("0  ERROR: Genetic Map value error.  The values for adjacent SNPs are "
                                         "inversed betwee SNP 0 and 1: 0.500000\t0.400000\n") +
                                 kTrailer);
    // The dropped line still counts as read: four read, three valid.
    EXPECT_NE(m.find("\nNumber of SNPs read\t\t4\n  Valid SNPs\t\t3\n\n"), std::string::npos);
    EXPECT_EQ(store.snps.count, 3);
    EXPECT_EQ(store.snps.records[1].rsId, "rs3");
    // The serial has no gap for the dropped line: rs3 is the third line but gets index and serial
    // 1.
    EXPECT_EQ(store.snps.records[1].serial, 1);
}

// The first line breaks four rules at once, and the checks do not stop at the first failure:
// chromosome 0, position 0, frequency 1.5 and map position 0 each give a message. A map position
// of exactly 0 is refused too, although the message says less than zero. The final "0  " appears
// because the progress number is written before a line is checked, and the second line still finds
// no valid SNP.
TEST_F(Annotation, EveryCheckOfALineIsMade) {
    EXPECT_EQ(read("0\t0\t1.5\trsA\t0\n1\t5\t0.5\trsB\t0.2\nX\t1\t0.5\trsX\t1\n"), "");
    EXPECT_EQ(lineReport(messages()), std::string("0  ERROR: Chromosome number error.  \n"
                                                  "The chromosome number is SNP 0 is 0 and invalid.\n"
                                                  "ERROR: Position number error.  "
                                                  "The nucleotide position at SNP 0 is 0 and invalid.\n"
                                                  "ERROR: Frequency value error.  "
                                                  "The allele frequency of SNP 0 is 1.500000\n"
                                                  "ERROR: Genetic Map value error.  "
                                                  "The value is less than zero at SNP 0\n") +
                                          kTrailer + "0  ");
}

// The Y line is neither stored nor counted as read, yet X gets number 3, one above autosome 2. A
// lower-case x is accepted as X.
TEST_F(Annotation, YLinesAreSkippedButMakeTheXSlot) {
    EXPECT_EQ(read("1\t10\t0.2\trs1\t0.5\n2\t10\t0.2\trs2\t0.5\nY\t5\t0.5\trsY\t1\nx\t7\t0.1\trsX\t2\n"), "");
    EXPECT_EQ(store.snps.lastChromosome, 3);
    EXPECT_EQ(store.snps.count, 3);
    EXPECT_EQ(store.snps.records[2].chr, 3);
    // Chromosome c owns the records from chrStart[c - 1] up to but not including chrStart[c], so
    // there is one entry more than there are chromosomes.
    EXPECT_EQ(store.snps.chrStart, (std::vector<int32_t>{0, 1, 2, 3}));
    const std::string m = messages();
    // The heterozygosity column expected below is the mean of 2p(1 - p): frequency 0.2 gives 0.32
    // and 0.1 gives 0.18. With one SNP on a chromosome, its genetic distance is 0.
    EXPECT_NE(m.find("Number of SNPs read\t\t3\n"), std::string::npos);
    // Three table rows, X included; the distances without X cover 1 and 2.
    EXPECT_NE(m.find("       1\t          10\t          10\t           1\t    0.320000\t    0.000000\n"
                     "       2\t          10\t          10\t           1\t    0.320000\t    0.000000\n"
                     "       3\t           7\t           7\t           1\t    0.180000\t    0.000000\n"),
              std::string::npos)
        << m;

    // Clears the table left by the first read; err has to be set again, or the messages would not
    // go to the file that messages() reads.
    Store fresh;
    store = fresh;
    store.err = errFile;
    EXPECT_EQ(read("1\t10\t0.2\trs1\t0.5\nY\t5\t0.5\trsY\t1\n"), "");
    EXPECT_EQ(store.snps.lastChromosome, 2);  // only a Y line: the X slot exists, empty
    EXPECT_EQ(store.snps.chrStart, (std::vector<int32_t>{0, 1, 1}));
}

TEST_F(Annotation, StatisticsTableAndTotals) {
    // Chromosome 2 absent: empty range, no row, major-allele average 1.
    EXPECT_EQ(read("1\t100\t0.2\trs1\t0.5\n1\t300\t0.6\trs2\t1.5\n3\t50\t0.5\trs3\t2\n3\t80\t0.1\trs4\t4.25\n"
                   "X\t9\t0.3\trs5\t1\nX\t19\t0.3\trs6\t3\n"),
              "");
    EXPECT_EQ(store.snps.lastChromosome, 4);
    // The absent chromosome 2 has equal start and end, 2 and 2, which keeps the indices of the
    // later chromosomes in place. X is chromosome 4 here.
    EXPECT_EQ(store.snps.chrStart, (std::vector<int32_t>{0, 2, 2, 4, 6}));
    // A chromosome's length is its last map position minus its first: 1.5 - 0.5, 4.25 - 2 and 3 -
    // 1. The autosome length leaves out the 2 of X.
    EXPECT_DOUBLE_EQ(store.snps.geneticLength, 1 + 2.25 + 2);
    EXPECT_DOUBLE_EQ(store.snps.autosomeLength, 3.25);
    // The index is the chromosome number minus one, so [1] is the empty chromosome 2.
    EXPECT_DOUBLE_EQ(store.snps.meanMajorFrequencyOfChr[1], 1);
    // The major frequency is the larger of p and 1 - p: 0.2 gives 0.8, 0.6 stays 0.6, and the mean
    // is 0.7. The tolerance is there because frequencies are stored in single precision.
    EXPECT_NEAR(store.snps.meanMajorFrequencyOfChr[0], 0.7, 1e-7);
    // The means run over the four autosomal SNPs; the two X lines with frequency 0.3 do not enter.
    EXPECT_NEAR(store.snps.meanMajorFrequency, (0.8 + 0.6 + 0.5 + 0.9) / 4, 1e-7);
    EXPECT_NEAR(store.snps.meanMinorFrequency, (0.2 + 0.4 + 0.5 + 0.1) / 4, 1e-7);
    const std::string m = messages();
    const std::string table =
        "Statistics of SNPs in the annotation file.\n"
        "     chr\t        from\t          to\t No. of SNPs\t  ave.hetero\tgenetic distance\n"
        "       1\t         100\t         300\t           2\t    0.400000\t    1.000000\n"
        "       3\t          50\t          80\t           2\t    0.340000\t    2.250000\n"
        "       4\t           9\t          19\t           2\t    0.420000\t    2.000000\n"
        "\nTotal genetic distance = 5.250000\n"
        "Total genetic distance (excluding X chromosome) = 3.250000\n"
        "\t(Both values will be the same when EXCLUDE_X option is set to 1.)\n"
        "The average of the frequency of the major allelic type excluding chromosome X 0.700000\n"
        "The average of the frequency of the minor allelic type excluding chromosome X 0.300000\n\n";
    EXPECT_NE(m.find(table), std::string::npos) << m;
}

// The estimate is built from the number of lines read, not of SNPs stored. There is no X line, so
// chromosome 3 takes the X slot and the number of chromosomes stays 3.
TEST_F(Annotation, MemoryEstimates) {
    store.settings.poolSize[kPatients] = 5;
    store.settings.poolSize[kControls] = 2;
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += std::to_string(1 + i / 1000) + "\t" + std::to_string(i + 1) + "\t0.5\trs" + std::to_string(i) +
                "\t" + std::to_string(1 + i) + "\n";
    text += "1\t0\t0.5\tbad\t1\n";  // an invalid line counts in r
    EXPECT_EQ(read(text), "");
    // r = 3001, nP = 5, nC = 2, L = 3.
    const double r = 3001;
    // The factors 6 and 3 are the pool sizes plus one. The terms per line add up to 115 bytes, so
    // 3001 * 115 = 345,115, and the fixed terms add 68: 345,183 bytes, printed as 0.35 megabytes
    // of 1,000,000 bytes.
    const double bytes = r * 88 + r * 4 + r * 6 * 2 + r * 3 * 2 + r * 2 + r * 1 + r + r + 6 * 4 + 3 * 4 + 4 * 4 + 4 * 4;
    EXPECT_DOUBLE_EQ(store.snps.memoryEstimate, bytes);
    char expect[200];
    std::snprintf(expect, sizeof expect,
                  "%.2f MegaBytes were allocated for data storage.\n"
                  "0.01 MegaBytes will be allocated for HF calculation.\n\n",
                  bytes / 1e6);
    const std::string m = messages();
    // Comparing the tail of the output also checks that nothing is written after the estimates.
    EXPECT_EQ(m.substr(m.size() - std::string(expect).size()), expect);
    EXPECT_EQ(store.genotypes.stride[kPatients], 2);
    EXPECT_EQ(store.genotypes.stride[kControls], 1);
    EXPECT_EQ(store.genotypes.calledSnps[kPatients].size(), 6u * 2);

    // The second reading sets no control pool, so the control factor falls from 3 to 1, and it
    // uses the options of the cutoff sweep.
    Store fresh;
    store = fresh;
    store.err = errFile;
    store.settings.poolSize[kPatients] = 5;
    EXPECT_EQ(read(text, InputOptions::cutoffSweep()), "");
    // The terms r * 2 and r * 1 are taken off and added back, so the net change is 44 bytes less
    // per line and 8 less in total: 345,183 - 132,044 - 8 = 213,131.
    EXPECT_DOUBLE_EQ(store.snps.memoryEstimate, bytes - r * 40 - r * 2 - r * 1 + r * 2 + r * 1 - 3 * 4 + 1 * 4 -
                                                (r * 3 * 2 - r * 1 * 2));
}

// The progress number counts valid SNPs and is written before the next line is checked. After
// 10,000 valid SNPs the bad line prints 10000 and is refused, so the count stands still and the
// following line prints 10000 again. With X there are 25,001 valid SNPs, so 20000 is the last
// number.
TEST_F(Annotation, ProgressEveryTenThousandValidSnps) {
    std::string text;
    for (int i = 0; i < 25000; ++i) {
        text += "1\t" + std::to_string(i + 1) + "\t0.5\trs" + std::to_string(i) + "\t" + std::to_string(i + 1) + "\n";
        if (i == 9999) text += "1\t-4\t0.5\trsBad\t1\n";
    }
    text += "X\t1\t0.5\trsX\t1\n";
    EXPECT_EQ(read(text), "");
    EXPECT_EQ(lineReport(messages()),
              "0  10000  ERROR: Position number error.  The nucleotide position at SNP 10000 is -4 and invalid.\n"
              "ERROR: Genetic Map value error  10000  20000  ");
}

TEST_F(Annotation, NoSnpOutsideX) {
    const std::string none =
        "ERROR: No chromosome data was found in the annotation file present.\nTerminating Program....\n";
    EXPECT_EQ(read("X\t1\t0.5\trs1\t1\n"), none);
    // The line on chromosome 1 is refused for its position 0, which leaves no SNP outside the X
    // slot.
    EXPECT_EQ(read("1\t0\t0.5\trs1\t1\n2\t1\t0.5\trs2\t1\n"), none);  // chromosome 2 is taken as X
    EXPECT_EQ(read(""), none);
    EXPECT_EQ(read("\n\n"), none);
}

// The index compares IDs as text, not by number, so rs10 comes before rs9. Equal IDs keep their
// order in the table: record 0 before record 2.
TEST_F(Annotation, EqualRsIdsAreBothStoredAndIndexed) {
    EXPECT_EQ(read("1\t1\t0.5\trs9\t1\n1\t2\t0.5\trs10\t2\n1\t3\t0.5\trs9\t3\n1\t4\t0.5\trs1\t4\n2\t1\t0.5\tz\t1\n"), "");
    std::vector<std::string> order;
    for (int32_t i : rsIdOrder(store.snps.records, store.snps.count)) order.push_back(store.snps.records[i].rsId + "@" + std::to_string(i));
    EXPECT_EQ(order, (std::vector<std::string>{"rs1@3", "rs10@1", "rs9@0", "rs9@2", "z@4"}));
}

TEST_F(Annotation, RsIndexIsByteWiseOverLongAndShortIds) {
    // The lengths lie around 8 and 16 bytes, with pairs that differ only in the last byte or where
    // one ID is the start of another. The shorter of such a pair sorts first, even before one that
    // continues with byte 1. Byte 0xff must sort as the highest value, not as a negative one.
    const char* ids[] = {"rs12345678b",         "rs12345678",        "rs12345678a",         "rs1234567",
                         "RS9",                 "rs\xff",            "a",                   "rs123456780",
                         "rs12345678901234567", "rs1234567890123456", "rs12345678901234568x", "rs1234567890123456\x01",
                         "rs12345678901234"};
    std::string text;
    int i = 0;
    for (const char* id : ids) {
        ++i;
        text += "1\t" + std::to_string(i) + "\t0.5\t" + id + "\t" + std::to_string(i) + "\n";
    }
    // Without this line chromosome 1 would be taken as X and the reading would end with the error
    // for no chromosome data. Its record is left out of the comparison below.
    text += "X\t1\t0.5\tx\t1\n";
    EXPECT_EQ(read(text), "");
    std::vector<std::string> sorted(std::begin(ids), std::end(ids));
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> got;
    for (int32_t k : rsIdOrder(store.snps.records, store.snps.count))
        if (store.snps.records[k].chr == 1) got.push_back(store.snps.records[k].rsId);
    EXPECT_EQ(got, sorted);
}

// Lines that cannot be read as an SNP: reported, counted as read, never stored.
TEST_F(Annotation, MalformedLinesAreReportedAndDropped) {
    // Text after a number is tolerated, but a field without a leading number, or one out of range
    // such as 1e999, is refused. 5000000000 is still read as a number and fails the position check
    // instead, with its full value in the message.
    EXPECT_EQ(read("1\t10\t0.2\trs1\t0.5\n"
                   "1\t20\t0.3\trs2\n"          // four fields
                   "\t \n"                      // blank: skipped silently
                   "1\tabc\t0.3\trs3\tnan\n"    // no numbers
                   "30\t1\t0.5\n"               // too short, but its chromosome still makes a slot
                   "1\t30\t0.3\trs4\t0.7xyz\n"  // text after a number is ignored
                   "1\t40\t0.3\trs5\t1e999\n"   // out of range
                   "1\t5000000000\t0.3\trs6\t0.8\n"
                   "X\t1\t0.5\trsX\t1\n"),
              "");
    // The SNP number in a message is the count of SNPs stored so far, so three different lines are
    // all called SNP 1. It moves to 2 only once rs4 is stored.
    EXPECT_EQ(lineReport(messages()),
              std::string("0  ERROR: Field number error.  The line of SNP 1 has 4 fields instead of five.\n") +
                  kTrailer +
                  "ERROR: Number format error.  The nucleotide position of SNP 1 is not a number.\n"
                  "ERROR: Number format error.  The genetic map position of SNP 1 is not a number.\n" +
                  kTrailer + "ERROR: Field number error.  The line of SNP 1 has 3 fields instead of five.\n" +
                  kTrailer + "ERROR: Number format error.  The genetic map position of SNP 2 is not a number.\n" + kTrailer +
                  "ERROR: Position number error.  The nucleotide position at SNP 2 is 5000000000 and invalid.\n" +
                  kTrailer);
    EXPECT_EQ(store.snps.count, 3);
    // The short line on chromosome 30 is refused but raises the highest autosome to 30, and X
    // becomes 31.
    EXPECT_EQ(store.snps.lastChromosome, 31);
    // rs4 on chromosome 1 is accepted after the refused line on chromosome 30: a refused line does
    // not count for the chromosome order.
    EXPECT_EQ(store.snps.records[1].rsId, "rs4");
    EXPECT_DOUBLE_EQ(store.snps.records[1].genMap, 0.7);
}

// X lines that cannot be stored still make the X slot, so the highest autosome
// is analysed and not taken for X.
TEST_F(Annotation, UnusableXLinesStillMakeTheXSlot) {
    EXPECT_EQ(read("1\t10\t0.2\trs1\t0.5\n1\t20\t0.2\trs2\t0.6\n2\t10\t0.2\trs3\t0.5\n"
                   "X\t5\t0.3\trsX1\tNA\nX\t9\n"),
              "");
    EXPECT_EQ(store.snps.lastChromosome, 3);
    EXPECT_EQ(store.snps.count, 3);
    // The entry at lastChromosome - 1 is where X starts. All three stored SNPs lie before it, and
    // X itself is empty.
    EXPECT_EQ(store.snps.chrStart[store.snps.lastChromosome - 1], 3);  // both autosomes are analysed
}

TEST_F(Annotation, LinesGoingBackToALowerChromosomeAreRefused) {
    // The records of a chromosome must lie together, or chrStart could not describe them as one
    // range. rs3 and rs5 go back to chromosome 1 and are refused, while rs4 is compared with rs2,
    // the last stored line, and is kept.
    EXPECT_EQ(read("1\t10\t0.2\trs1\t0.5\n2\t10\t0.2\trs2\t0.5\n1\t20\t0.2\trs3\t0.6\n2\t20\t0.2\trs4\t0.7\n"
                   "X\t1\t0.5\trsX\t1\n1\t30\t0.5\trs5\t1\n"),
              "");
    EXPECT_EQ(lineReport(messages()),
              std::string("0  ERROR: Chromosome order error.  SNP 2 is on chromosome 1, after SNPs of "
                          "chromosome 2.\n") +
                  kTrailer + "ERROR: Chromosome order error.  SNP 4 is on chromosome 1, after SNPs of chromosome 3.\n" +
                  kTrailer);
    EXPECT_EQ(store.snps.count, 4);
    EXPECT_EQ(store.snps.chrStart, (std::vector<int32_t>{0, 1, 3, 4}));
}

TEST_F(Annotation, HugeChromosomeNumbersAreInvalidNotAllocated) {
    // The number is too large for a 32-bit integer and is reported as 2147483647. Being invalid it
    // makes no slot, so X stays at 2 and the chromosome tables do not grow to that size.
    EXPECT_EQ(read("1\t10\t0.2\trs1\t0.5\n99999999999\t10\t0.2\trs2\t0.5\nX\t1\t0.5\trsX\t1\n"), "");
    EXPECT_EQ(store.snps.lastChromosome, 2);
    EXPECT_NE(messages().find("The chromosome number is SNP 1 is 2147483647 and invalid.\n"), std::string::npos);
}

// Numbers are read as strtol, strtof and strtod read them, whatever path the
// reader takes for them.
TEST_F(Annotation, NumbersReadAsTheCLibraryReadsThem) {
    // The texts cover signs, hexadecimal, leading white space, trailing text, an exponent without
    // digits, more digits than a double holds, and values that underflow in one or both
    // precisions. 7e-46, for example, is positive as a double but 0 as a float, and a frequency of
    // 0 is allowed.
    const char* reals[] = {"0.1", ".5", "5.", "1e3", "1e", "-0", "00012abc", "\v0.75", "+0.25", "0x1p-2", "-0x1p-1",
                           "1.0000000000000000000001", "4.9406564584124654e-324", "0.3333333333333333333333",
                           "0.999999999999999999", "1e-400", "7e-46"};
    std::string text;
    int k = 0;
    for (const char* r : reals) {
        // genetic position and frequency from the same text, position from it as an integer
        ++k;
        // (one chromosome each: no order between their genetic positions)
        text += std::to_string(k) + "\t" + std::to_string(k) + "\t" + r + "\trs" + std::to_string(k) + "\t" + r + "\n";
    }
    // In order of position where they are read: a position that goes back is refused.
    const char* ints[] = {"\v9", "12", "+12", "0x10", "00012abc", "-3", "2147483647", "2147483648"};
    for (const char* i : ints) {
        ++k;
        // The map position is the rising counter k, so these lines can fail only on their
        // position.
        text += std::string("18\t") + i + "\t0.5\trsI" + std::to_string(k) + "\t" + std::to_string(k) + "\n";
    }
    text += "X\t1\t0.5\trsX\t1\n";
    ASSERT_EQ(read(text), "");
    messages();
    // Every valid record holds what the C library reads.
    int valid = 0;
    for (long i = 0; i < store.snps.count; ++i) {
        const SnpRecord& r = store.snps.records[i];
        if (r.chr > 17) continue;
        ++valid;
        // The ID carries the counter from 1 up, which leads back to the source text even though
        // refused lines shift the record indices.
        const int line = std::stoi(r.rsId.substr(2)) - 1;
        // Compared for exact equality, so a reader that differs from the C library in the last bit
        // fails.
        EXPECT_EQ(r.genMap, std::strtod(reals[line], nullptr)) << reals[line];
        EXPECT_EQ(r.freqA, std::strtof(reals[line], nullptr)) << reals[line];
    }
    EXPECT_EQ(valid, 11);  // the others have a frequency above 1 or a genetic position not above 0
    int checked = 0;
    for (long i = 0; i < store.snps.count; ++i) {
        const SnpRecord& r = store.snps.records[i];
        if (r.chr != 18) continue;
        // The counter ran on after the 17 reals, so rsI18 stands for ints[0].
        const int line = std::stoi(r.rsId.substr(3)) - 1 - 17;
        EXPECT_EQ(r.pos, std::strtol(ints[line], nullptr, 10)) << ints[line];
        ++checked;
    }
    EXPECT_EQ(checked, 5);  // "0x10" reads as 0, "-3" is below 1, 2147483648 is too large: refused
}

// Random rs IDs over a few letters, many sharing their first eight or
// sixteen bytes or repeated: the index against an order-keeping sort.
TEST_F(Annotation, RsIndexAgreesWithAnOrderKeepingSort) {
    std::mt19937 rng(5);
    const char letters[] = {'r', 's', '1', '\xff'};
    std::vector<std::string> ids;
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        // One ID in three starts with the same eight bytes, and stays exactly those eight when the
        // drawn size is 8 or less. The four-letter alphabet makes further shared beginnings
        // likely.
        std::string id = i % 3 == 0 ? "rs123456" : "";
        const size_t size = 1 + rng() % 20;
        while (id.size() < size) id += letters[rng() % 4];
        if (i > 0 && rng() % 10 == 0) id = ids[rng() % ids.size()];
        ids.push_back(id);
        // Position and map position rise with i, so no line is refused and the index in ids equals
        // the record index. The comparison below depends on that.
        text += "1\t" + std::to_string(i + 1) + "\t0.5\t" + id + "\t" + std::to_string(i + 1) + "\n";
    }
    text += "X\t1\t0.5\tx\t1\n";
    // The X record is stored last and is part of the index too, so the expected order needs it as
    // entry 3000.
    ids.push_back("x");
    EXPECT_EQ(read(text), "");
    std::vector<int32_t> want(ids.size());
    for (size_t i = 0; i < want.size(); ++i) want[i] = static_cast<int32_t>(i);
    // A stable sort keeps equal IDs in record order, which is the order the index must give for
    // repeated IDs.
    std::stable_sort(want.begin(), want.end(), [&](int32_t a, int32_t b) {
        return std::strcmp(ids[a].c_str(), ids[b].c_str()) < 0;
    });
    EXPECT_EQ(rsIdOrder(store.snps.records, store.snps.count), want);
}

namespace {

// What the reading leaves: the messages and the stored table.
std::string tableOf(const Store& store) {
    // The size of the record vector is listed beside the count, so runs that leave storage of
    // different length are told apart too.
    std::string t = "count " + std::to_string(store.snps.count) + " last " + std::to_string(store.snps.lastChromosome) +
                    " records " + std::to_string(store.snps.records.size()) + "\nstarts";
    for (int32_t s : store.snps.chrStart) t.append(" ").append(std::to_string(s));
    t += "\n";
    for (long i = 0; i < store.snps.count; ++i) {
        const SnpRecord& r = store.snps.records[static_cast<size_t>(i)];
        char line[200];
        // 17 significant digits for a double and 9 for a float identify the value exactly, so
        // equal text means equal numbers. The rs ID is appended outside the buffer, which its
        // length therefore cannot overrun.
        std::snprintf(line, sizeof line, "%d %d %.17g %.9g %d ", r.chr, r.pos, r.genMap, static_cast<double>(r.freqA),
                      r.serial);
        t += line + r.rsId + "\n";
    }
    return t;
}

}  // namespace

// A file of several chunks, with lines of every kind and every line end, read
// on one thread (one chunk) and on several (one chunk per megabyte): the
// messages and the table are the same, and an over-long line wherever it
// falls ends the run with the same error, naming the line.
TEST_F(Annotation, ChunksOnThreadsReadAsOneThreadDoes) {
    // The fixed seed gives the same file in every run.
    std::mt19937 rng(5);
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::string text;
    long pos = 1;
    double map = 0.001;
    int chr = 1;
    while (text.size() < (5u << 20)) {
        // Out of 200 draws, 3 give a blank line, 2 a Y line, 2 a line with three fields, 2 a
        // position that is no number, 1 a map position far too low, and the other 190 a good line.
        const unsigned r = rng() % 200;
        const char* end = ends[rng() % 3];
        if (r == 0 && chr < 3) ++chr;
        if (r < 3) text += std::string(1 + rng() % 3, ' ') + end;
        else if (r < 5) text += std::string("Y\t5\t0.5\trsY\t1") + end;
        else if (r < 7) text += std::to_string(chr) + "\t7\t0.5" + end;
        else if (r < 9) text += std::to_string(chr) + "\tx\t0.5\trsB\t1" + end;
        else if (r < 10) text += std::to_string(chr) + "\t" + std::to_string(pos) + "\t0.5\trsInv\t0.0001" + end;
        else {
            // Position and map position rise only with good lines and do not start again on a new
            // chromosome, so a good line is never out of order.
            pos += 1 + static_cast<long>(rng() % 1000);
            map += 0.0001;
            text += std::to_string(chr) + "\t" + std::to_string(pos) + "\t0." + std::to_string(rng() % 100) + "\trs" +
                    std::to_string(rng()) + "\t" + std::to_string(map) + end;
        }
    }
    // The last line has no line end and must still be read.
    text += "X\t1\t0.5\trsX\t1";
    std::string cut = text;
    // The over-long line goes in about 3 MB into the 5 MB file, at the start of a line. With
    // several chunks its number must then include the lines of the chunks before it.
    const size_t cutAt = cut.find('\n', cut.size() * 3 / 5) + 1;
    cut.insert(cutAt, std::string(kLineBufferSize, '1') + "\n");
    // Its number: the lines before it, cut as the reader cuts them.
    size_t linesBefore = 0;
    {
        std::string head = cut.substr(0, cutAt);
        // Counting newlines would give a wrong number, since a CR alone also ends a line in this
        // text; the reader's own cutter counts them as the reading does.
        LineCutter lines(head.data(), head.size(), 0, head.size());
        while (lines.step()) ++linesBefore;
    }
    for (const std::string* file : {&text, &cut}) {
        std::string expectedMessages, expectedTable;
        for (int threads : {1, 2, 7}) {
            // A new Store also drops the settings and workers of the previous run, so the error
            // file, the thread count and the workers are set up again before each read.
            store = Store{};
            store.err = errFile;
            store.settings.threads = threads;
            store.workers.start(threads);
            const std::string error = read(*file);
            if (file == &cut) {
                std::string expected = "ERROR: Line ";
                expected.append(std::to_string(linesBefore + 1)).append(" of ").append(path("annot.txt"));
                expected.append(" is longer than 9,999 characters.\n");
                EXPECT_EQ(error, expected)
                    << threads << " threads";
                // The lines before the over-long one include bad ones, yet none is reported: the
                // run ends before any message about lines is written.
                EXPECT_EQ(messages(), "") << threads << " threads";
                continue;
            }
            EXPECT_EQ(error, "");
            const std::string m = messages();
            const std::string t = tableOf(store);
            if (threads == 1) {
                expectedMessages = m;
                expectedTable = t;
                continue;
            }
            EXPECT_EQ(m, expectedMessages) << threads << " threads";
            EXPECT_EQ(t, expectedTable) << threads << " threads";
        }
        // The X line is the last: the whole file reaches it.
        if (file == &text) {
            // Equal tables alone would not show that the readings reached the end of the file.
            EXPECT_NE(expectedTable.find(" rsX\n"), std::string::npos);
        }
    }
}

namespace {

// A clean annotation of `count` SNPs, a third on each of chromosomes 1 to 3,
// the last 100 on X: each line its own fields.
std::vector<std::vector<std::string>> cleanFields(int count) {
    std::vector<std::vector<std::string>> lines;
    for (int i = 0; i < count; ++i) {
        const std::string chr = i >= count - 100 ? "X" : std::to_string(1 + 3 * i / count);
        char map[32];
        std::snprintf(map, sizeof map, "%.5f", 0.001 + 0.0001 * i);
        lines.push_back({chr, std::to_string(1000 + 37 * i), "0." + std::to_string(10 + i % 80), "rs" + std::to_string(100000007LL * i + 3),
                         map});
    }
    return lines;
}

// A line may have any number of fields, so shortened and blank lines pass through too. Each line
// ends with exactly one newline, which lets the border test turn a byte offset into a line index
// by counting them.
std::string joinedLines(const std::vector<std::vector<std::string>>& lines) {
    std::string text;
    for (const std::vector<std::string>& f : lines) {
        for (size_t k = 0; k < f.size(); ++k) text += (k > 0 ? "\t" : "") + f[k];
        text += "\r\n";
    }
    return text;
}

}  // namespace

// One bad line at and next to the places where the reading on threads cuts
// the file, at its first and last line, each time with a second bad line
// further on: the messages (the first bad line's among them) and the table
// are those of one thread.
TEST_F(Annotation, BadLinesAtChunkBordersAreReportedAsOnOneThread) {
    const int count = 16000;
    const std::vector<std::vector<std::string>> clean = cleanFields(count);
    const std::string cleanText = joinedLines(clean);
    // Lines starting where the reading on 7 threads cuts the file: a chunk per
    // 256 kB (three here), at most four per thread.
    std::vector<int> at = {0, count - 1};
    const int parts = std::min<int>(28, static_cast<int>(cleanText.size() / (1 << 18)) + 1);
    // Fewer than three chunks would leave too few inner borders for the test to mean anything.
    ASSERT_GE(parts, 3);
    for (size_t start : LineCutter::chunkStarts(cleanText.data(), cleanText.size(), parts)) {
        const int line = static_cast<int>(std::count(cleanText.begin(), cleanText.begin() + static_cast<long>(start), '\n'));
        if (line == 0 || line >= count) continue;
        for (int k : {line - 1, line, line + 1}) at.push_back(k);
    }
    // The first and last line plus three lines around each of two inner borders make eight.
    ASSERT_GE(at.size(), 8u);
    // An empty message means that the fault cannot be made at line k, except for the blank line,
    // which changes the text but must give no message.
    struct Fault {
        const char* name;
        // Makes line k bad; returns the message it must give.
        std::function<std::string(std::vector<std::vector<std::string>>&, int)> apply;
    };
    const std::vector<Fault> faults = {
        {"map inverted",
         [](std::vector<std::vector<std::string>>& l, int k) {
             // Map positions are compared only within a chromosome, so the fault needs a line
             // before it on the same one. 0.0005 lies below the lowest clean value, 0.00100.
             if (k == 0 || l[k][0] != l[k - 1][0]) return std::string();
             l[k][4] = "0.0005";
             // The clean map text has five decimals and the message prints six, hence the added 0:
             // 0.00100 appears as 0.001000.
             return "The values for adjacent SNPs are inversed betwee SNP " + std::to_string(k - 1) + " and " +
                    std::to_string(k) + ": " + l[k - 1][4] + "0\t0.000500\n";
         }},
        {"position back",
         [](std::vector<std::vector<std::string>>& l, int k) {
             if (k == 0 || l[k][0] != l[k - 1][0]) return std::string();
             const long before = std::stol(l[k - 1][1]);
             l[k][1] = std::to_string(before - 1);
             return "ERROR: Position order error.  The nucleotide positions of adjacent SNPs are inversed between SNP " +
                    std::to_string(k - 1) + " and " + std::to_string(k) + ": " + std::to_string(before) + "\t" +
                    std::to_string(before - 1) + "\n" + kTrailer;
         }},
        {"chromosome back",
         [](std::vector<std::vector<std::string>>& l, int k) {
             if (k == 0 || l[k - 1][0] == "1") return std::string();
             // Messages give X by its slot number, which is 4 after the three autosomes.
             const std::string before = l[k - 1][0] == "X" ? "4" : l[k - 1][0];
             l[k][0] = "1";
             return "SNP " + std::to_string(k) + " is on chromosome 1, after SNPs of chromosome " + before + ".\n";
         }},
        {"four fields",
         [](std::vector<std::vector<std::string>>& l, int k) {
             l[k].pop_back();
             return "The line of SNP " + std::to_string(k) + " has 4 fields instead of five.\n";
         }},
        {"frequency",
         [](std::vector<std::vector<std::string>>& l, int k) {
             l[k][2] = "1.5";
             return "The allele frequency of SNP " + std::to_string(k) + " is 1.500000\n";
         }},
        {"blank line before", [](std::vector<std::vector<std::string>>& l, int k) {
             // The later lines move down by one, but a blank line is not counted, so the SNP
             // numbers in messages stay the same.
             l.insert(l.begin() + k, std::vector<std::string>{" "});
             return std::string();
         }},
    };
    for (const Fault& fault : faults) {
        for (int k : at) {
            std::vector<std::vector<std::string>> lines = clean;
            const std::string message = fault.apply(lines, k);
            if (message.empty() && std::string(fault.name) != "blank line before") continue;
            // The second bad line: 4,000 lines on, or none past the end.
            std::string second;
            if (k + 4000 < count) {
                // The inserted blank line shifts the index of the target line by one.
                const size_t j = static_cast<size_t>(k + 4000 + (lines.size() > clean.size() ? 1 : 0));
                lines[j] = {lines[j][0], "0", "0.5", "rs0", "1"};
                const long n = k + 4000 - (message.empty() ? 0 : 1);
                second = "The nucleotide position at SNP " + std::to_string(n) + " is 0 and invalid.\n";
            }
            const std::string text = joinedLines(lines);
            std::string oneThread, oneTable;
            for (int threads : {1, 7}) {
                store = Store{};
                store.err = errFile;
                store.settings.threads = threads;
                store.workers.start(threads);
                ASSERT_EQ(read(text), "");
                const std::string m = messages();
                const std::string report = lineReport(m);
                if (!message.empty()) {
                    EXPECT_NE(report.find(message), std::string::npos) << fault.name << " at " << k;
                }
                if (!second.empty()) {
                    EXPECT_NE(report.find(second), std::string::npos) << fault.name << " at " << k;
                }
                const long bad = (message.empty() ? 0 : 1) + (second.empty() ? 0 : 1);
                // Exactly the bad lines are missing. The good line after a bad one is compared
                // with the last stored line and is kept.
                EXPECT_EQ(store.snps.count, count - bad) << fault.name << " at " << k;
                if (threads == 1) {
                    oneThread = m;
                    oneTable = tableOf(store);
                    continue;
                }
                EXPECT_EQ(m, oneThread) << fault.name << " at " << k;
                EXPECT_EQ(tableOf(store), oneTable) << fault.name << " at " << k;
            }
        }
    }
}
