// The haplotype grouping of the sharing patients, the locus rule, the rank
// orders and the kb-rule flags, on small designed cohorts.
#include "input/packedGenotypes.h"
#include "report/haplotypes.h"
#include "report/loci.h"
#include "report/resultTables.h"
#include "stats/distributions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace trevasc::report;

namespace {

// Calls written as one string per subject, a letter per SNP: A and B the two
// homozygotes, H a heterozygote, '.' no call; packed SNP-major as the input
// stores them.
struct DesignedCalls {
    std::vector<uint8_t> packed;
    int stride = 0;
    explicit DesignedCalls(const std::vector<std::string>& subjects) {
        const size_t snps = subjects.empty() ? 0 : subjects.front().size();
        stride = static_cast<int>((subjects.size() + 3) / 4);
        packed.assign(snps * static_cast<size_t>(stride), 0);
        for (size_t s = 0; s < subjects.size(); ++s)
            for (size_t i = 0; i < snps; ++i) {
                const char c = subjects[s][i];
                const int code = c == 'A' ? 1 : c == 'B' ? 2 : c == 'H' ? 3 : 0;
                trevasc::setGenotype(packed.data() + i * static_cast<size_t>(stride), static_cast<unsigned>(s), code);
            }
    }
    PoolCalls view() const { return PoolCalls{packed.data(), stride}; }
};

// One chromosome of n SNPs 10 kb and 0.1 cM apart (and a second one after
// `firstOfSecond` when given).
SnpColumns snpsOf(int n, int firstOfSecond = -1) {
    SnpColumns s;
    static const std::string name = "rs";
    for (int k = 0; k < n; ++k) {
        const bool second = firstOfSecond >= 0 && k >= firstOfSecond;
        s.chr.push_back(second ? 2 : 1);
        s.pos.push_back(1000000 + 10000 * (second ? k - firstOfSecond : k));
        s.cM.push_back(0.1 * (second ? k - firstOfSecond : k));
        s.rsId.push_back(name);
    }
    s.included.assign(static_cast<size_t>(n), 1);
    return s;
}

PoolRuns pool(const char* name, int size, std::vector<RhsRow> runs) {
    PoolRuns p;
    p.name = name;
    for (int k = 0; k < size; ++k) p.samples.push_back(std::string(name[0] == 'P' ? "P" : "C") + std::to_string(k));
    p.runs = std::move(runs);
    return p;
}

}  // namespace

TEST(Haplotypes, ToleratedOppositeCalls) {
    struct Tolerance {
        double rate;
        int32_t both;
        int32_t expected;
    };
    const Tolerance cases[] = {{0, 0, 1}, {0, 1000, 1}, {0.01, 49, 1}, {0.01, 50, 2}, {0.01, 100, 3}, {-1, 100, 1}};
    for (const Tolerance& c : cases)
        EXPECT_EQ(toleratedOppositeCalls(c.rate, c.both), c.expected) << c.rate << " " << c.both;
}

// Patients 0-2, 4 and 6 carry one haplotype: 4 with one opposite call, read
// as an error, and a heterozygous call and a no-call that count for nothing;
// 6 parts from it after SNP 11 (its family's haplotype beyond a shared core),
// agreeing over more than half the stretch.  3 carries another haplotype; 5
// differs from the first at four SNPs spread along the stretch (3, 8, 13,
// 18), so that no window of half the stretch holds at most the one opposite
// call a run without screening tolerates; a 10 % error rate tolerates five.
TEST(Haplotypes, GroupsByHomozygousCalls) {
    const DesignedCalls patients({
        "AAAAABBBBBAABBAABBAB",  // 0
        "AAAAABBBBBAABBAABBAB",  // 1
        "AAAAABBBBBAABBAABBAB",  // 2
        "BBBBBAAAAABBAABBAABA",  // 3
        "AAHABB.BBBAABBAABBAB",  // 4
        "AAABABBBABAABAAABBBB",  // 5
        "AAAAABBBBBAAAABBAABA",  // 6
    });
    const DesignedCalls none({std::string(20, '.')});
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6};

    HaplotypeInputs exact;
    const HaplotypeIdentity strict = groupHaplotypes(patients.view(), none.view(), 0, 19, all, {}, exact);
    EXPECT_EQ(strict.groups, 3);
    EXPECT_EQ(strict.members, (std::vector<std::vector<int>>{{0, 1, 2, 4, 6}, {3}, {5}}));
    // Patient 3 is opposite to the first group's consensus at every SNP.
    EXPECT_EQ(strict.discordantSnps, 20);
    EXPECT_EQ(strict.largestFamilies, 5);
    EXPECT_TRUE(strict.several());

    HaplotypeInputs errors;
    errors.errorRate = 0.1;
    const HaplotypeIdentity tolerant = groupHaplotypes(patients.view(), none.view(), 0, 19, all, {}, errors);
    EXPECT_EQ(tolerant.members, (std::vector<std::vector<int>>{{0, 1, 2, 4, 5, 6}, {3}}));

    // Only the patients listed are grouped; of one haplotype there is one group.
    const HaplotypeIdentity one = groupHaplotypes(patients.view(), none.view(), 0, 19, {0, 1, 4}, {}, exact);
    EXPECT_EQ(one.groups, 1);
    EXPECT_EQ(one.discordantSnps, 0);
    EXPECT_FALSE(one.several());

    // Nobody shares: no group.
    const HaplotypeIdentity nobody = groupHaplotypes(patients.view(), none.view(), 0, 19, {}, {}, exact);
    EXPECT_EQ(nobody.groups, 0);
    EXPECT_EQ(nobody.largestSize(), 0);
}

// Control 0 is homozygous for the patients' haplotype; control 1 too within
// its own run (SNPs 0-4), opposite from SNP 5 on; control 2 for another
// haplotype.  Families: patients 0 and 1 are siblings.
TEST(Haplotypes, ControlsByHaplotypeAndFamilies) {
    const std::string h = "AAAAABBBBBAABBAABBAB";
    const DesignedCalls patients({h, h, h});
    const DesignedCalls controls({h, "AAAAAAAAAABBAABBAABA", "BBBBBAAAAABBAABBAABA"});
    const std::vector<ControlStretch> stretches = {{0, 0, 19}, {1, 0, 4}, {2, 0, 19}};
    const std::vector<int> families = {7, 7, 3};
    HaplotypeInputs inputs;
    inputs.familyOfPatient = &families;
    const HaplotypeIdentity same = groupHaplotypes(patients.view(), controls.view(), 0, 19, {0, 1, 2}, stretches, inputs);
    EXPECT_EQ(same.sameHaplotypeControls, (std::vector<int>{0, 1}));
    EXPECT_EQ(same.otherHaplotypeControls, (std::vector<int>{2}));
    EXPECT_EQ(same.largestFamilies, 2);

    // Control 1 over the whole stretch is another haplotype.
    const std::vector<ControlStretch> whole = {{1, 0, 19}};
    const HaplotypeIdentity w = groupHaplotypes(patients.view(), controls.view(), 0, 19, {0, 1, 2}, whole, inputs);
    EXPECT_EQ(w.otherHaplotypeControls, (std::vector<int>{1}));

    // A patient the list does not name (-1) is a family of its own.
    const std::vector<int> partly = {7, -1, -1};
    EXPECT_EQ(countFamilies({0, 1, 2}, &partly), 3);
    EXPECT_EQ(countFamilies({0, 1, 2}, &families), 2);
    EXPECT_EQ(countFamilies({0, 1, 2}, nullptr), 3);
}

namespace {

struct LocusCase {
    const char* what;
    int snps;
    int firstOfSecond;  // -1: one chromosome
    int patients;
    std::vector<RhsRow> runs;
    // Per locus in rank order: its extent and its critical interval.
    std::vector<std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>>> loci;
    std::vector<unsigned> flags;  // per locus
};

}  // namespace

// Without calls every sharing set is one haplotype, so the loci follow the
// sharing alone.
TEST(CandidateLoci, OnePeakOneLocusTwoLociTwo) {
    const LocusCase cases[] = {
        {"a second-locus patient's chance run inside the core: the three pieces are one locus, the piece "
         "of seven patients its critical interval",
         40, -1, 8,
         {{0, 5, 30, 0}, {1, 5, 30, 0}, {2, 5, 30, 0}, {3, 5, 30, 0}, {4, 5, 30, 0}, {5, 5, 30, 0}, {6, 15, 20, 0}},
         {{{5, 30}, {15, 20}}},
         {locusNarrowCore}},
        {"a touching region of other patients is a locus of its own", 40, -1, 8,
         {{0, 5, 30, 0}, {1, 5, 30, 0}, {2, 5, 30, 0}, {3, 5, 30, 0}, {6, 31, 39, 0}, {7, 31, 39, 0}},
         {{{5, 30}, {5, 30}}, {{31, 39}, {31, 39}}},
         {0, locusFewSnps}},
        {"a touching region of a different sharing set, most of it the core's, belongs to the peak", 40, -1, 8,
         {{0, 5, 30, 0}, {1, 5, 35, 0}, {2, 5, 35, 0}, {3, 5, 30, 0}, {7, 31, 35, 0}},
         {{{5, 35}, {5, 30}}},
         {0}},
        {"where fewer than two patients share (SNP 16: P0 alone), a peak ends: two loci of the same patients", 40,
         -1, 8, {{0, 5, 30, 0}, {1, 5, 15, 0}, {2, 5, 15, 0}, {1, 17, 26, 0}, {2, 17, 26, 0}},
         {{{5, 15}, {5, 15}}, {{17, 26}, {17, 26}}},
         {0, 0}},
        {"the same patients on two chromosomes are two loci", 50, 40, 8,
         {{0, 34, 39, 0}, {1, 34, 39, 0}, {2, 34, 39, 0}, {0, 40, 49, 0}, {1, 40, 49, 0}, {2, 40, 49, 0}},
         {{{40, 49}, {40, 49}}, {{34, 39}, {34, 39}}},
         {0, locusFewSnps}},
    };
    for (const LocusCase& c : cases) {
        const SnpColumns snps = snpsOf(c.snps, c.firstOfSecond);
        const PoolRuns patients = pool("PatientPool", c.patients, c.runs);
        auto regions = findCandidateRegions(snps, patients, nullptr, RegionSettings{});
        const auto loci = findCandidateLoci(snps, regions, patients, nullptr, LocusSettings{});
        ASSERT_EQ(loci.size(), c.loci.size()) << c.what;
        for (size_t k = 0; k < loci.size(); ++k) {
            const CandidateRegion& critical = regions[loci[k].criticalRegion];
            EXPECT_EQ(std::make_pair(loci[k].first, loci[k].last), c.loci[k].first) << c.what << " locus " << k + 1;
            EXPECT_EQ(std::make_pair(critical.first, critical.last), c.loci[k].second) << c.what << " locus " << k + 1;
            EXPECT_EQ(loci[k].flags, c.flags[k]) << c.what << " locus " << k + 1 << ": " << locusFlagText(loci[k].flags);
            for (const size_t r : loci[k].regions) EXPECT_EQ(regions[r].locus, static_cast<int32_t>(k) + 1) << c.what;
        }
    }
}

// Four patients and four controls.  On chromosome 1 (SNPs 0-9) all four
// patients share one haplotype and two controls are autozygous for another
// one; on chromosome 2 (10-19) three patients share and no control.  The
// classic order puts the 3/0 region first (exact P 5/70 against 15/70); the
// haplotype order counts no control against chromosome 1 (1/70).
TEST(CandidateLoci, ControlsOfAnotherHaplotypeDoNotSinkTheLocus) {
    const SnpColumns snps = snpsOf(20, 10);
    const PoolRuns patients = pool("PatientPool", 4, {{0, 0, 19, 0}, {1, 0, 19, 0}, {2, 0, 19, 0}, {3, 0, 9, 0}});
    const PoolRuns controls = pool("ControlPool", 4, {{0, 0, 9, 0}, {1, 0, 9, 0}});
    const DesignedCalls patientCalls({"AABBAABBAAABABABABAB", "AABBAABBAAABABABABAB", "AABBAABBAAABABABABAB",
                                      "AABBAABBAAHHHHHHHHHH"});
    const DesignedCalls controlCalls({"BBAABBAABBHHHHHHHHHH", "BBAABBAABBHHHHHHHHHH", "HHHHHHHHHHHHHHHHHHHH",
                                      "HHHHHHHHHHHHHHHHHHHH"});
    RegionSettings regionSettings;
    regionSettings.minusLog10P = trevasc::minusLog10PValue;
    LocusSettings settings;
    settings.patientCalls = patientCalls.view();
    settings.controlCalls = controlCalls.view();
    struct Order {
        RankOrder order;
        int32_t firstOfRank1;
    };
    for (const Order& o : {Order{RankOrder::classic, 10}, Order{RankOrder::haplotype, 0}}) {
        auto regions = findCandidateRegions(snps, patients, &controls, regionSettings);
        settings.order = o.order;
        const auto loci = findCandidateLoci(snps, regions, patients, &controls, settings);
        ASSERT_EQ(loci.size(), 2u);
        EXPECT_EQ(regions[loci[0].criticalRegion].first, o.firstOfRank1) << rankOrderName(o.order);
        EXPECT_EQ(regions[0].first, o.firstOfRank1) << rankOrderName(o.order);
        const CandidateRegion& chr1 = regions[o.order == RankOrder::classic ? 1 : 0];
        EXPECT_EQ(chr1.haplotype.otherHaplotypeControls, (std::vector<int>{0, 1}));
        EXPECT_NEAR(chr1.haplotypeMinusLog10P, 1.845098, 1e-6);  // log10 70
    }
}

// A run shorter than the cutoff in cM passed by the kb rule; a region over
// which fewer than two patients have a run that passes by its cM is flagged
// too.
TEST(CandidateLoci, KbRuleFlags) {
    const SnpColumns snps = snpsOf(40);
    struct KbCase {
        const char* what;
        double passKb;
        std::vector<RhsRow> runs;
        std::vector<unsigned> runFlags;
        bool regionFlagged;
    };
    const KbCase cases[] = {
        {"both runs below 1 cM (0.5 cM) with the kb rule", 50, {{0, 0, 5, 0}, {1, 0, 5, 0}},
         {runKbRuleOnly, runKbRuleOnly}, true},
        {"one of the two by cM (2 cM), one by kb", 50, {{0, 0, 20, 0}, {1, 0, 5, 0}}, {0, runKbRuleOnly}, true},
        {"a patient's run by kb at the region's start and its run by cM touching it inside", 50,
         {{0, 0, 5, 0}, {0, 5, 25, 0}, {1, 0, 25, 0}}, {runKbRuleOnly, 0, 0}, false},
        {"exactly the cutoff passes by cM", 50, {{0, 0, 10, 0}, {1, 0, 10, 0}}, {0, 0}, false},
        {"without the kb rule nothing is flagged", 0, {{0, 0, 5, 0}, {1, 0, 5, 0}}, {0, 0}, false},
    };
    for (const KbCase& c : cases) {
        PoolRuns patients = pool("PatientPool", 2, c.runs);
        flagKbRuleRuns(snps, 1.0, c.passKb, patients);
        for (size_t k = 0; k < c.runs.size(); ++k) EXPECT_EQ(patients.runs[k].flags, c.runFlags[k]) << c.what;
        auto regions = findCandidateRegions(snps, patients, nullptr, RegionSettings{});
        const auto loci = findCandidateLoci(snps, regions, patients, nullptr, LocusSettings{});
        ASSERT_FALSE(regions.empty()) << c.what;
        EXPECT_EQ((regions[0].flags & flagKbRuleOnly) != 0, c.regionFlagged) << c.what;
        EXPECT_EQ((loci[0].flags & locusKbRuleOnly) != 0, c.regionFlagged) << c.what;
    }
}
