// The cutoff sweep's table: its columns, the mark of the best cutoff (the
// graph of errors' rule: smallest total, ties to the smaller cutoff, a total
// that is not a number never wins) and the page's summary.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cutoff/graphOfErrors.h"
#include "cutoff/stepRates.h"
#include "cutoff/sweep.h"
#include "cutoff/sweepFiles.h"
#include "report/cutoffSweep.h"

using namespace trevasc;
using namespace trevasc::cutoff;

namespace {

// A newline at the end of the text adds no empty entry, so the size is the number of rows with the
// header.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Rates whose total falls to its lowest at the given steps and rises after.
ErrorRates rates(const std::vector<int>& lowest, double nanFrom = 1e9) {
    // Steps count from 1; entry 0 keeps its zeros.
    ErrorRates r{};
    for (int k = 1; k <= kSteps; ++k) {
        const double t = stepCutoff(k);
        // Falls steadily as the cutoff grows, so without a chosen low step nothing stands out
        // among the small cutoffs.
        double fp = 0.5 / t;
        for (int low : lowest)
            if (k == low) fp = 0.001;
        // Comes after the low steps, so it overrides one that lies at or above nanFrom.
        if (t >= nanFrom) fp = std::numeric_limits<double>::quiet_NaN();
        // The two false-positive parts add up to fp again; the false negatives are for m+n=6 and
        // m+n=10.
        r[static_cast<size_t>(k)] = {fp * 0.75, fp * 0.25, falseNegative(0.06, t), falseNegative(0.1, t)};
    }
    return r;
}

// Returns the cutoff column of the marked rows as printed. The loop starts at 1 to pass over the
// header; an unmarked row ends in a tab, so its last character is never a star.
std::vector<std::string> marked(const std::vector<std::string>& table) {
    std::vector<std::string> out;
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i].back() == '*') out.push_back(table[i].substr(0, table[i].find('\t')));
    return out;
}

TEST(SweepTable, HeaderAndOneRowPerCutoff) {
    const auto table = lines(report::sweepTable(sweepView(rates({30}))));
    ASSERT_EQ(table.size(), static_cast<size_t>(kSteps) + 1);
    EXPECT_EQ(table[0],
              "cutoff_cM\tmean_false_positive_rate\tmean_false_negative_rate\ttotal\t"
              "type_A_false_positive_rate\ttype_B_false_positive_rate\tfalse_negative_rate_m+n=6\tbest");
    // 0.05 cM: false positives 0.5 / 0.05 = 10 (7.5 + 2.5), the m+n=10 false
    // negative 1 - e^-0.005 (1.005) = 0.0000124..., total 10.000012.
    EXPECT_EQ(table[1], "0.05\t10.000000\t0.000012\t10.000012\t7.500000\t2.500000\t0.000004\t");
    // Step 100 at 0.05 cM a step, with two decimals.
    EXPECT_EQ(table[100].substr(0, 5), "5.00\t");
}

// Comparing the full list of marks also catches a second star. Steps convert at 0.05 cM each: 30
// is 1.50 and 80 is 4.00. A nanFrom of 0 spoils every total.
TEST(SweepTable, BestCutoffMarks) {
    struct Case {
        const char* what;
        std::vector<int> lowest;
        double nanFrom;
        std::vector<std::string> marks;
    };
    const std::vector<Case> cases = {
        {"one lowest step", {30}, 1e9, {"1.50"}},
        {"a tie keeps the smaller cutoff", {70, 30}, 1e9, {"1.50"}},
        {"totals that are not numbers are passed over", {80}, 4.5, {"4.00"}},
        {"no total is a number", {}, 0, {}},
    };
    for (const Case& c : cases) {
        const report::SweepView view = sweepView(rates(c.lowest, c.nanFrom));
        EXPECT_EQ(marked(lines(report::sweepTable(view))), c.marks) << c.what;
        const std::string page = report::sweepPage(view);
        if (c.marks.empty()) {
            // With no winner the page has to say so and must not draw the point.
            EXPECT_NE(page.find("No cutoff has a total that is a number."), std::string::npos) << c.what;
            EXPECT_EQ(page.find("best-point"), std::string::npos) << c.what;
        } else {
            EXPECT_NE(page.find("Smallest total at <b>" + c.marks[0] + " cM</b>"), std::string::npos) << c.what;
            EXPECT_NE(page.find("id=\"best-point\""), std::string::npos) << c.what;
        }
    }
}

TEST(SweepTable, GraphRangesFollowTheGraphOfErrors) {
    const ErrorRates r = rates({30});
    const report::SweepView view = sweepView(r);
    const GraphRanges g = graphRanges(r);
    EXPECT_EQ(view.xMax, g.xMax);
    EXPECT_EQ(view.yMax, g.yMax);
    // A negative index means no best cutoff, so this has to hold before it is used as a subscript.
    ASSERT_GE(view.best, 0);
    EXPECT_DOUBLE_EQ(view.rows[static_cast<size_t>(view.best)].cutoffCm, g.bestCutoff);
}

}  // namespace
