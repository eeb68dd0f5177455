/*
 * Checks the comparison of sharing counts between a patient pool and a control pool, from P values
 * through to the text table and the PostScript figure. Fixture builds a small store and run in
 * memory, with a temporary directory for output; runSignificance then writes both files and fills
 * the run's shading and comparison slot, which the tests read back. Many expected strings are
 * compared exactly, so a change in number format, rounding or colour ramp shows here. Several
 * cases aim at values where floating-point numbers overflow, underflow or round past a limit.
 */
#include "analysis/significance.h"
#include "figures/segmentText.h"
#include "figures/segments.h"
#include "input/store.h"
#include "rhs/runState.h"
#include "stats/distributions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace trevasc;

namespace {

// Binary mode keeps line ends as written, so the exact comparisons see each byte. A file that
// can't be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Lines of `text` that end with `suffix`.
std::vector<std::string> linesEndingWith(const std::string& text, const std::string& suffix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    // The length test must come first: for a line shorter than the suffix, the unsigned
    // subtraction would wrap and compare would throw out_of_range.
    while (std::getline(in, line))
        if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(line);
    return out;
}

// The legend lines of a genome figure: five swatches and the title.
std::vector<std::string> legendLines(const std::string& ps) {
    std::vector<std::string> out;
    // Swatch lines switch to black in their middle, just before a label at x 147, while the title
    // line begins with that switch; rfind with position 0 is a prefix test.
    for (const auto& line : linesEndingWith(ps, " show"))
        if (line.find(" 0 0 0 setrgbcolor 147.000000 ") != std::string::npos || line.rfind("0 0 0 setrgbcolor", 0) == 0)
            out.push_back(line);
    return out;
}

// Chromosome 1 with one SNP per sharing pair given (positions 1000, 2000, ...,
// map 0.5 cM apart), all in one included region, and an X of two SNPs.
struct Fixture {
    Store store;
    Run run;
    std::string dir;

    Fixture(int nP, int nC, const std::vector<std::pair<int, int>>& counts) {
        char name[] = "/tmp/significanceXXXXXX";
        dir = mkdtemp(name);
        store.settings.outputDir = dir;
        store.settings.poolSize[kPatients] = nP;
        store.settings.poolSize[kControls] = nC;
        store.snps.lastChromosome = 2;
        const int n = static_cast<int>(counts.size());
        // The last two turns make the SNPs of chromosome 2; their positions and map values run on
        // from chromosome 1, and they get no counts below.
        for (int i = 0; i < n + 2; ++i) {
            SnpRecord r;
            r.chr = i < n ? 1 : 2;
            r.pos = 1000 * (i + 1);
            r.genMap = 0.5 * (i + 1);
            r.serial = i;
            r.rsId = "rs" + std::to_string(100 + i);
            store.snps.records.push_back(r);
        }
        run.fitSnpResults(store.snps);
        for (int i = 0; i < n; ++i) {
            run.overlaps.slot[kPatients][static_cast<size_t>(i)] = static_cast<uint64_t>(counts[i].first);
            run.overlaps.slot[kControls][static_cast<size_t>(i)] = static_cast<uint64_t>(counts[i].second);
        }
        store.snps.count = n + 2;
        // Chromosome c covers the SNPs from chrStart[c - 1] up to but not including chrStart[c].
        // With 12 pairs this is {0, 12, 14}: SNPs 0 to 11 and 12 to 13. Regions, by contrast, name
        // their last SNP, hence n - 1.
        store.snps.chrStart = {0, n, n + 2};
        store.regions.included = {{0, n - 1}};
        store.regions.count = 1;
        store.regions.background = {{0, 0}, {0, n - 1}};
    }
    // The files go first, because remove deletes a directory only when it is empty.
    ~Fixture() {
        std::remove(figure().c_str());
        std::remove(text().c_str());
        std::remove(dir.c_str());
    }
    std::string figure() const { return dir + "/QZ_P_Value_PatientPool_vs_ControlPool.ps"; }
    std::string text() const { return dir + "/QZ_P_Value_PatientPool_vs_ControlPool.txt"; }
    void runSignificance() { compareWithControls(store, run, figure(), text()); }
};

}  // namespace

// Each segment gives a start and an end line, both for the same SNP when the segment is one SNP
// long, as (3, 1) at 5000 is. SNPs with the pair (0, 0) give no line.
TEST(Significance, SegmentsOfEqualPairsWithTheirTest) {
    // Ten patients and ten controls.  Neighbours (3, 0) and (3, 1) make two
    // segments; (0, 2) is shared by controls only; (10, 0) is the smallest P
    // and is drawn black; (5, 5) has P = 0.5.
    Fixture f(10, 10, {{0, 0}, {0, 0}, {3, 0}, {3, 0}, {3, 1}, {0, 0},
                       {0, 2}, {0, 2}, {0, 2}, {10, 0}, {5, 5}, {5, 5}});
    f.runSignificance();

    // Values checked against the normal tail 0.5 erfc(z / sqrt 2), rounded to
    // single precision: (3, 0) P = 0.0508818, (3, 1) P = 0.160888,
    // (0, 2) P = 0.895335, (10, 0) P = 2.39568e-05, (5, 5) P = 0.5.
    EXPECT_EQ(readFile(f.text()),
              "1\t3000\t1.500000\trs102\t1.293438\t3\t0\tstart\n"
              "1\t4000\t2.000000\trs103\t1.293438\t3\t0\tend\n"
              "1\t5000\t2.500000\trs104\t0.793478\t3\t1\tstart\n"
              "1\t5000\t2.500000\trs104\t0.793478\t3\t1\tend\n"
              "1\t7000\t3.500000\trs106\t0.048014\t0\t2\tstart\n"
              "1\t9000\t4.500000\trs108\t0.048014\t0\t2\tend\n"
              "1\t10000\t5.000000\trs109\t4.620572\t10\t0\tstart\n"
              "1\t10000\t5.000000\trs109\t4.620572\t10\t0\tend\n"
              "1\t11000\t5.500000\trs110\t0.301030\t5\t5\tstart\n"
              "1\t12000\t6.000000\trs111\t0.301030\t5\t5\tend\n");

    // The inner SNP of the (0, 2) segment gets no value of its own.
    EXPECT_EQ(f.run.shading.minusLog10P[7], 0.0f);
    EXPECT_EQ(f.run.overlaps.slot[kComparisonSlot][2], significancePairCode(3, 0));
    EXPECT_EQ(f.run.overlaps.slot[kComparisonSlot][0], 0u);
    EXPECT_EQ(f.run.shading.grayLevel[9], 0.0f);

    // The first red traced: 1.293438 / 4.620572 is 0.27993, its cube 0.021936, the gray 0.978064,
    // and 3 * (0.978064 - 0.67) is 0.924193. The 80 per cent swatch has gray 1 - 0.512 = 0.488,
    // below the white part of the ramp, where green is 3 * (0.488 - 0.33) = 0.474.
    const std::string ps = readFile(f.figure());
    // One colour per segment: 1 - (m / max)^3 in single precision, through
    // the ramp (white above 0.67: red 3 (g - 0.67)).
    EXPECT_EQ(linesEndingWith(ps, " setrgbcolor"),
              (std::vector<std::string>{"0.924193 1.000000 1.000000 setrgbcolor",
                                        "0.974807 1.000000 1.000000 setrgbcolor",
                                        "0.989997 1.000000 1.000000 setrgbcolor",
                                        "0.000000 0.000000 0.000000 setrgbcolor",
                                        "0.989170 1.000000 1.000000 setrgbcolor"}));
    // Legend: 100, 80, 60, 40 and 20 per cent of the largest -log10 P.
    EXPECT_EQ(legendLines(ps),
              (std::vector<std::string>{
                  "140 95 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.000000 0.000000 0.000000 "
                  "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 96.500000 moveto (4.62) show",
                  "140 90 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.000000 0.474000 1.000000 "
                  "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 91.500000 moveto (3.70) show",
                  "140 85 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.342000 1.000000 1.000000 "
                  "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 86.500000 moveto (2.77) show",
                  "140 80 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.798000 1.000000 1.000000 "
                  "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 81.500000 moveto (1.85) show",
                  "140 75 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.966000 1.000000 1.000000 "
                  "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 76.500000 moveto (0.92) show",
                  "0 0 0 setrgbcolor 147.000000 101.500000 moveto (-log10(P)) show"}));
    // Positions 3000 and 4000 appear as 0.3 and 0.4. The start line opens the box and the end line
    // closes and fills it, so the two must stay together; the text after %% is a PostScript
    // comment.
    EXPECT_NE(ps.find("1\t0.300000\texch 1 sub 0.75 mul 1 add moveto 0 0.5 rlineto\t%%rs102\tstart\t2\n"
                      "1\t0.400000\texch 1 sub 0.75 mul 1.5 add lineto 0 -0.5 rlineto closepath fill\t%%rs103\tend\n"),
              std::string::npos);
}

TEST(Significance, PairCodesKeepLargePoolsApart) {
    // (1, 0) next to (0, 65536): one code under patients * 65536 + controls.
    EXPECT_NE(significancePairCode(1, 0), significancePairCode(0, 65536));
    // 0 is taken by the pair nobody shares, so a pair with a single sharer must not get it.
    EXPECT_EQ(significancePairCode(0, 0), 0u);
    EXPECT_NE(significancePairCode(0, 1), 0u);
    EXPECT_NE(significancePairCode(1, 0), 0u);

    // Pools of 70000 leave room for a count of 65536. With one code for both pairs, the three SNPs
    // would merge into one segment with a single start line.
    Fixture f(70000, 70000, {{1, 0}, {0, 65536}, {0, 65536}});
    f.runSignificance();
    const std::string txt = readFile(f.text());
    EXPECT_EQ(linesEndingWith(txt, "start").size(), 2u) << txt;
    EXPECT_NE(txt.find("\t1\t0\tstart\n"), std::string::npos) << txt;
    EXPECT_NE(txt.find("rs101\t"), std::string::npos) << txt;
    EXPECT_NE(txt.find("\t0\t65536\tend\n"), std::string::npos) << txt;
}

// A tail of 1e-436 is 0 as a double, and -log10 of 0 is infinite, so the value has to be found
// without forming P first.
TEST(Significance, PValuesBelowTheSmallestDoubleStayFinite) {
    // 1000 of 1000 patients, no control: the tail is about 1e-436.
    Fixture f(1000, 1000, {{1000, 0}, {1000, 0}, {500, 500}});
    f.runSignificance();
    const std::string txt = readFile(f.text());
    EXPECT_EQ(txt.find("inf"), std::string::npos) << txt;
    EXPECT_EQ(txt.find("nan"), std::string::npos) << txt;
    EXPECT_EQ(f.run.shading.minusLog10P[0], static_cast<float>(minusLog10PValue(1000, 1000, 1000, 0)));
    EXPECT_GT(f.run.shading.minusLog10P[0], 430.0f);
    EXPECT_EQ(f.run.shading.grayLevel[0], 0.0f);
    const std::string ps = readFile(f.figure());
    EXPECT_EQ(ps.find("nan"), std::string::npos);
    EXPECT_EQ(ps.find("inf"), std::string::npos);
}

// The largest value is 0 here, so a plain m / max would be 0 / 0. The expected gray is 1, which
// the ramp turns into red 3 * (1 - 0.67) = 0.99.
TEST(Significance, NoSharingAnywhereGivesAWhiteLegendAndAnEmptyText) {
    Fixture f(3, 4, {{0, 0}, {0, 0}, {0, 0}});
    f.runSignificance();
    EXPECT_EQ(readFile(f.text()), "");
    const std::string ps = readFile(f.figure());
    EXPECT_EQ(ps.find("nan"), std::string::npos);
    EXPECT_TRUE(linesEndingWith(ps, " setrgbcolor").empty());
    const auto legend = legendLines(ps);
    ASSERT_EQ(legend.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        char want[200];
        std::snprintf(want, sizeof want,
                      "140 %d moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.990000 1.000000 1.000000 "
                      "setrgbcolor fill 0 0 0 setrgbcolor 147.000000 %f moveto (0.00) show",
                      95 - 5 * i, 96.5 - 5 * i);
        EXPECT_EQ(legend[i], want);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.run.shading.grayLevel[i], 1.0f);
}

// Calls the writer directly with marks set by hand. SNP 0 is both start and end, so it gives two
// lines, and the header gets a line end of its own.
TEST(SignificanceText, HeaderAndUnwritableFile) {
    Fixture f(10, 10, {{2, 1}});
    f.run.marks.start[0] = 1;
    f.run.marks.end[0] = 1;
    f.run.shading.minusLog10P[0] = 0.5f;
    writeComparisonText(f.store.output, f.store.workers, f.store.snps, f.store.regions, f.run.marks, f.run.overlaps,
                        f.run.shading.minusLog10P, f.text(), "head");
    EXPECT_EQ(readFile(f.text()),
              "head\n"
              "1\t1000\t0.500000\trs100\t0.500000\t2\t1\tstart\n"
              "1\t1000\t0.500000\trs100\t0.500000\t2\t1\tend\n");
    // The directory in this path is not created, so opening the file fails and the system's own
    // error text ends the message.
    const std::string bad = f.dir + "/missing/x.txt";
    try {
        writeComparisonText(f.store.output, f.store.workers, f.store.snps, f.store.regions, f.run.marks, f.run.overlaps,
                            f.run.shading.minusLog10P, bad, "");
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "\nCan't output\"" + bad + "\"\nERROR: " + bad + ": No such file or directory\n");
    }
}

TEST(Significance, TheLargestValueIsDrawnBlackDespiteRounding) {
    // Find pool counts whose -log10 P, cubed and divided by itself three
    // times in single precision, comes out a hair above 1.
    int found = -1;
    for (int k = 1; k <= 40 && found < 0; ++k) {
        const float m = static_cast<float>(minusLog10PValue(40, 40, k, 0));
        // The order of the operations matters: the products and then the three divisions, each
        // rounded to float, can end just above 1 and leave g slightly negative.
        const float g = 1 - m * m * m / m / m / m;
        if (g < 0) found = k;
    }
    ASSERT_GE(found, 0);
    Fixture f(40, 40, {{found, 0}, {found, 0}});
    f.runSignificance();
    EXPECT_EQ(f.run.shading.grayLevel[0], 0.0f);
    const std::string ps = readFile(f.figure());
    EXPECT_EQ(linesEndingWith(ps, " setrgbcolor"), std::vector<std::string>{"0.000000 0.000000 0.000000 setrgbcolor"});
    EXPECT_EQ(legendLines(ps)[0].rfind("140 95 moveto 5 0 rlineto 0 5 rlineto -5 0 rlineto closepath 0.000000 0.000000 0.000000 setrgbcolor fill", 0), 0u)
        << legendLines(ps)[0];
    // A gray left slightly below 0 would print as -0.000000, so this search shows whether the
    // value was held at 0.
    EXPECT_EQ(ps.find("-0.000000"), std::string::npos);
}

TEST(Significance, SubnormalPValuesStayFinite) {
    // 710 of 710 patients, no control: P is about 3.5e-310, whose inverse is
    // beyond the largest double.
    Fixture f(710, 710, {{710, 0}, {0, 0}, {355, 355}});
    f.runSignificance();
    const std::string txt = readFile(f.text());
    EXPECT_EQ(txt.find("inf"), std::string::npos) << txt;
    EXPECT_NEAR(f.run.shading.minusLog10P[0], 309.457f, 0.01f) << txt;
    EXPECT_EQ(f.run.shading.grayLevel[0], 0.0f);
    const std::string ps = readFile(f.figure());
    EXPECT_EQ(ps.find("nan"), std::string::npos);
    // The lowest swatch stands for 20 per cent, about 61.89, so a 0.00 label would mean that the
    // largest value was lost.
    EXPECT_EQ(ps.find("(0.00) show"), std::string::npos);
}

TEST(Significance, ATinyLargestValueIsStillDrawnBlack) {
    // Only all 33 controls share: -log10 P is about 7e-16, whose cube is
    // below the smallest single-precision number.
    Fixture f(33, 33, {{0, 33}, {0, 33}});
    f.runSignificance();
    ASSERT_GT(f.run.shading.minusLog10P[0], 0.0f);
    // The cube is about 3.4e-46, which rounds to 0 as a float. Cubing first and dividing after
    // would give 0 and so a gray of 1, white, for the largest value.
    ASSERT_EQ(f.run.shading.minusLog10P[0] * f.run.shading.minusLog10P[0] * f.run.shading.minusLog10P[0], 0.0f);
    EXPECT_EQ(f.run.shading.grayLevel[0], 0.0f);
    const std::string ps = readFile(f.figure());
    EXPECT_EQ(linesEndingWith(ps, " setrgbcolor"), std::vector<std::string>{"0.000000 0.000000 0.000000 setrgbcolor"});
}
