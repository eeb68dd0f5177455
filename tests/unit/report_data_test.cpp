// The report's tracks, regions and subjects from the result tables' data: the
// sharing between and at SNPs, touching RHSs counted once, excluded SNPs and
// shared positions, -log10 P per pair of counts, and the derived warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/reportData.h"

using namespace trevasc::report;

namespace {

struct Fixture {
    SnpColumns snps;
    PoolRuns patients;
    PoolRuns controls;
    std::vector<std::string> rs = {"rs0", "rs1", "rs2", "rs3", "rs4", "rs5", "rs6", "rs7"};
    Fixture() {
        // chr1: five SNPs 100 bp apart, the last one excluded; chr2: three
        // SNPs, two of them at the same position.
        snps.chr = {1, 1, 1, 1, 1, 2, 2, 2};
        snps.pos = {100, 200, 300, 400, 500, 50, 60, 60};
        snps.cM = {1, 2, 3, 4, 5, 0.5, 0.6, 0.6};
        for (const std::string& r : rs) snps.rsId.emplace_back(r);
        snps.included = {1, 1, 1, 1, 0, 1, 1, 1};
        patients.name = "PatientPool";
        patients.samples = {"P1", "P2"};
        // P1's two RHSs touch at SNP 2 (listed out of order); P2 reaches into
        // the excluded SNP.
        patients.runs = {{0, 2, 3, 0}, {0, 0, 2, 1}, {1, 1, 4, 0}, {1, 5, 6, 0}};
        controls.name = "ControlPool";
        controls.samples = {"C1"};
        controls.runs = {{0, 2, 3, 0}};
    }
};

double fakeP(int nP, int nC, int kP, int kC) { return nP == 2 && nC == 1 ? kP * 10 + kC : -1; }

void expectTrack(const std::vector<Step>& got, const std::vector<Step>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].startBp, want[i].startBp) << what << " #" << i;
        EXPECT_EQ(got[i].endBp, want[i].endBp) << what << " #" << i;
        EXPECT_EQ(got[i].value, want[i].value) << what << " #" << i;
    }
}

TEST(ReportData, SharingTracks) {
    Fixture f;
    ReportData d;
    fillFromResults(d, f.snps, f.patients, &f.controls, {}, fakeP);
    ASSERT_EQ(d.chromosomes.size(), 2u);
    EXPECT_EQ(d.chromosomes[0].name, "1");
    EXPECT_EQ(d.chromosomes[0].lengthBp, 500);
    EXPECT_EQ(d.chromosomes[1].lengthBp, 60);
    // P1 covers SNPs 0-3 once (its touching RHSs joined), P2 SNPs 1-4; the
    // excluded SNP 4 and the stretch to it count nothing.
    expectTrack(d.chromosomes[0].patients, {{100, 199, 1}, {200, 400, 2}, {401, 500, 0}}, "chr1 patients");
    expectTrack(d.chromosomes[0].controls, {{100, 299, 0}, {300, 400, 1}, {401, 500, 0}}, "chr1 controls");
    expectTrack(d.chromosomes[0].minusLog10P, {{100, 199, 10}, {200, 299, 20}, {300, 400, 21}, {401, 500, 0}},
                "chr1 -log10 P");
    // The SNP at an occupied position adds no piece of its own.
    expectTrack(d.chromosomes[1].patients, {{50, 60, 1}}, "chr2 patients");
    expectTrack(d.chromosomes[1].minusLog10P, {{50, 60, 10}}, "chr2 -log10 P");
}

TEST(ReportData, WithoutControlsNoControlTracks) {
    Fixture f;
    ReportData d;
    fillFromResults(d, f.snps, f.patients, nullptr, {}, nullptr);
    EXPECT_FALSE(d.hasControls);
    EXPECT_TRUE(d.chromosomes[0].controls.empty());
    EXPECT_TRUE(d.chromosomes[0].minusLog10P.empty());
    expectTrack(d.chromosomes[0].patients, {{100, 199, 1}, {200, 400, 2}, {401, 500, 0}}, "chr1 patients");
    ASSERT_EQ(d.subjects.size(), 2u);
}

TEST(ReportData, RegionsSubjectsAndWarnings) {
    Fixture f;
    CandidateRegion r;
    r.first = 1;
    r.last = 3;
    r.patients = 2;
    r.controls = 1;
    r.minusLog10P = 2.5;
    r.flags = flagFewSnps | flagMapJump;
    r.patientList = {0, 1};
    r.controlList = {0};
    r.genes = {"G1"};
    CandidateRegion second = r;
    second.first = second.last = 5;
    second.flags = 0;
    ReportData d;
    fillFromResults(d, f.snps, f.patients, &f.controls, {r, second}, fakeP);
    ASSERT_EQ(d.regions.size(), 2u);
    const RegionView& v = d.regions[0];
    EXPECT_EQ(v.rank, 1);
    EXPECT_EQ(v.chromosome, 0);
    EXPECT_EQ(v.startBp, 200);
    EXPECT_EQ(v.endBp, 400);
    EXPECT_EQ(v.startCm, 2);
    EXPECT_EQ(v.endCm, 4);
    EXPECT_EQ(v.snps, 3);
    EXPECT_EQ(v.firstRs, "rs1");
    EXPECT_EQ(v.lastRs, "rs3");
    EXPECT_EQ(v.patients, (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(v.controls, (std::vector<std::string>{"C1"}));
    EXPECT_EQ(v.genes, (std::vector<std::string>{"G1"}));
    EXPECT_EQ(v.flags, (std::vector<std::string>{"few_snps", "map_jump"}));
    EXPECT_EQ(d.regions[1].rank, 2);
    EXPECT_EQ(d.regions[1].chromosome, 1);

    ASSERT_EQ(d.subjects.size(), 3u);
    EXPECT_EQ(d.subjects[0].name, "P1");
    ASSERT_EQ(d.subjects[0].runs.size(), 2u);  // in position order
    EXPECT_EQ(d.subjects[0].runs[0].startBp, 100);
    EXPECT_EQ(d.subjects[0].runs[0].endBp, 300);
    EXPECT_EQ(d.subjects[0].runs[1].startBp, 300);
    EXPECT_EQ(d.subjects[0].runs[1].snps, 2);
    EXPECT_EQ(d.subjects[1].runs[1].chromosome, 1);
    EXPECT_TRUE(d.subjects[2].control);

    d.subjects[2].hasCalls = false;
    const std::vector<std::string> w = derivedWarnings(d);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0],
              "Candidate region rank 1 (chr1:200-400) rests on one large step of the genetic map (map_jump) "
              "and holds only 3 SNPs (few_snps): check the map before trusting it.");
    EXPECT_EQ(w[1], "Control C1 has no genotype call on the analysed chromosomes; it takes part in no RHS.");
}

TEST(ReportData, ManyFlaggedRegionsEndInOneLine) {
    ReportData d;
    d.chromosomes = {{"1", 1000, {}, {}, {}}};
    for (int k = 1; k <= 25; ++k) {
        RegionView r;
        r.rank = k;
        r.snps = 1;
        r.flags = {"few_snps"};
        d.regions.push_back(r);
    }
    const std::vector<std::string> w = derivedWarnings(d);
    ASSERT_EQ(w.size(), kFlaggedRegionWarnings + 1);
    EXPECT_EQ(w.back(), "5 more candidate regions are flagged map_jump or few_snps: see the Flags column.");
}

}  // namespace
