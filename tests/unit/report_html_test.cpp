// The HTML report: escaping of names, the Mb scale and its ticks, the
// reduction of step tracks to drawing columns, and the page's handling of
// hostile names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "report/htmlReport.h"
#include "report/reportData.h"

using namespace trevasc::report;

namespace {

// Escaping does not recognise text that is already escaped: "&amp;" becomes "&amp;amp;". A name
// must therefore be escaped exactly once on its way to the page.
TEST(ReportEscape, Table) {
    struct Case {
        std::string in;
        std::string out;
    };
    // NUL, bell and DEL become U+FFFD, the bytes EF BF BD, while tab and newline stay. The
    // explicit length 9 is needed because a string built from a bare literal would stop at the
    // NUL. The literals are split after a hex escape because a following "b" or "e" would
    // otherwise be read as more hex digits.
    const std::vector<Case> cases = {
        {"", ""},
        {"P1", "P1"},
        {"a&b", "a&amp;b"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &#39;single&#39;"},
        {"&amp;", "&amp;amp;"},
        {"tab\there\nline", "tab\there\nline"},
        {std::string("nul\0bell\a", 9), "nul\xEF\xBF\xBD" "bell\xEF\xBF\xBD"},
        {"del\x7f", "del\xEF\xBF\xBD"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},  // UTF-8 stays as it is
    };
    for (const Case& c : cases) EXPECT_EQ(escapeHtml(c.in), c.out) << c.in;
}

// Only the new text is escaped; the markup already in the string has to survive untouched.
TEST(ReportEscape, AppendsAfterExistingText) {
    std::string out = "<b>";
    appendEscaped(out, "x<y");
    EXPECT_EQ(out, "<b>x&lt;y");
}

// The arguments are the left edge, the width and the length in base pairs. Position 0 falls on 58,
// the full length on 58 + 1126 = 1184, and the exact half, 124,478,211, on 58 + 563 = 621.
TEST(ReportScale, FitsTheLengthIntoTheWidth) {
    const MbScale s = MbScale::fit(58, 1126, 248'956'422);
    EXPECT_DOUBLE_EQ(s.x(0), 58);
    EXPECT_NEAR(s.x(248'956'422), 58 + 1126, 1e-9);
    EXPECT_NEAR(s.x(124'478'211), 58 + 563, 1e-9);
    // Every chromosome of a picture shares the scale: half the length, half
    // the width.
    EXPECT_NEAR(s.x(248'956'422 / 2) - s.left, (s.x(248'956'422) - s.left) / 2, 1e-6);
}

// A length of 0 is scaled as if it were one base pair: the full width of 100 belongs to position
// 1, which lands on 10 + 100 = 110.
TEST(ReportScale, EmptyLengthDoesNotDivideByZero) {
    const MbScale s = MbScale::fit(10, 100, 0);
    EXPECT_TRUE(std::isfinite(s.unitsPerBp));
    EXPECT_DOUBLE_EQ(s.x(1), 110);
}

TEST(ReportScale, TickSteps) {
    struct Case {
        double spanMb;
        int maxTicks;
        double step;
    };
    // Each expected step is the smallest of 1, 2 or 5 times a power of ten for which span / step
    // does not exceed maxTicks. For 280 and 14, a step of 20 gives exactly 14 and is accepted; for
    // 300 it gives 15, so the next step, 50, is taken. For 10 and 4, a step of 2 gives 5
    // intervals, so 5 is chosen.
    const std::vector<Case> cases = {
        {249, 14, 20},  // a long chromosome: 13 intervals
        {249, 5, 50},
        {280, 14, 20},
        {300, 14, 50},  // 15 intervals of 20 would be one too many
        {10, 10, 1},
        {10, 4, 5},
        {0.5, 8, 0.1},
        {0.03, 8, 0.005},
        {1, 1, 1},
    };
    // The comparison allows a few units in the last place, because steps such as 0.1 and 0.005
    // have no exact binary form.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(niceStep(c.spanMb, c.maxTicks), c.step) << c.spanMb;
}

TEST(ReportScale, TickDecimals) {
    const std::vector<std::pair<double, int>> cases = {{50, 0}, {1, 0}, {0.5, 1}, {0.2, 1}, {0.1, 1},
                                                       {0.05, 2}, {0.01, 2}, {0.0002, 4}};
    for (const auto& [step, decimals] : cases) EXPECT_EQ(stepDecimals(step), decimals) << step;
}

struct ColumnCase {
    const char* what;
    // Pieces in base pairs, with both ends included and in ascending order.
    std::vector<Step> steps;
    int64_t columnBp;
    // Expected runs in column numbers, both ends included; base pair b falls into column b /
    // columnBp, rounded down.
    std::vector<ColumnRun> columns;
};

// A column takes the largest value of the pieces that touch it, and adjacent columns of equal
// value join into one run. With columns of 10, the piece 5-34 covers columns 0 to 3. In the last
// case base 10 puts the first piece into column 1 as well, but the second piece's 2 wins there,
// giving 0-0 and 1-2. Columns holding only zero or not-a-number stay empty, and equal runs do not
// join across such a gap.
TEST(ReportColumns, Table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ColumnCase> cases = {
        {"nothing", {}, 10, {}},
        {"one piece inside one column", {{12, 15, 3}}, 10, {{1, 1, 3}}},
        {"a piece across columns", {{5, 34, 2}}, 10, {{0, 3, 2}}},
        {"a short high piece wins its column", {{0, 29, 1}, {30, 31, 5}, {32, 59, 1}}, 10,
         {{0, 2, 1}, {3, 3, 5}, {4, 5, 1}}},
        {"a low piece inside a high column does not lower it", {{0, 14, 4}, {15, 16, 1}, {17, 39, 4}}, 10,
         {{0, 3, 4}}},
        {"zero and not-a-number leave gaps", {{0, 9, 2}, {10, 19, 0}, {20, 29, nan}, {30, 39, 2}}, 10,
         {{0, 0, 2}, {3, 3, 2}}},
        {"neighbours of equal value join", {{0, 9, 2}, {10, 19, 2}, {20, 25, 3}}, 10, {{0, 1, 2}, {2, 2, 3}}},
        {"columns of one base pair keep every piece", {{3, 4, 1}, {5, 5, 2}}, 1, {{3, 4, 1}, {5, 5, 2}}},
        {"many pieces in one column give their largest", {{0, 0, 1}, {2, 2, 7}, {4, 4, 3}, {6, 6, 2}}, 100,
         {{0, 0, 7}}},
        {"a piece ending where the next column starts", {{0, 10, 1}, {11, 20, 2}}, 10, {{0, 0, 1}, {1, 2, 2}}},
    };
    for (const ColumnCase& c : cases) {
        const std::vector<ColumnRun> got = toColumns(c.steps, c.columnBp);
        // The sizes must match before the loop indexes both vectors.
        ASSERT_EQ(got.size(), c.columns.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.columns[i].first) << c.what << " #" << i;
            EXPECT_EQ(got[i].last, c.columns[i].last) << c.what << " #" << i;
            // Exact equality is right for these doubles, as a run's value is one of the input
            // values and not the result of arithmetic.
            EXPECT_EQ(got[i].value, c.columns[i].value) << c.what << " #" << i;
        }
    }
}

TEST(ReportColumns, AMillionPiecesShrinkToTheColumns) {
    // 700,000 alternating pieces along 250 Mb: at most one run per column.
    std::vector<Step> steps;
    // Each piece is 357 base pairs long and touches the next, with values 1, 2, 1, 2 and so on,
    // ending just below 249.9 million.
    for (int64_t i = 0; i < 700'000; ++i) steps.push_back({i * 357, i * 357 + 356, static_cast<double>(1 + i % 2)});
    // The added 1 rounds up, so 2252 columns are enough for 250 Mb: the width is 111,013, and 2252
    // times that is 250,001,276. A full column spans about 310 pieces, so it meets both values and
    // keeps the 2.
    const int64_t columnBp = 250'000'000 / 2252 + 1;
    const std::vector<ColumnRun> got = toColumns(steps, columnBp);
    ASSERT_FALSE(got.empty());
    EXPECT_LE(got.back().last, 700'000 * 357 / columnBp);
    // Strictly greater: runs come in ascending order and no column belongs to two of them.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_GT(got[i].first, got[i - 1].last);
    for (const ColumnRun& r : got) EXPECT_EQ(r.value, 2);  // every column holds a 2
}

// Puts markup characters into the names, paths, settings, genes and warnings, so one rendered page
// exercises the escaping in many places. The patient carries the same name in the region and among
// the subjects, as regions refer to people by name.
ReportData hostile() {
    ReportData d;
    d.hasControls = true;
    d.patientCount = 1;
    d.controlCount = 1;
    d.settings = {{"output directory", "out/<b>&'x'"}};
    d.inputs = {{"patient genotypes", "g/<img src=x onerror=alert(1)>.txt", 10}};
    d.chromosomes = {{"1", 1'000'000, {{0, 999'999, 1}}, {}, {}}};
    RegionView r;
    r.rank = 1;
    r.startBp = 10;
    r.endBp = 500'000;
    r.patients = {"<P&1>"};
    r.genes = {"\"GENE\"</td>"};
    r.flags = {"few_snps"};
    d.regions = {r};
    // The loci are derived from the regions, so this has to follow the assignment of d.regions.
    d.loci = lociOfRegions(d.regions);
    d.subjects = {{"<P&1>", false, true, {{0, 10, 600'000, 2, 40}}}, {"C'1", true, false, {}}};
    d.warnings = {"subject <C'1> has no calls"};
    return d;
}

TEST(ReportPage, NamesNeverReachThePageRaw) {
    const std::string page = renderReport(hostile());
    // Each string is one that the page's own markup should not contain, so a hit points to a name
    // written without escaping.
    for (const char* raw : {"<P&1>", "<img", "\"GENE\"", "</td>\"", "<b>&", "<C'1>", "C'1"})
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    // The absence checks alone would also pass if the names were dropped from the page, so their
    // escaped forms must be found.
    EXPECT_NE(page.find("&lt;P&amp;1&gt;"), std::string::npos);
    EXPECT_NE(page.find("&quot;GENE&quot;&lt;/td&gt;"), std::string::npos);
    EXPECT_NE(page.find("subject &lt;C&#39;1&gt; has no calls"), std::string::npos);
}

// The report has to work as a single file without a network. The search is for plain substrings,
// so even a comment or a label containing "url(" or "fetch(" would fail here.
TEST(ReportPage, FetchesNothing) {
    const std::string page = renderReport(hostile());
    for (const char* ref : {"src=\"http", "href=\"http", "src=\"//", "<link", "@import", "url(", "fetch(",
                            "XMLHttpRequest"})
        EXPECT_EQ(page.find(ref), std::string::npos) << ref;
}

TEST(ReportPage, MostOfAPoolSharingIsNamedByThoseWhoDoNot) {
    ReportData d;
    d.patientCount = 8;
    d.chromosomes = {{"1", 1'000'000, {}, {}, {}}};
    // The region lists only those who share it, so the name of the one who does not, P4, can come
    // only from the subjects.
    for (const char* name : {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}) d.subjects.push_back({name, false, true, {}});
    RegionView r;
    r.rank = 1;
    r.patients = {"P1", "P2", "P3", "P5", "P6", "P7", "P8"};
    d.regions = {r};
    d.loci = lociOfRegions(d.regions);
    std::string page = renderReport(d);
    EXPECT_NE(page.find("shared by 7 of 8 patients (all but P4)"), std::string::npos);
    // Half of the pool or fewer: the names themselves.
    d.regions[0].patients = {"P1", "P2", "P3", "P4"};
    // The loci were computed from the old patient list, so they are built again before the second
    // rendering. Four of eight is exactly half, the largest share that is still listed by name.
    d.loci = lociOfRegions(d.regions);
    page = renderReport(d);
    EXPECT_NE(page.find("shared by 4 of 8 patients (P1, P2, P3, P4)"), std::string::npos);
}

// An empty report is still a complete page: a notice replaces the table, the script is present,
// and the last 8 characters are the closing tag and its newline.
TEST(ReportPage, WithoutRegionsOrChromosomes) {
    ReportData d;
    const std::string page = renderReport(d);
    EXPECT_NE(page.find("id=\"no-regions\""), std::string::npos);
    EXPECT_EQ(page.find("id=\"locus-table\""), std::string::npos);
    EXPECT_NE(page.find("data-report-script"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// The loci table's rows are formatted in blocks on threads: the page is the
// same for every thread count, also past the loci that get a picture.
TEST(ReportPage, SameOnEveryThreadCount) {
    ReportData d;
    d.hasControls = true;
    d.patientCount = 3;
    d.controlCount = 2;
    d.chromosomes = {{"1", 5'000'000, {}, {}, {}}, {"2", 4'000'000, {}, {}, {}}};
    d.subjects = {{"P1", false, true, {{0, 100'000, 900'000, 1.5, 40}, {1, 10, 20'000, 0.1, 3}}},
                  {"P2", false, true, {{0, 400'000, 2'000'000, 2.5, 90}}},
                  {"P3", false, true, {}},
                  {"C1", true, true, {{1, 500'000, 800'000, 0.7, 12}}},
                  {"C2", true, true, {}}};
    // The patients, controls, genes and flags vary with periods 3, 4, 5 and 7, so neighbouring
    // rows differ and a block that is lost, repeated or out of order changes the page.
    for (int k = 0; k < 130; ++k) {
        RegionView r;
        r.rank = k + 1;
        r.chromosome = k % 2;
        r.startBp = 1000 * k;
        r.endBp = 1000 * k + 700'000;
        r.startCm = k * 0.01;
        r.endCm = k * 0.01 + 0.7;
        r.snps = 10 + k;
        r.firstRs = std::to_string(k);
        r.lastRs = std::to_string(k + 9);
        r.patients = k % 3 == 0 ? std::vector<std::string>{"P1", "P2"} : std::vector<std::string>{"P2"};
        if (k % 4 == 0) r.controls = {"C1"};
        r.minusLog10P = 3.0 / (k + 1);
        if (k % 5 == 0) r.genes = {std::to_string(k * 11)};
        if (k % 7 == 0) r.flags = {"few_snps"};
        d.regions.push_back(r);
    }
    d.loci = lociOfRegions(d.regions);
    // Rendered without a pool, this page is the reference for the runs below.
    const std::string one = renderReport(d);
    // Makes sure the last locus and region are in the reference, since two pages that both lacked
    // them would compare equal.
    EXPECT_NE(one.find("id=\"locus-130\""), std::string::npos);
    EXPECT_NE(one.find("id=\"region-130\""), std::string::npos);
    // 130 rows do not divide evenly by 7 or 64, so these counts also try uneven shares.
    for (int threads : {2, 7, 64}) {
        trevasc::WorkerPool pool(threads);
        EXPECT_EQ(renderReport(d, &pool), one) << threads;
    }
}

}  // namespace
