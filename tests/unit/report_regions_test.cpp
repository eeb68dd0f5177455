// The candidate-region rule (sharing, merging, ranking, flags) and the
// result-table writers, on small designed cohorts.
#include "report/loci.h"
#include "report/resultTables.h"
#include "stats/distributions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace trevasc::report;

namespace {

// Chromosome 1: SNPs 0..19 at 1,000,000 + 100,000 k bp and k * 0.25 cM, with
// a large gap (500 kb) between SNPs 9 and 10; chromosome 2: SNPs 20..29 at
// 2,000,000 + 100,000 k bp, k * 0.5 cM.
SnpColumns designedSnps() {
    SnpColumns s;
    // Static, so the strings outlive the call. They must be cleared first: without that a second
    // call would append thirty more names, and the loop that fills rsId would give the table more
    // ids than SNPs.
    static std::vector<std::string> names;
    names.clear();
    for (int k = 0; k < 30; ++k) names.push_back("rs" + std::to_string(100 + k));
    for (int k = 0; k < 20; ++k) {
        s.chr.push_back(1);
        // The extra 400,000 bp from k = 10 on turns the step from SNP 9 (1,900,000) to SNP 10
        // (2,400,000) into the 500 kb gap. The cM column has no matching jump, so two regions can
        // be equal in cM and differ in bp: 0-5 and 6-11 are both 1.25 cM, but 500 kb and 900 kb.
        s.pos.push_back(1000000 + 100000 * k + (k >= 10 ? 400000 : 0));
        s.cM.push_back(0.25 * k);
    }
    for (int k = 0; k < 10; ++k) {
        s.chr.push_back(2);
        s.pos.push_back(2000000 + 100000 * k);
        s.cM.push_back(0.5 * k);
    }
    for (const std::string& n : names) s.rsId.push_back(n);
    // One flag per SNP, 20 + 10 of them, all set to analysed. A case that needs an excluded SNP
    // clears its flag afterwards.
    s.included.assign(30, 1);
    return s;
}

// Builds a pool of the given size whether or not each subject has a run, because the size is the
// denominator of the P value. Subjects without runs still count as not sharing.
PoolRuns pool(const char* name, int size, std::vector<RhsRow> runs) {
    PoolRuns p;
    p.name = name;
    // Sample names count from 1 while runs refer to subjects from 0, so subject 0 of a patient
    // pool is written as P1 and subject 2 of a control pool as C3.
    for (int k = 0; k < size; ++k) p.samples.push_back(std::string(name[0] == 'P' ? "P" : "C") + std::to_string(k + 1));
    p.runs = std::move(runs);
    return p;
}

// One expected region. first and last are indices into the SNP table, both inclusive, and the
// lists hold subject indices from 0. The number of controls is not stored, as the test takes it
// from the length of controlList.
struct Row {
    int32_t first, last;
    int patients;
    std::vector<int> patientList;
    std::vector<int> controlList;
};

// One cohort and the regions it must give. A run is written as subject, first SNP, last SNP and
// number of heterozygous calls, with both SNPs inside the run.
struct Case {
    const char* what;
    int patients;
    std::vector<RhsRow> patientRuns;
    int controls;  // 0: no control pool
    std::vector<RhsRow> controlRuns;
    std::vector<uint8_t> excluded;  // table indices outside the analysed regions
    std::vector<Row> expected;      // in rank order
};

TEST(CandidateRegions, DesignedCohorts) {
    // A region is a stretch of SNPs over which the set of sharing patients stays the same. In the
    // third case patients 0 and 1 cover 0-5 and patient 2 covers 2-4, so the set changes at 2 and
    // at 5 and gives 0-1, 2-4 and 5-5. Controls do not enter this set: in the case with controls
    // on 21-29, 21-23 and 27-29, the region stays whole and lists control 0 alone, the one left at
    // SNP 24.
    const std::vector<Case> cases = {
        {"no sharing at all", 3, {{0, 0, 4, 0}, {1, 6, 12, 0}}, 0, {}, {}, {}},
        {"two patients overlap: only the shared stretch is listed",
         2, {{0, 0, 8, 0}, {1, 3, 15, 0}}, 0, {}, {}, {{3, 8, 2, {0, 1}, {}}}},
        {"more patients rank first; ties go to the longer region, then to the first in the genome",
         4,
         {{0, 0, 5, 0}, {1, 0, 5, 0}, {2, 2, 4, 0}, {0, 21, 23, 0}, {1, 21, 23, 0}, {2, 25, 26, 0},
          {3, 25, 26, 0}, {2, 28, 28, 0}, {3, 28, 28, 0}},
         0, {}, {},
         {{2, 4, 3, {0, 1, 2}, {}},
          {21, 23, 2, {0, 1}, {}},     // 1 cM
          {25, 26, 2, {2, 3}, {}},     // 0.5 cM
          {0, 1, 2, {0, 1}, {}},       // 0.25 cM
          {5, 5, 2, {0, 1}, {}},       // one SNP, first in the genome
          {28, 28, 2, {2, 3}, {}}}},   // one SNP
        {"a large gap between two runs of each subject does not cut the shared region",
         2, {{0, 2, 9, 0}, {0, 10, 14, 0}, {1, 0, 9, 0}, {1, 10, 17, 0}}, 0, {}, {}, {{2, 14, 2, {0, 1}, {}}}},
        {"the same count from other patients is another region",
         3, {{0, 0, 5, 0}, {1, 0, 11, 0}, {2, 6, 11, 0}}, 0, {}, {},
         {{6, 11, 2, {1, 2}, {}}, {0, 5, 2, {0, 1}, {}}}},  // equal in cM, longer in bp
        {"runs sharing their heterozygous end SNP cover it once",
         2, {{0, 0, 6, 0}, {0, 6, 12, 0}, {1, 2, 12, 0}}, 0, {}, {}, {{2, 12, 2, {0, 1}, {}}}},
        {"an excluded SNP cuts the region; a chromosome end too",
         2, {{0, 12, 25, 0}, {1, 12, 25, 0}}, 0, {}, {15},
         {{20, 25, 2, {0, 1}, {}}, {16, 19, 2, {0, 1}, {}}, {12, 14, 2, {0, 1}, {}}}},
        {"sharing by controls only lists nothing",
         2, {{0, 0, 3, 0}}, 2, {{0, 0, 9, 0}, {1, 0, 9, 0}}, {}, {}},
        {"with controls the P value ranks: fewer sharing controls first; a control's RHS does not cut a region",
         3, {{0, 0, 9, 0}, {1, 0, 9, 0}, {2, 0, 9, 0}, {0, 21, 29, 0}, {1, 21, 29, 0}, {2, 21, 29, 0}},
         3, {{0, 0, 9, 0}, {1, 23, 25, 0}}, {},
         {{21, 29, 3, {0, 1, 2}, {}}, {0, 9, 3, {0, 1, 2}, {0}}}},
        {"a region's controls are those at its first SNP of fewest controls",
         3, {{0, 21, 29, 0}, {1, 21, 29, 0}, {2, 21, 29, 0}}, 3, {{0, 21, 29, 0}, {1, 21, 23, 0}, {2, 27, 29, 0}},
         {},
         {{21, 29, 3, {0, 1, 2}, {0}}}},
        {"equal P (2 of 4 patients with 1 of 4 controls, 3 with 2): more patients first, though shorter",
         4, {{0, 0, 4, 0}, {1, 0, 4, 0}, {0, 21, 22, 0}, {1, 21, 22, 0}, {2, 21, 22, 0}},
         4, {{0, 0, 4, 0}, {1, 21, 22, 0}, {2, 21, 22, 0}}, {},
         {{21, 22, 3, {0, 1, 2}, {1, 2}}, {0, 4, 2, {0, 1}, {0}}}},
        {"equal P (2 of 3 patients and no control, 3 with 1): more patients first, though shorter",
         3, {{0, 0, 4, 0}, {1, 0, 4, 0}, {0, 21, 22, 0}, {1, 21, 22, 0}, {2, 21, 22, 0}},
         3, {{0, 21, 22, 0}}, {},
         {{21, 22, 3, {0, 1, 2}, {0}}, {0, 4, 2, {0, 1}, {}}}},
        {"a one-patient pool lists its own runs",
         1, {{0, 3, 6, 0}, {0, 21, 28, 0}}, 0, {}, {}, {{21, 28, 1, {0}, {}}, {3, 6, 1, {0}, {}}}},
    };
    // Built once and copied for each case, so that SNP 15, excluded in one case, is analysed again
    // in the next.
    const SnpColumns base = designedSnps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnpColumns snps = base;
        for (uint8_t i : c.excluded) snps.included[i] = 0;
        const PoolRuns patients = pool("PatientPool", c.patients, c.patientRuns);
        const PoolRuns controls = pool("ControlPool", c.controls, c.controlRuns);
        RegionSettings settings;
        // Between the ordinary 100 kb steps and the 500 kb step from SNP 9 to 10, so that only the
        // latter counts as large. The expected regions run across it all the same.
        settings.largeGap = 300000;
        settings.minusLog10P = trevasc::minusLog10PValue;
        // A case with no controls passes a null pointer, not an empty pool. Ranking then goes by
        // number of patients, cM, bp and place in the genome, with no P value.
        const auto regions = findCandidateRegions(snps, patients, c.controls > 0 ? &controls : nullptr, settings);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same k.
        // It leaves the whole test, so later cases do not run after a failure here.
        ASSERT_EQ(regions.size(), c.expected.size());
        for (size_t k = 0; k < regions.size(); ++k) {
            SCOPED_TRACE("rank " + std::to_string(k + 1));
            EXPECT_EQ(regions[k].first, c.expected[k].first);
            EXPECT_EQ(regions[k].last, c.expected[k].last);
            EXPECT_EQ(regions[k].patients, c.expected[k].patients);
            EXPECT_EQ(regions[k].patientList, c.expected[k].patientList);
            EXPECT_EQ(regions[k].controlList, c.expected[k].controlList);
            EXPECT_EQ(regions[k].controls, static_cast<int>(c.expected[k].controlList.size()));
        }
    }
}

TEST(CandidateRegions, MinusLog10PIsTheClassicTest) {
    const SnpColumns snps = designedSnps();
    const PoolRuns patients = pool("PatientPool", 10, {});
    PoolRuns p = patients;
    // The ten patients share the same seven SNPs, so the set of sharers never changes and exactly
    // one region comes out.
    for (int s = 0; s < 10; ++s) p.runs.push_back({s, 21, 27, 0});
    const PoolRuns controls = pool("ControlPool", 10, {});
    RegionSettings settings;
    settings.minusLog10P = trevasc::minusLog10PValue;
    const auto regions = findCandidateRegions(snps, p, &controls, settings);
    ASSERT_EQ(regions.size(), 1u);
    // All 10 patients and no control: P about 24 millionths.
    EXPECT_NEAR(regions[0].minusLog10P, 4.62, 0.01);
    // The arguments are patients in the pool, controls in the pool, patients sharing and controls
    // sharing. The region must carry the function's own result unaltered.
    EXPECT_DOUBLE_EQ(regions[0].minusLog10P, trevasc::minusLog10PValue(10, 10, 10, 0));
}

// Every pair of counts with the same P: the order below the P value alone.
double sameForAll(int, int, int, int) { return 2.5; }

TEST(CandidateRegions, EqualPRanksByExactPThenPatients) {
    const SnpColumns snps = designedSnps();
    // 0-4 (1 cM): 3 patients, 2 controls; 12-13 (0.25 cM): 3 patients, 1
    // control; 14-17 (0.75 cM): 2 patients, none; 21-29 (4 cM): 2 patients,
    // 2 controls.  The exact P of 3 and 3 subjects (hypergeometric, 3 drawn
    // of 6): 3/1 and 2/0 both 4/20, 3/2 10/20, 2/2 16/20; of the first two,
    // the one more patients share.
    const PoolRuns patients = pool("PatientPool", 3, {{0, 0, 4, 0}, {0, 12, 13, 0}, {0, 21, 29, 0}, {1, 0, 4, 0},
                                                      {1, 12, 17, 0}, {1, 21, 29, 0}, {2, 0, 4, 0}, {2, 12, 17, 0}});
    // Subject 0 covers 0-4, 12-13 and 21-29, and subject 1 covers 0-4 and 21-29, which gives the
    // counts above. Among the patients, the run of subject 0 ends at 13 while those of 1 and 2 go
    // on to 17, which splits 12-17 into two regions.
    const PoolRuns controls = pool("ControlPool", 3, {{0, 0, 4, 0}, {0, 12, 13, 0}, {0, 21, 29, 0}, {1, 0, 4, 0},
                                                      {1, 21, 29, 0}});
    RegionSettings settings;
    settings.minusLog10P = sameForAll;
    const auto regions = findCandidateRegions(snps, patients, &controls, settings);
    std::vector<std::pair<int32_t, int32_t>> order;
    for (const CandidateRegion& r : regions) order.emplace_back(r.first, r.last);
    // Length alone would put 21-29 first, and number of patients alone would put 0-4 ahead of
    // 14-17, so this order needs the exact P to come before both.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{12, 13}, {14, 17}, {0, 4}, {21, 29}};
    EXPECT_EQ(order, expected);
}

TEST(CandidateRegions, AllPatientsWithOneControlBeforeAllButOneWithNone) {
    // Ten patients and ten controls: 9 patients and no control on 0-9 (2.25
    // cM), all 10 patients and one control on 21-23 (1 cM).  The test gives
    // both the same P; the locus of a recessive disease is shared by all.
    const SnpColumns snps = designedSnps();
    PoolRuns patients = pool("PatientPool", 10, {});
    // Stops at subject 8, so the tenth patient has a run on chromosome 2 only. That makes 9
    // sharers on 0-9 and 10 on 21-23.
    for (int s = 0; s < 9; ++s) patients.runs.push_back({s, 0, 9, 0});
    for (int s = 0; s < 10; ++s) patients.runs.push_back({s, 21, 23, 0});
    const PoolRuns controls = pool("ControlPool", 10, {{3, 21, 23, 0}});
    RegionSettings settings;
    settings.minusLog10P = trevasc::minusLog10PValue;
    const auto regions = findCandidateRegions(snps, patients, &controls, settings);
    ASSERT_EQ(regions.size(), 2u);
    // The region with more patients comes first although it is the shorter one, 1 cM against 2.25
    // cM.
    EXPECT_EQ(regions[0].first, 21);
    EXPECT_EQ(regions[0].patients, 10);
    EXPECT_EQ(regions[1].first, 0);
    EXPECT_EQ(regions[1].patients, 9);
}

// The map_jump flag: one step of the map holds at least half the region's cM
// and is at least twice every other step.
TEST(CandidateRegions, MapJumpFlag) {
    struct Case {
        const char* what;
        std::vector<double> steps;  // cM from each SNP of the region to the next
        bool flagged;
    };
    // Both conditions include equality: 1.0 of 2.0 cM is exactly half and exactly twice 0.5, so it
    // is flagged. With 0.99 and 0.5 the larger step holds over half of the cM but is less than
    // twice the other, so it is not. A single step between two SNPs has no other step to stand out
    // from and is not flagged, and neither is a region of zero length.
    const Case cases[] = {
        {"two even steps of three SNPs", {0.5, 0.5}, false},
        {"a jump between three SNPs", {3.9, 0.01}, true},
        {"the jump just twice the other step", {1.0, 0.5}, true},
        {"the jump just short of twice", {0.99, 0.5}, false},
        {"half of the cM in one step, the rest in small ones", {1.0, 0.2, 0.3, 0.5}, true},
        {"two large steps of four", {0.45, 0.45, 0.1}, false},
        {"even steps of ten SNPs", {0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25}, false},
        {"two SNPs", {4.0}, false},
        {"a flat region", {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnpColumns snps;
        static const std::string name = "rs1";
        double cM = 1;
        // Runs one past the last step, because n steps lie between n + 1 SNPs. The guard on the
        // addition below keeps the final round from reading beyond the list.
        for (size_t k = 0; k <= c.steps.size(); ++k) {
            snps.chr.push_back(1);
            snps.pos.push_back(1000000 + 10000 * static_cast<int32_t>(k));
            snps.cM.push_back(cM);
            if (k < c.steps.size()) cM += c.steps[k];
            snps.rsId.push_back(name);
        }
        snps.included.assign(snps.size(), 1);
        const int32_t last = static_cast<int32_t>(snps.size()) - 1;
        // Both patients cover the whole table, so the one region found has exactly the steps of
        // the case.
        const PoolRuns patients = pool("PatientPool", 2, {{0, 0, last, 0}, {1, 0, last, 0}});
        const auto regions = findCandidateRegions(snps, patients, nullptr, RegionSettings{});
        ASSERT_EQ(regions.size(), 1u);
        // Tests the single bit, as regions this short can carry other flags, such as few_snps,
        // that are not at issue here.
        EXPECT_EQ((regions[0].flags & flagMapJump) != 0, c.flagged);
    }
}

TEST(CandidateRegions, FlagsAndCap) {
    SnpColumns snps = designedSnps();
    // A jump of 5 cM between SNPs 22 and 23.
    for (int i = 23; i < 30; ++i) snps.cM[i] += 5;
    // SNPs 21-24 now lie at 0.5, 1.0, 6.5 and 7.0 cM, so the middle step is 5.5 of 6.5 cM. Without
    // the shift the region would be 1.5 cM long and rank behind 0-19 with its 4.75 cM.
    const PoolRuns patients = pool("PatientPool", 2, {{0, 21, 24, 0}, {1, 21, 24, 0}, {0, 0, 19, 0}, {1, 0, 19, 0}});
    RegionSettings settings;
    auto regions = findCandidateRegions(snps, patients, nullptr, settings);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].first, 21);  // 6.5 cM thanks to the jump
    EXPECT_EQ(flagText(regions[0].flags), "few_snps,map_jump");
    EXPECT_EQ(regions[1].first, 0);   // 20 SNPs over the large gap
    EXPECT_EQ(flagText(regions[1].flags), "large_gap");
    // The cap applies after ranking: the region kept is the best one, not the first in the genome,
    // which would be 0-19.
    settings.maxRegions = 1;
    regions = findCandidateRegions(snps, patients, nullptr, settings);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0].first, 21);
}

// Runs one of the run writers into memory and returns its text. A failed write is recorded with
// EXPECT, because ASSERT cannot be used in a function that returns a value.
std::string written(bool (*write)(FILE*, const SnpColumns&, const PoolRuns&), const SnpColumns& snps,
                    const PoolRuns& p) {
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    EXPECT_TRUE(write(f, snps, p));
    // The stream has to be closed before data and size are read, as open_memstream brings them up
    // to date only on a flush or close. The buffer then belongs to the caller, who copies it and
    // frees it.
    std::fclose(f);
    std::string text(data, size);
    std::free(data);
    return text;
}

TEST(ResultTables, Writers) {
    SnpColumns snps = designedSnps();
    // The runs are listed out of order on purpose of the checks below, which expect sorted rows.
    // The patients overlap on 10-12 and 21-23, and the control covers only the second.
    PoolRuns patients = pool("PatientPool", 2, {{1, 21, 24, 1}, {0, 2, 14, 0}, {0, 21, 23, 0}, {1, 10, 12, 0}});
    PoolRuns controls = pool("ControlPool", 1, {{0, 21, 29, 0}});
    RegionSettings settings;
    settings.minusLog10P = trevasc::minusLog10PValue;
    auto regions = findCandidateRegions(snps, patients, &controls, settings);
    ASSERT_EQ(regions.size(), 2u);
    // Only the first region gets genes, so the table shows both a comma-joined list and an empty
    // last column.
    regions[0].genes = {"GENE1", "GENE2"};
    // Without calls every patient is one haplotype and the control its too.
    LocusSettings loci;
    loci.order = RankOrder::classic;
    // The two regions lie on different chromosomes and form two loci, which appear as 1 and 2 in
    // the locus column.
    ASSERT_EQ(findCandidateLoci(snps, regions, patients, &controls, loci).size(), 2u);

    char* data = nullptr;
    size_t size = 0;
    // Both tables go to one stream, so the expected text is the TSV followed directly by the BED
    // track.
    FILE* f = open_memstream(&data, &size);
    ASSERT_TRUE(writeCandidateRegionsTsv(f, snps, regions, patients, &controls, true));
    ASSERT_TRUE(writeCandidateRegionsBed(f, snps, regions, patients));
    std::fclose(f);
    const std::string tables(data, size);
    std::free(data);
    // Region 10..12 (P1, P2, no control) ranks above 21..23 (P1, P2 and C1);
    // -log10 P of 2 of 2 patients against 0 of 1 control, and against 1 of 1;
    // their exact P: 1/3 (log10 3 = 0.477121) and 1.
    char p1[32], p2[32];
    // Taken from the same function that ranks the regions, so the comparison covers the column and
    // its six decimals, not the value of P itself.
    std::snprintf(p1, sizeof p1, "%.6f", trevasc::minusLog10PValue(2, 1, 2, 0));
    std::snprintf(p2, sizeof p2, "%.6f", trevasc::minusLog10PValue(2, 1, 2, 1));
    // The TSV gives positions as in the SNP table, while BED counts from 0 with an exclusive end:
    // SNPs 10-12 are 2400000 to 2600000 in the first and 2399999 to 2600000 in the second.
    const std::string expected =
        std::string("rank\tlocus\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\t"
                    "first_rsID\tlast_rsID\tpatients\tpatient_samples\tcontrols\tcontrol_samples\t"
                    "minus_log10_P\tminus_log10_P_exact\thaplotypes\tlargest_haplotype\tlargest_haplotype_samples\t"
                    "discordant_snps\tcontrols_same_haplotype\tsame_haplotype_control_samples\t"
                    "controls_other_haplotype\tminus_log10_P_haplotype\tflags\tgenes\n") +
        "1\t1\t1\t2400000\t2600000\t2.500000\t3.000000\t0.200000\t0.500000\t3\trs110\trs112\t2\tP1,P2\t0\t\t" +
        p1 + "\t0.477121\t1\t2\tP1,P2\t0\t0\t\t0\t0.477121\tfew_snps\tGENE1,GENE2\n" +
        "2\t2\t2\t2100000\t2300000\t0.500000\t1.500000\t0.200000\t1.000000\t3\trs121\trs123\t2\tP1,P2\t1\tC1\t" +
        p2 + "\t0.000000\t1\t2\tP1,P2\t0\t1\tC1\t0\t0.000000\tfew_snps\t\n" +
        "track name=\"candidate_regions\" description=\"trevasc candidate regions (rank, patients sharing)\" "
        "useScore=1\n"
        "chr1\t2399999\t2600000\trank1_2of2\t1000\n"
        "chr2\t2099999\t2300000\trank2_2of2\t1000\n";
    EXPECT_EQ(tables, expected);

    // Rows go by sample and then by position, whatever the order of the runs. Run 2-14 counts both
    // ends, so it has 13 SNPs, and the single het call of P2 is the fourth number of its run.
    EXPECT_EQ(written(writeRunsTsv, snps, patients),
              "sample\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\thet_calls\t"
              "first_rsID\tlast_rsID\tflags\n"
              "P1\t1\t1200000\t2800000\t0.500000\t3.500000\t1.600000\t3.000000\t13\t0\trs102\trs114\t\n"
              "P1\t2\t2100000\t2300000\t0.500000\t1.500000\t0.200000\t1.000000\t3\t0\trs121\trs123\t\n"
              "P2\t1\t2400000\t2600000\t2.500000\t3.000000\t0.200000\t0.500000\t3\t0\trs110\trs112\t\n"
              "P2\t2\t2100000\t2400000\t0.500000\t2.000000\t0.300000\t1.500000\t4\t1\trs121\trs124\t\n");
    // Unlike the TSV, the track is ordered by chromosome and start across samples, so the rows of
    // P1 and P2 alternate.
    EXPECT_EQ(written(writeRunsBed, snps, patients),
              "track name=\"PatientPool runs\" description=\"trevasc runs of homozygous SNPs, PatientPool\"\n"
              "chr1\t1199999\t2800000\tP1\n"
              "chr1\t2399999\t2600000\tP2\n"
              "chr2\t2099999\t2300000\tP1\n"
              "chr2\t2099999\t2400000\tP2\n");
}

}  // namespace
