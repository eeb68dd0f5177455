// The check of every subject: FROH's arithmetic, the sexes as written, and the pairs that
// identity by state finds on a cohort with a planted duplicate and a parent-child pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "report/subjectCheck.h"

using namespace trevasc;
using namespace trevasc::report;

namespace {

// A SNP table of the given chromosomes' positions; the last list fills the X slot.
SnpTable tableOf(const std::vector<std::vector<int32_t>>& chromosomes, double freqA = 0.5) {
    SnpTable t;
    t.lastChromosome = static_cast<int>(chromosomes.size());
    t.chrStart.push_back(0);
    for (size_t c = 0; c < chromosomes.size(); ++c) {
        for (int32_t pos : chromosomes[c]) {
            SnpRecord r;
            r.chr = static_cast<int32_t>(c + 1);
            r.pos = pos;
            r.freqA = static_cast<float>(freqA);
            r.serial = static_cast<int32_t>(t.records.size());
            t.records.push_back(r);
        }
        t.chrStart.push_back(static_cast<int32_t>(t.records.size()));
    }
    t.count = static_cast<long>(t.records.size());
    return t;
}

}  // namespace

TEST(SubjectCheck, FrohIsTheRhsLengthOverTheAnalysedAutosomes) {
    // Chromosome 1 spans 1,000,000-5,000,000 (4 Mb), chromosome 2 2,000,000-8,000,000 (6 Mb);
    // the X slot (50 Mb of positions) is not analysed: 10 Mb in all.
    const SnpTable t = tableOf({{1000000, 2000000, 3000000, 5000000}, {2000000, 4000000, 8000000},
                                {1000000, 51000000}});
    EXPECT_EQ(analysedAutosomalLength(t), 10000000);
    // RHSs: SNPs 1-2 of chromosome 1 (2,000,000-3,000,000: 1 Mb) and 4-6, chromosome 2 whole (6 Mb).
    const std::vector<SubjectRhs> rhs = {{0, 1, 2, 0}, {0, 4, 6, 0}};
    int64_t bp = 0;
    EXPECT_DOUBLE_EQ(froh(rhs, t, analysedAutosomalLength(t), bp), 0.7);
    EXPECT_EQ(bp, 7000000);
    EXPECT_EQ(froh({}, t, 10000000, bp), 0.0);
    EXPECT_EQ(bp, 0);
    // An empty chromosome adds nothing to the denominator.
    EXPECT_EQ(analysedAutosomalLength(tableOf({{100, 600}, {}, {10}})), 500);
}

TEST(SubjectCheck, PlantedDuplicateAndParentChild) {
    // 3,000 autosomal SNPs of allele frequency 0.5 on two chromosomes, 200 on X.  Patients:
    // mother, father, their child (one allele of each), a duplicate of the mother with 10
    // calls changed and 30 missing, and two unrelated subjects; one control, unrelated.
    constexpr int kAutosomal = 3000, kX = 200;
    std::vector<int32_t> c1, c2, x;
    for (int i = 0; i < kAutosomal / 2; ++i) c1.push_back(1000 + 1000 * i);
    for (int i = 0; i < kAutosomal / 2; ++i) c2.push_back(1000 + 1000 * i);
    for (int i = 0; i < kX; ++i) x.push_back(1000 + 1000 * i);
    RunInput input;
    input.snps = tableOf({c1, c2, x});
    input.settings.poolSize[kPatients] = 6;
    input.settings.poolSize[kControls] = 1;
    const long n = static_cast<long>(input.snps.records.size());
    for (int pool = 0; pool < 2; ++pool) {
        input.genotypes.stride[pool] = (input.settings.poolSize[pool] + 3) / 4;
        input.genotypes.packed[pool].assign(static_cast<size_t>(n * input.genotypes.stride[pool]), 0);
    }
    std::mt19937 random(7);
    auto allele = [&] { return static_cast<int>(random() & 1); };  // 1: allele B
    auto code = [](int a, int b) { return a == b ? (a ? 2 : 1) : 3; };
    for (long snp = 0; snp < n; ++snp) {
        const bool onX = snp >= kAutosomal;
        const int m1 = allele(), m2 = allele(), f1 = allele(), f2 = allele();
        const int mother = code(m1, m2);
        // On X the father and the first unrelated subject are male: one allele.
        const int father = onX ? code(f1, f1) : code(f1, f2);
        const int child = code(random() & 1 ? m1 : m2, onX ? f1 : (random() & 1 ? f1 : f2));
        int duplicate = mother;
        if (snp % 300 == 7) duplicate = mother == 3 ? 1 : 3;  // 10 changed calls
        if (snp % 100 == 50) duplicate = 0;                    // 30 missing calls
        const int u1a = allele();
        const int unrelated1 = onX ? code(u1a, u1a) : code(u1a, allele());
        const int unrelated2 = code(allele(), allele());
        const int control = code(allele(), allele());
        const int patients[6] = {mother, father, child, duplicate, unrelated1, unrelated2};
        for (unsigned s = 0; s < 6; ++s) setGenotype(input.genotypes.of(kPatients, snp), s, patients[s]);
        setGenotype(input.genotypes.of(kControls, snp), 0, control);
    }
    input.sexes.ofPool[kPatients].resize(6);
    input.sexes.ofPool[kPatients][1] = SubjectSex{.sex = Sex::male, .source = SexSource::pedigree};
    input.sexes.ofPool[kPatients][4] = SubjectSex{.sex = Sex::male, .source = SexSource::xHeterozygosity};
    const std::vector<std::string> names[2] = {{"mother", "father", "child", "mother_again", "U1", "U2"}, {"C1"}};
    const std::span<const SubjectRhs> rhs[2] = {{}, {}};
    WorkerPool workers(3);
    const SubjectCheck check = checkSubjects(input, names, rhs, workers);

    ASSERT_EQ(check.rows.size(), 7u);
    EXPECT_EQ(check.ibsSnps, kAutosomal);
    ASSERT_EQ(check.pairs.size(), 4u);
    // In row order: mother with the child and with her duplicate, the father with the child, and
    // the child with the mother's duplicate.
    EXPECT_EQ(check.pairs[0].first, 0);
    EXPECT_EQ(check.pairs[0].second, 2);
    EXPECT_EQ(check.pairs[0].kind, PairKind::firstDegree);
    EXPECT_EQ(check.pairs[1].first, 0);
    EXPECT_EQ(check.pairs[1].second, 3);
    EXPECT_EQ(check.pairs[1].kind, PairKind::duplicate);
    EXPECT_EQ(check.pairs[1].sharedCalls, kAutosomal - 30);
    EXPECT_NEAR(check.pairs[1].ibs2Share, 1 - 10.0 / (kAutosomal - 30), 1e-12);
    EXPECT_EQ(check.pairs[2].first, 1);
    EXPECT_EQ(check.pairs[2].second, 2);
    EXPECT_EQ(check.pairs[2].kind, PairKind::firstDegree);
    EXPECT_EQ(check.pairs[2].ibs0Ratio, 0.0);  // a parent and child never hold opposite homozygotes
    EXPECT_EQ(check.pairs[3].first, 2);
    EXPECT_EQ(check.pairs[3].second, 3);
    EXPECT_EQ(check.pairs[3].kind, PairKind::firstDegree);

    // The sexes are the input's, written with where they come from.
    EXPECT_EQ(sexText(check.rows[0].sex, true), "-");
    EXPECT_EQ(sexText(check.rows[1].sex, true), "male (pedigree)");
    EXPECT_EQ(sexText(check.rows[4].sex, true), "male (X)");
    EXPECT_EQ(sexText(check.rows[4].sex, false), "male");
    // The duplicate's call rate: 30 of 3,000 autosomal SNPs missing.
    EXPECT_DOUBLE_EQ(check.rows[3].callRate, 0.99);
    // Every pair is a warning; nothing else is an outlier.
    ASSERT_EQ(check.warnings.size(), 4u);
    EXPECT_EQ(check.warnings[1],
              "WARNING: Subjects mother and mother_again look duplicated: 0.9966 of their calls on 2970 SNPs are "
              "identical.");
}

TEST(SubjectCheck, IdentityByStateCountsOfHandMadePlanes) {
    // Three subjects on 384 SNPs (6 words).  A: AA on SNPs 0-191, BB on 192-383.  B: BB on 0-39,
    // AA on 40-191, AA on 192-231 (opposite homozygotes at 80 SNPs, 40 each way), BB on 232-351,
    // no call on 352-383.  C: A's calls with AB on SNPs 0-9.
    constexpr size_t kWords = 6;
    std::vector<uint64_t> planes(3 * 3 * kWords, 0);
    auto set = [&](int subject, int plane, int from, int to) {
        for (int k = from; k < to; ++k)
            planes[(static_cast<size_t>(subject) * 3 + static_cast<size_t>(plane)) * kWords + static_cast<size_t>(k / 64)] |=
                uint64_t{1} << (k % 64);
    };
    enum { AA, BB, AB };
    set(0, AA, 0, 192);
    set(0, BB, 192, 384);
    set(1, BB, 0, 40);
    set(1, AA, 40, 232);
    set(1, BB, 232, 352);
    set(2, AB, 0, 10);
    set(2, AA, 10, 192);
    set(2, BB, 192, 384);
    // Limits that report every judged pair, so that the counts can be read.
    SubjectCheckLimits everyPair;
    everyPair.firstDegreeIbs0 = 100;
    everyPair.duplicateIbs2 = 0.97;
    WorkerPool workers(2);
    const std::vector<RelatedPair> pairs = relatedPairs(planes, 3, kWords, 0.125, everyPair, workers);
    ASSERT_EQ(pairs.size(), 3u);
    // A-B: 352 called in both, 80 opposite homozygotes (expected 352 x 0.125 = 44), 272 identical.
    EXPECT_EQ(pairs[0].sharedCalls, 352);
    EXPECT_DOUBLE_EQ(pairs[0].ibs0Ratio, 80.0 / 44.0);
    EXPECT_DOUBLE_EQ(pairs[0].ibs2Share, 272.0 / 352.0);
    EXPECT_EQ(pairs[0].kind, PairKind::firstDegree);
    // A-C: 384 in both, none opposite, 374 identical (0.974): a duplicate.
    EXPECT_EQ(pairs[1].sharedCalls, 384);
    EXPECT_EQ(pairs[1].ibs0Ratio, 0.0);
    EXPECT_DOUBLE_EQ(pairs[1].ibs2Share, 374.0 / 384.0);
    EXPECT_EQ(pairs[1].kind, PairKind::duplicate);
    // B-C: 352 in both; opposite where B is BB and C AA (SNPs 10-39) or B AA and C BB (192-231).
    EXPECT_EQ(pairs[2].sharedCalls, 352);
    EXPECT_DOUBLE_EQ(pairs[2].ibs0Ratio, 70.0 / 44.0);

    // Fewer SNPs in both than the limit: no pair is judged.
    everyPair.minSharedCalls = 400;
    EXPECT_TRUE(relatedPairs(planes, 3, kWords, 0.125, everyPair, workers).empty());
}
