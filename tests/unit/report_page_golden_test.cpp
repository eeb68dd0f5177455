// The report page byte for byte: a cohort of odd inputs (names to escape,
// values not a number or infinite, regions on chromosomes out of range or
// ending before they start, a subject without calls, a pool's genotype files
// of known and unknown sizes, a locus of three regions, selections with and
// without loci) against pages kept in tests/data/report_page.
// The pages were first written before the page was split into its parts,
// then rewritten, read by hand, when the page came to show loci (with their
// regions, haplotype groups and alleles), the run's facts and the patient
// selections; a change of the page's bytes shows here first.  On a difference the page written is
// kept beside the test's temporary files, to be compared by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

#include "common/parallel.h"
#include "report/htmlReport.h"
#include "report/reportData.h"

using namespace trevasc::report;

namespace {

const std::string kPages = std::string(TREVASC_TEST_DATA) + "/report_page/";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where two pages first differ, with some text of each around it.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    const auto at = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const size_t offset = static_cast<size_t>(at.first - expected.begin());
    const size_t from = offset < 80 ? 0 : offset - 80;
    std::ostringstream s;
    s << "pages of " << expected.size() << " and " << actual.size() << " bytes differ at byte " << offset
      << "\nexpected: ..." << expected.substr(from, 160) << "\nactual:   ..." << actual.substr(from, 160);
    return s.str();
}

void expectPage(const std::string& golden, const std::string& page) {
    const std::string expected = readFile(kPages + golden);
    ASSERT_FALSE(expected.empty()) << "missing " << kPages + golden;
    if (page == expected) return;
    const std::string kept = testing::TempDir() + golden;
    std::ofstream(kept, std::ios::binary) << page;
    ADD_FAILURE() << golden << ": " << firstDifference(expected, page) << "\nthe page written: " << kept;
}

// prefix followed by n: "P3".
std::string numbered(const char* prefix, int n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

ReportData oddInputs() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ReportData d;
    d.program = "tre<v>&\"asc'";
    d.version = "1.2\x01<b>";
    d.settings = {{"a<b", "c&d"}, {"x\ty", "z\x7f"}};
    d.inputs = {{"annotation", "ann<.txt", 12345678}, {"patient genotypes", "p1 & .txt", -1},
                {"patient genotypes", "p2.txt", 999},  {"patient genotypes", "p3.txt", 1000},
                {"control genotypes", "c1.txt", 5},     {"genes", "g.bed", -1}};
    d.hasControls = true;
    d.patientCount = 9;
    d.controlCount = 1;
    d.chromosomes = {{"1",
                      248'000'000,
                      {{0, 10, 1},
                       {5, 3'000'000, 4},
                       {3'000'001, 3'000'002, 9},
                       {4'000'000, 100'000'000, nan},
                       {100'000'001, 247'000'000, 2.5}},
                      {{10, 20'000'000, 1}},
                      {{0, 5, inf}, {6, 200'000'000, 3.25}}},
                     {"X", 0, {}, {}, {}},
                     {"<7>", 1, {{0, 0, 1}}, {}, {{0, 1, -1}}}};
    for (int k = 0; k < 14; ++k) {
        RegionView r;
        r.rank = k == 3 ? 7 : k + 1;
        r.chromosome = k % 5 == 4 ? 9 : (k % 5 == 3 ? -1 : k % 3);
        r.startBp = 200'000LL * k + 17;
        r.endBp = k == 2 ? r.startBp - 5 : r.startBp + 123'456 * (k + 1);
        r.startCm = k * 0.37;
        r.endCm = k == 5 ? nan : k * 0.37 + 0.5;
        r.snps = 3 * k;
        r.firstRs = numbered("rs<", k);
        r.lastRs = numbered("rs'", k);
        for (int p = 0; p < 9 - (k % 5); ++p) r.patients.push_back(numbered("P", p + 1));
        if (k % 4 == 3) r.controls = {"C&1"};
        r.minusLog10P = k == 1 ? nan : (k == 6 ? inf : 1.0 / (k + 1));
        for (int g = 0; g < k; ++g) r.genes.push_back(numbered("G<", g));
        if (k % 3 == 0) r.flags = {"few_snps", "a<b"};
        d.regions.push_back(r);
    }
    for (int p = 0; p < 9; ++p)
        d.subjects.push_back({numbered("P", p + 1),
                              false,
                              p != 4,
                              {{0, 100'000LL * p, 3'000'000LL + 10 * p, 1.5, 40},
                               {0, 3'000'000LL + 10 * p + 1, 3'100'000, 0.1, 2},
                               {2, 0, 1, 0, 1},
                               {7, 0, 5, 0, 1}}});
    d.subjects.push_back({"C&1", true, true, {{1, 0, 10, 0.2, 3}}});
    d.warnings = {"w<1>", "w&2"};
    d.date = "2027-01-04T08:00:00Z<";
    d.commandLine = {"trevasc", "--cutoff", "1", "a<b>.txt"};
    d.genomeBuild = "GRCh38&";
    // Each region a locus, but the first, which joins regions 1, 2 and 5,
    // with region 2 its critical interval, two haplotype groups and alleles.
    d.regions[1].haplotypeGroups = {{"P1", "P<2"}, {"P3"}};
    d.regions[1].discordantSnps = 17;
    d.regions[1].sameHaplotypeControls = {"C&1"};
    d.regions[1].minusLog10PExact = 2.5;
    d.loci = lociOfRegions(d.regions);
    d.loci[0].criticalRegion = 1;
    d.loci[0].regions = {0, 1, 4};
    d.loci[0].endBp = 3'100'000;
    d.loci[0].flags = {"several_haplotypes"};
    d.loci[0].alleles.fromBp = 0;
    d.loci[0].alleles.toBp = 696'929;  // its window: around the critical interval
    d.loci[0].alleles.computed = true;
    d.loci[0].alleles.subjects = {{0, {{301, 305, 1}, {700, 700, 1}}}, {9, {{0, 2, 1}}}};
    d.loci.erase(d.loci.begin() + 4);
    d.loci.erase(d.loci.begin() + 1);
    for (size_t k = 0; k < d.loci.size(); ++k) d.loci[k].rank = static_cast<int>(k) + 1;
    SelectionView none;
    none.patients = {"P1", "P<2"};
    SelectionView one;
    one.patients = {"P3"};
    one.regions = {d.regions[2]};
    one.loci = lociOfRegions(one.regions);
    d.selections = {none, one};
    return d;
}

TEST(ReportPageGolden, OddInputsWithControls) {
    const ReportData d = oddInputs();
    expectPage("odd_inputs_controls.html", renderReport(d));
    trevasc::WorkerPool pool(3);
    expectPage("odd_inputs_controls.html", renderReport(d, &pool));
}

TEST(ReportPageGolden, OddInputsPatientsOnly) {
    ReportData d = oddInputs();
    d.hasControls = false;
    d.controlCount = 0;
    d.subjects.pop_back();
    d.loci[0].alleles.subjects.pop_back();
    expectPage("odd_inputs_patients_only.html", renderReport(d));
}

}  // namespace
