// The markers of the genome picture as the page draws them: one triangle and
// one numbered label per marked locus, and no label box overlapping another,
// with ten loci crowded on one peak, at a chromosome's end, or spread over
// two chromosomes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "report/htmlReport.h"
#include "report/reportData.h"

using namespace trevasc::report;

namespace {

struct Box {
    double x, y, w, h;
};

// The boxes of the marker labels: <rect class="label" x=".." y=".." width=".." height="..".
std::vector<Box> labelBoxes(const std::string& page) {
    const std::string start = "<rect class=\"label\" ";
    std::vector<Box> out;
    for (size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
        Box b{};
        const int read = std::sscanf(page.c_str() + at + start.size(), "x=\"%lf\" y=\"%lf\" width=\"%lf\" height=\"%lf\"",
                                     &b.x, &b.y, &b.w, &b.h);
        EXPECT_EQ(read, 4) << page.substr(at, 120);
        out.push_back(b);
    }
    return out;
}

// Ten loci whose critical intervals start at the given positions (kb apart
// by `stepBp`), on chromosome 0 or alternating between 0 and 1.
ReportData tenLoci(int64_t firstBp, int64_t stepBp, bool twoChromosomes) {
    ReportData d;
    d.patientCount = 4;
    d.chromosomes = {{"7", 160'000'000, {}, {}, {}}, {"8", 145'000'000, {}, {}, {}}};
    for (int k = 0; k < 10; ++k) {
        RegionView r;
        r.rank = k + 1;
        r.chromosome = twoChromosomes ? k % 2 : 0;
        r.startBp = firstBp + stepBp * k;
        r.endBp = r.startBp + 200'000;
        r.patients = {"P1", "P2"};
        d.regions.push_back(r);
    }
    d.loci = lociOfRegions(d.regions);
    return d;
}

TEST(ReportGenomeMarks, TenLociNeverOverlapTheirLabels) {
    struct Case {
        const char* name;
        ReportData data;
    };
    const std::vector<Case> cases = {
        {"ten loci on one chr7 peak", tenLoci(60'000'000, 150'000, false)},
        {"ten loci at one place", tenLoci(60'000'000, 0, false)},
        {"ten loci at the chromosome's start", tenLoci(0, 100'000, false)},
        {"ten loci at the longest chromosome's end", tenLoci(158'000'000, 150'000, false)},
        {"ten loci on two chromosomes", tenLoci(60'000'000, 150'000, true)},
    };
    for (const Case& c : cases) {
        const std::string page = renderReport(c.data);
        const std::vector<Box> boxes = labelBoxes(page);
        ASSERT_EQ(boxes.size(), 10u) << c.name;
        for (size_t a = 0; a < boxes.size(); ++a) {
            EXPECT_GE(boxes[a].x, 0) << c.name;
            EXPECT_LE(boxes[a].x + boxes[a].w, 1200) << c.name;
            for (size_t b = a + 1; b < boxes.size(); ++b) {
                const Box& p = boxes[a];
                const Box& q = boxes[b];
                const bool overlap = p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h;
                EXPECT_FALSE(overlap) << c.name << ": labels " << a + 1 << " and " << b + 1 << " overlap";
            }
        }
        // Every marker's label holds its rank, every locus has a triangle.
        for (int rank = 1; rank <= 10; ++rank)
            EXPECT_NE(page.find("<title>Locus " + std::to_string(rank) + "</title><polygon"), std::string::npos)
                << c.name << ": locus " << rank;
    }
}

}  // namespace
