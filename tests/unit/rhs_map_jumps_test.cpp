// The scan for short RHSs that many subjects share across a jump of the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rhs/mapJumps.h"

using namespace trevasc;

namespace {

// A chromosome of `count` SNPs 10 kb apart, `step` cM apart (1 cM per Mb by
// default), with `jump` cM added between SNPs 500 and 501.
struct Chromosome {
    std::vector<double> genMap;
    std::vector<int32_t> pos;
    Chromosome(long count, double jump, double step = 0.01) {
        for (long i = 0; i < count; ++i) {
            pos.push_back(static_cast<int32_t>(10000 * (i + 1)));
            genMap.push_back(step * static_cast<double>(i) + (i > 500 ? jump : 0.0));
        }
    }
};

// Per subject, its RHSs as (first, last) SNP.
using Subjects = std::vector<std::vector<std::pair<long, long>>>;

std::vector<MapJumpPlace> scan(const Chromosome& chr, const Subjects& subjects) {
    MapJumpScan s;
    s.begin(static_cast<long>(chr.pos.size()), chr.genMap.data(), chr.pos.data());
    for (const auto& rhs : subjects) {
        for (const auto& [a, b] : rhs) s.addRhs(a, b);
        s.endSubject();
    }
    std::vector<MapJumpPlace> out;
    s.finish(out);
    return out;
}

const std::pair<long, long> kShortAcross{495, 505};  // 11 SNPs, 100 kb, 3.1 cM with a jump of 3

Subjects withShort(int sharing, int total) {
    Subjects s(static_cast<size_t>(total));
    for (int q = 0; q < sharing; ++q) s[static_cast<size_t>(q)].push_back(kShortAcross);
    for (int q = 0; q < total; ++q) s[static_cast<size_t>(q)].push_back({700, 900});  // long: no count
    return s;
}

TEST(MapJumps, HalfThePoolAcrossAJumpIsOnePlace) {
    const auto places = scan(Chromosome(1200, 3), withShort(4, 8));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].first, 495);
    EXPECT_EQ(places[0].last, 505);
    EXPECT_EQ(places[0].firstPos, 4960000);
    EXPECT_EQ(places[0].lastPos, 5060000);
    EXPECT_NEAR(places[0].cm, 3.10, 1e-9);
    EXPECT_EQ(places[0].subjects, 4);
}

struct QuietCase {
    const char* name;
    long count;
    double jump;
    Subjects subjects;
    double step = 0.01;
};

class MapJumpsQuiet : public ::testing::TestWithParam<QuietCase> {};

TEST_P(MapJumpsQuiet, NoPlace) {
    const QuietCase& tc = GetParam();
    EXPECT_TRUE(scan(Chromosome(tc.count, tc.jump, tc.step), tc.subjects).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rhs, MapJumpsQuiet,
    ::testing::Values(
        // Fewer than half of the pool.
        QuietCase{"ThreeOfEight", 1200, 3, withShort(3, 8)},
        // Half of a small pool, but fewer than three subjects.
        QuietCase{"TwoOfFour", 1200, 3, withShort(2, 4)},
        // A jump of less than 1 cM (0.98 over the stretch).
        QuietCase{"SmallJump", 1200, 0.89, withShort(8, 8)},
        // Short runs shared without a jump: 0.1 cM over 100 kb.
        QuietCase{"NoJump", 1200, 0, withShort(8, 8)},
        // 1.2 cM over 100 kb, but that is the chromosome's mean rate: no jump.
        QuietCase{"SteepMapEverywhere", 1200, 0, withShort(8, 8), 0.12},
        // Runs of 50 SNPs over 490 kb across the jump are not short.
        QuietCase{"LongRunsAcross", 1200, 3, Subjects(6, {{470, 519}})},
        // A chromosome of fewer than 1000 SNPs is not scanned.
        QuietCase{"SparseChromosome", 999, 3, withShort(8, 8)}),
    [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

TEST(MapJumps, TwoRhsOfOneSubjectSharingASnpCountOnce) {
    // Subjects 1 and 2 have two short RHSs meeting at SNP 500 (a
    // heterozygous call flanking both); subject 3 one across the jump.  At
    // SNP 500 three subjects, not five.
    Subjects s = {{{490, 500}, {500, 510}}, {{490, 500}, {500, 510}}, {kShortAcross}, {}, {}, {}};
    const auto places = scan(Chromosome(1200, 3), s);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].first, 495);
    EXPECT_EQ(places[0].last, 505);
    EXPECT_EQ(places[0].subjects, 3);
}

TEST(MapJumps, WarningNamesThePlace) {
    MapJumpPlace p;
    p.firstPos = 3024906;
    p.lastPos = 3076661;
    p.cm = 3.946;
    p.subjects = 9;
    EXPECT_EQ(mapJumpWarning(p, 2, 10, "PatientPool"),
              "WARNING: 9 of 10 subjects of the PatientPool have short RHSs (under 50 SNPs or 300 kb) across a "
              "jump of 3.95 cM in the genetic map on chromosome 2, 3024906-3076661 bp; such runs can tie with a "
              "true region: set '::minimum SNPs per RHS' and '::minimum kb per RHS' (--min-snps, --min-kb) to "
              "drop them.\n");
}

}  // namespace
