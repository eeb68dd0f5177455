// The gene-location probability figure of one patient and of a set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/geneLocation.h"
#include "figures/plotFrame.h"
#include "figures/segments.h"

using namespace trevasc;

namespace {

// Binary mode keeps the bytes as written, since the figures are compared exactly.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads from the start whatever the position, so it returns all that was written to the stream.
std::string readStream(FILE* f) {
    std::string text;
    std::rewind(f);
    int ch;
    while ((ch = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(ch));
    return text;
}

// The '\n' is dropped and empty lines are kept: "\nA\n" gives "" and "A". A table that opens with
// a line break therefore has its header at index 1.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

struct Figure {
    std::string ps;
    std::string table;
};

// Draws figures for a pool of three patients into a temporary folder. single() goes through
// writeSubjectGeneLocation, set() through geneLocationFigure; both return the same Figure, so the
// two ways can be compared. Tests set run.cutoff and run.coveredFraction before drawing.
class GeneLocation : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/plotsgeneXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        store.settings.outputDir = dir;
        store.settings.poolSize[kPatients] = 3;
        err = std::tmpfile();
        store.err = err;
    }
    void TearDown() override {
        std::fclose(err);
        std::system(("rm -rf '" + store.settings.outputDir + "'").c_str());
    }
    Figure single(int patient) {
        const std::string path = store.settings.outPath("single.ps");
        writeSubjectGeneLocation(store, run, path, patient);
        Figure f{readFile(path), readStream(err)};
        // A new stream after each figure, so that the next table does not begin with this one.
        // store.err must follow, as it would otherwise point to the closed stream.
        std::fclose(err);
        err = std::tmpfile();
        store.err = err;
        return f;
    }
    Figure set(const std::vector<int>& patients, const std::string& label) {
        const std::string path = store.settings.outPath("set.ps");
        geneLocationFigure(store, run, path, label, patients);
        Figure f{readFile(path), readStream(err)};
        std::fclose(err);
        err = std::tmpfile();
        store.err = err;
        return f;
    }
    // The curve points (x, y) written after the frame, both curves in order.
    static std::vector<std::pair<double, double>> points(const Figure& f) {
        std::vector<std::pair<double, double>> out;
        // The frame may hold coordinates of its own, so nothing counts before "newpath"; the solid
        // dash pattern that opens the legend ends the search.
        bool inCurves = false;
        for (const std::string& l : lines(f.ps)) {
            if (l == "newpath") inCurves = true;
            if (l == "[ ] 0 setdash") break;
            if (!inCurves) continue;
            double x = 0, y = 0;
            char op[16];
            // Only "x y operator" lines match; "stroke" and "[ 1 ] 0 setdash" between the curves
            // fail to scan and drop out.
            if (std::sscanf(l.c_str(), "%lf %lf %15s", &x, &y, op) == 3) out.emplace_back(x, y);
        }
        return out;
    }

    Store store;
    trevasc::Run run;
    FILE* err = nullptr;
};

}  // namespace

TEST_F(GeneLocation, SinglePatientFigureLayout) {
    run.cutoff = 2.5;
    run.coveredFraction[kPatients] = {0.05, 0.3, 0.8};
    const Figure f = single(1);

    // The opening is the logarithmic frame with clipping.
    FILE* frame = std::tmpfile();
    drawAxes(frame, 1.0, 1.0, 1, "Frequency of the gene in population",
             "Probability of the gene to be located in RHS overlap", true);
    const std::string opening = readStream(frame);
    std::fclose(frame);
    // ASSERT, since the line indices below count from the end of this opening.
    ASSERT_EQ(f.ps.substr(0, opening.size()), opening);

    const auto body = lines(f.ps.substr(opening.size()));
    // Each curve has 801 points: the exponent of q runs from -4 to 0 in steps of 0.005, which is
    // 800 steps and the start. Two lines follow the first curve (stroke, dash pattern), one stroke
    // the second, and ten form the legend.
    ASSERT_EQ(body.size(), 801u + 2 + 801 + 1 + 10);
    EXPECT_EQ(body[0].substr(0, 9), "0.000000 ");
    EXPECT_NE(body[0].find(" moveto"), std::string::npos);
    for (size_t i = 1; i < 801; ++i) ASSERT_NE(body[i].find(" lineto"), std::string::npos) << i;
    EXPECT_EQ(body[800].substr(0, 11), "180.000000 ");
    EXPECT_EQ(body[801], "stroke");
    EXPECT_EQ(body[802], "[ 1 ] 0 setdash");
    EXPECT_NE(body[803].find(" moveto"), std::string::npos);
    EXPECT_EQ(body[803].substr(0, 9), "0.000000 ");
    EXPECT_EQ(body[1603].substr(0, 11), "180.000000 ");
    const std::vector<std::string> tail = {"stroke",         "[ ] 0 setdash",       "20 60 moveto",
                                           "40 60 lineto stroke", "43 59 moveto",   "(m+n=6) show",
                                           "[ 1 ] 0 setdash", "20 50 moveto",       "40 50 lineto stroke",
                                           "43 49 moveto",   "(m+n=10) show"};
    // Eleven lines: the stroke of the second curve and the ten of the legend.
    EXPECT_EQ(std::vector<std::string>(body.end() - 11, body.end()), tail);
    EXPECT_EQ(f.ps.back(), '\n');

    // The table: one header, then 801 lines per curve, no separator.
    const auto table = lines(f.table);
    ASSERT_EQ(table.size(), 2u + 1602);
    EXPECT_EQ(table[0], "");
    // Patient index 1 is labelled St002, as the labels count from 1.
    EXPECT_EQ(table[1], "St002\tFrequencyOfGeneInPopulation\tProbabilityOfGeneInRegion");
    EXPECT_EQ(table[2].substr(0, 10), "\t0.000100\t");
    EXPECT_EQ(table[802].substr(0, 10), "\t1.000000\t");
    EXPECT_EQ(table[803].substr(0, 10), "\t0.000100\t");
    EXPECT_EQ(table[1603].substr(0, 10), "\t1.000000\t");
}

// The probability is 1 - exp(-x) * (1 + x) with x = rate * cutoff. At cutoff 5 the rate 0.06 gives
// x = 0.3 and about 0.0369, the rate 0.1 gives x = 0.5 and about 0.0902. At cutoff 0 it is exactly
// 0.
TEST_F(GeneLocation, ShortStretchProbabilities) {
    EXPECT_EQ(shortStretchProbability(0, 0.06), 0.0);
    EXPECT_DOUBLE_EQ(shortStretchProbability(5, 0.06), 1 - std::exp(-0.3) * 1.3);
    EXPECT_DOUBLE_EQ(shortStretchProbability(5, 0.1), 1 - std::exp(-0.5) * 1.5);
    EXPECT_NEAR(shortStretchProbability(5, 0.06), 0.0369, 0.0001);
    EXPECT_NEAR(shortStretchProbability(5, 0.1), 0.0902, 0.0001);
}

TEST_F(GeneLocation, CoveredFractionEdgeValues) {
    run.cutoff = 5;
    run.coveredFraction[kPatients] = {1.0, 0.0, 0.5};
    const double p6 = shortStretchProbability(5, 0.06), p10 = shortStretchProbability(5, 0.1);

    // F = 1: flat at 1 - P for every q.
    const auto whole = points(single(0));
    ASSERT_EQ(whole.size(), 1602u);
    char solid[32], dashed[32], got[32];
    // Points read back from the figure carry six decimals, so the expected heights go through the
    // same format and are compared as text. Here they are about 115.57 for the solid curve and
    // 109.18 for the dashed one, out of 120.
    std::snprintf(solid, sizeof solid, "%lf", (1 - p6) * 120);
    std::snprintf(dashed, sizeof dashed, "%lf", (1 - p10) * 120);
    for (size_t i = 0; i < whole.size(); ++i) {
        std::snprintf(got, sizeof got, "%lf", whole[i].second);
        ASSERT_STREQ(got, i < 801 ? solid : dashed) << i;
    }
    // The dashed curve lies below the solid one.
    EXPECT_LT(whole[801].second, whole[0].second);

    // F = 0: both curves on the x axis, and every table value 0.
    const Figure none = single(1);
    const auto flat = points(none);
    ASSERT_EQ(flat.size(), 1602u);
    // With F = 0 the numerator is 0 while the denominator is q, at least 0.0001, so the result is
    // 0 and not a division by zero.
    for (const auto& pt : flat) ASSERT_EQ(pt.second, 0.0);
    for (const std::string& l : lines(none.table)) {
        if (!l.empty() && l[0] == '\t') {
            // The last 9 characters are the tab and "0.000000", the probability column.
            EXPECT_EQ(l.substr(l.size() - 9), "\t0.000000") << l;
        }
    }
}

// Cutoff 0 makes the short-stretch probability 0, so it is passed as 0 and only F / (q (1 - F) +
// F) is left: about 0.9999 at q = 0.0001 with F = 0.5.
TEST_F(GeneLocation, ZeroCutoffStartsAtFractionOverShare) {
    run.cutoff = 0;
    run.coveredFraction[kPatients] = {0.5, 0.5, 0.5};
    std::vector<int> one = {0};
    // q = 0.0001: F / (0.0001 (1 - F) + F); q = 1: F.
    EXPECT_DOUBLE_EQ(geneLocationProbability(run, one, 0, 0.0001), 0.5 / (0.0001 * 0.5 + 0.5));
    EXPECT_DOUBLE_EQ(geneLocationProbability(run, one, 0, 1), 0.5);
}

TEST_F(GeneLocation, SetIsProductAndOnePatientSetEqualsOwnFigure) {
    run.cutoff = 3.2;
    run.coveredFraction[kPatients] = {0.1, 0.2, 0.4};
    const double p6 = shortStretchProbability(3.2, 0.06);
    // At q = 1 the denominator q (1 - F) + F is 1, so each patient contributes just (1 - p6) * F.
    EXPECT_DOUBLE_EQ(geneLocationProbability(run, {0, 1}, p6, 1.0), (1 - p6) * (1 - p6) * 0.1 * 0.2);

    const Figure own = single(2);
    const Figure chosen = set({2}, "LABEL");
    EXPECT_EQ(own.ps, chosen.ps);
    // Same table apart from the header's label.
    const auto a = lines(own.table), b = lines(chosen.table);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(b[1], "LABEL\tFrequencyOfGeneInPopulation\tProbabilityOfGeneInRegion");
    // Starts at 2 to pass the empty line and the header, whose labels differ.
    for (size_t i = 2; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;

    // With more patients every point falls.
    const Figure pair = set({1, 2}, "PAIR");
    const auto c = lines(pair.table);
    ASSERT_EQ(c.size(), a.size());
    for (size_t i = 2; i < a.size(); ++i) {
        double qa, ta, qc, tc;
        std::sscanf(a[i].c_str(), "%lf %lf", &qa, &ta);
        std::sscanf(c[i].c_str(), "%lf %lf", &qc, &tc);
        // Exact equality holds because both columns are the same q printed in the same format.
        ASSERT_EQ(qa, qc);
        ASSERT_LT(tc, ta) << i;
    }
}

TEST_F(GeneLocation, UnwritableFileIsFatal) {
    run.coveredFraction[kPatients] = {0.1, 0.2, 0.4};
    // The folder "missing" is never created, so opening the file fails. The expected message names
    // the path twice and ends with the system's reason.
    const std::string path = store.settings.outputDir + "/missing/dir.ps";
    try {
        writeSubjectGeneLocation(store, run, path, 0);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message(), "Cannot open " + path + "\nERROR: " + path + ": No such file or directory\n");
    }
}

// The whole figure and table of a set, against a plain drawing: P_k from
// lambda T + 1 stored first, e summed in steps of 0.005 from -4 while below
// 0.0001, the product of the patients' terms from 1 in patient order.
TEST_F(GeneLocation, SetFigureEqualsAPlainDrawing) {
    // Cutoff 0 makes P_k 0; at 12.5 it reaches about 0.355 for the rate 0.1.
    for (double T : {0.0, 0.05, 1.7, 4.0, 12.5}) {
        run.cutoff = T;
        run.coveredFraction[kPatients] = {0.013, 0.37, 0.9};
        // Leaving out patient 1 shows that the numbers given are used as indices into the pool,
        // not just their count.
        const std::vector<int> chosen = {0, 2};
        const Figure got = set(chosen, "SET");

        std::string ps, table = "\nSET\tFrequencyOfGeneInPopulation\tProbabilityOfGeneInRegion\n";
        FILE* frame = std::tmpfile();
        drawAxes(frame, 1.0, 1.0, 1, "Frequency of the gene in population",
                 "Probability of the gene to be located in RHS overlap", true);
        ps = readStream(frame);
        std::fclose(frame);
        char line[128];
        for (double lambda : {0.06, 0.1}) {
            const double scaled = lambda * T + 1;
            const double pk = 1 - std::exp(T * (-lambda)) * scaled;
            // The sum of the steps carries rounding errors, so e need not end exactly at 0. The
            // bound 0.0001 lies far above such an error and far below the next step of 0.005, so
            // the point at q = 1 is drawn and none follows it.
            for (double e = -4.0; e < 0.0001; e += 0.005) {
                const double q = std::pow(10, e);
                double p = 1;
                for (int s : chosen) {
                    const double f = run.coveredFraction[kPatients][static_cast<size_t>(s)];
                    p = p * ((1 - pk) * f / (q * (1 - f) + f));
                }
                std::snprintf(line, sizeof line, "\t%lf\t%lf\n", q, p);
                table += line;
                // e == -4.0 holds only for the first point, which starts the path. The width of
                // 180 covers four decades of q, 45 for each: e = -2 lands at x = 90.
                std::snprintf(line, sizeof line, e == -4.0 ? "%lf %lf moveto\n" : "%lf %lf lineto\n",
                              (e + 4) * 180 / 4, p * 120);
                ps += line;
            }
            // The dash pattern is set after the first stroke, so the 0.06 curve is solid and the
            // 0.1 curve dashed.
            ps += lambda == 0.06 ? "stroke\n[ 1 ] 0 setdash\n" : "stroke\n";
        }
        // The legend draws a sample of each line style, solid for m+n=6 and dashed for m+n=10, so
        // it must first reset the pattern left by the second curve.
        ps += "[ ] 0 setdash\n20 60 moveto\n40 60 lineto stroke\n43 59 moveto\n(m+n=6) show\n"
              "[ 1 ] 0 setdash\n20 50 moveto\n40 50 lineto stroke\n43 49 moveto\n(m+n=10) show\n";
        EXPECT_EQ(got.ps, ps) << "T " << T;
        EXPECT_EQ(got.table, table) << "T " << T;
    }
}
