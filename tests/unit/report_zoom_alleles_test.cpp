// The alleles of a locus picture: inside each RHS, the columns of calls
// homozygous for the other allele than the critical interval's patients',
// halfway to the neighbouring SNPs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "report/reportData.h"

using namespace trevasc::report;

namespace {

TEST(ReportZoomAlleles, AnOtherHaplotypeShowsAsTheOtherAllele) {
    // Ten SNPs 100 kb apart on chromosome 1; the three patients' RHSs cover all.
    SnpColumns snps;
    for (int i = 0; i < 10; ++i) {
        snps.chr.push_back(1);
        snps.pos.push_back(1'000'000 + 100'000 * i);
        snps.cM.push_back(i);
        snps.rsId.push_back("rs");
        snps.included.push_back(1);
    }
    PoolRuns patients{"PatientPool", {"P1", "P2", "P3"}, {{0, 0, 9, 0}, {1, 0, 9, 0}, {2, 0, 9, 0}}};
    CandidateRegion region;
    region.first = 0;
    region.last = 9;
    region.patients = 3;
    region.patientList = {0, 1, 2};
    // One byte per SNP: P1 and P2 AA everywhere; P3 BB at SNP 4, AA elsewhere.
    std::vector<uint8_t> packed(10, 0);
    for (int i = 0; i < 10; ++i) packed[static_cast<size_t>(i)] = static_cast<uint8_t>(1 | 1 << 2 | (i == 4 ? 2 : 1) << 4);
    ReportData data;
    fillFromResults(data, snps, patients, nullptr, {region}, {}, nullptr);
    fillZoomAlleles(data, snps, patients, nullptr, {region}, PoolCalls{packed.data(), 1}, PoolCalls{});
    const ZoomAlleles& z = data.loci.at(0).alleles;
    EXPECT_TRUE(z.computed);
    const ZoomWindow window = zoomWindow(data.chromosomes[0].lengthBp, 1'000'000, 1'900'000);
    EXPECT_EQ(z.fromBp, window.from);
    EXPECT_EQ(z.toBp, window.to);
    // The column of a position.
    auto column = [&](int64_t bp) {
        return static_cast<int64_t>(static_cast<double>(bp - window.from) * kZoomColumns /
                                    static_cast<double>(window.to - window.from));
    };
    // Only P3 has a call for the other allele: from halfway before SNP 4 to
    // halfway after it.
    ASSERT_EQ(z.subjects.size(), 1u);
    EXPECT_EQ(z.subjects[0].subject, 2u);
    ASSERT_EQ(z.subjects[0].columns.size(), 1u);
    EXPECT_EQ(z.subjects[0].columns[0].first, column(1'350'000));
    EXPECT_EQ(z.subjects[0].columns[0].last, column(1'450'000));
}

}  // namespace
