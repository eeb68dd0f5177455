// The labels of the genome picture's markers: moved apart so that no two of
// a lane overlap, kept in anchor order and within the line, left where they
// want to be when there is room, and stacked in lanes when one line cannot
// hold them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "report/labelLayout.h"

using namespace trevasc::report;

namespace {

constexpr double kGap = 2;

// Every property a layout must have; `what` names the case.
void expectSound(const std::vector<LabelBox>& labels, const std::vector<PlacedLabel>& placed, double left,
                 double right, const std::string& what) {
    ASSERT_EQ(placed.size(), labels.size()) << what;
    for (size_t a = 0; a < labels.size(); ++a) {
        const double half = labels[a].width / 2;
        EXPECT_GE(placed[a].centre - half, left - 1e-9) << what << ": label " << a << " leaves the line";
        EXPECT_LE(placed[a].centre + half, right + 1e-9) << what << ": label " << a << " leaves the line";
        for (size_t b = a + 1; b < labels.size(); ++b) {
            if (placed[a].lane != placed[b].lane) continue;
            const double apart = std::fabs(placed[a].centre - placed[b].centre);
            EXPECT_GE(apart + 1e-9, (labels[a].width + labels[b].width) / 2 + kGap)
                << what << ": labels " << a << " and " << b << " overlap in lane " << placed[a].lane;
            // The order of the anchors is kept within a lane.
            if (labels[a].anchor < labels[b].anchor) {
                EXPECT_LT(placed[a].centre, placed[b].centre) << what;
            }
            if (labels[a].anchor > labels[b].anchor) {
                EXPECT_GT(placed[a].centre, placed[b].centre) << what;
            }
        }
    }
}

struct Case {
    std::string name;
    std::vector<LabelBox> labels;
    double left;
    double right;
};

// Ten loci on one chromosome and other crowds.
std::vector<Case> crowdedCases() {
    std::vector<Case> cases;
    auto ten = [](double from, double step) {
        std::vector<LabelBox> l;
        for (int k = 0; k < 10; ++k) l.push_back({from + step * k, k == 9 ? 19.0 : 12.5});
        return l;
    };
    cases.push_back({"ten loci at one place", ten(500, 0), 58, 1184});
    cases.push_back({"ten loci 1 unit apart", ten(500, 1), 58, 1184});
    cases.push_back({"ten loci at the left end", ten(58, 0.5), 58, 1184});
    cases.push_back({"ten loci at the right end", ten(1184, -0.3), 58, 1184});
    cases.push_back({"ten loci beyond both ends", ten(-40, 140), 58, 1184});
    std::vector<LabelBox> mixed;
    for (int k = 0; k < 10; ++k) mixed.push_back({k % 2 == 0 ? 300.0 : 900.0 + k, 12.5});
    cases.push_back({"two crowds, anchors interleaved", mixed, 58, 1184});
    cases.push_back({"ten loci on a line too short for one lane", ten(40, 1), 0, 80});
    // Joined with its neighbour, a pair moves left into the label before it.
    cases.push_back({"a crowd growing into its neighbour", {{100, 12}, {115, 12}, {120, 12}, {120, 12}}, 58, 1184});
    cases.push_back({"two labels closer than the gap", {{100, 12}, {113, 12}}, 58, 1184});
    cases.push_back({"one label wider than the line", {{10, 200}, {12, 5}}, 0, 100});
    return cases;
}

TEST(ReportLabelLayout, CrowdedLabelsNeverOverlap) {
    for (const Case& c : crowdedCases()) {
        const std::vector<PlacedLabel> placed = layOutLabels(c.labels, c.left, c.right, kGap);
        // A label wider than the line can only stick out on the right.
        expectSound(c.labels, placed, c.left, c.name == "one label wider than the line" ? 1e9 : c.right, c.name);
    }
}

TEST(ReportLabelLayout, RoomyLabelsStayOverTheirMarkers) {
    const std::vector<LabelBox> labels = {{100, 12}, {400, 12}, {116, 12}, {1000, 19}};
    const std::vector<PlacedLabel> placed = layOutLabels(labels, 58, 1184, kGap);
    for (size_t k = 0; k < labels.size(); ++k) {
        EXPECT_DOUBLE_EQ(placed[k].centre, labels[k].anchor) << "label " << k;
        EXPECT_EQ(placed[k].lane, 0) << "label " << k;
    }
}

TEST(ReportLabelLayout, TwoTouchingLabelsMoveApartEvenly) {
    // Wanted 6 apart, they need 14: each moves 4, the pair stays centred.
    const std::vector<PlacedLabel> placed = layOutLabels({{200, 12}, {206, 12}}, 58, 1184, kGap);
    EXPECT_DOUBLE_EQ(placed[0].centre, 196);
    EXPECT_DOUBLE_EQ(placed[1].centre, 210);
}

TEST(ReportLabelLayout, CrowdAtAnEndIsPushedInward) {
    const std::vector<PlacedLabel> placed = layOutLabels({{60, 10}, {60, 10}, {61, 10}}, 58, 1184, kGap);
    EXPECT_DOUBLE_EQ(placed[0].centre, 63);
    EXPECT_DOUBLE_EQ(placed[1].centre, 75);
    EXPECT_DOUBLE_EQ(placed[2].centre, 87);
}

TEST(ReportLabelLayout, LanesOnlyWhenOneLineCannotHoldThem) {
    std::vector<LabelBox> labels;
    for (int k = 0; k < 10; ++k) labels.push_back({40, 10});
    // 10 labels of 10 with gaps of 2 need 118: a line of 118 holds them.
    std::vector<PlacedLabel> placed = layOutLabels(labels, 0, 118, kGap);
    EXPECT_TRUE(std::all_of(placed.begin(), placed.end(), [](const PlacedLabel& p) { return p.lane == 0; }));
    // A line of 117 needs two lanes of five.
    placed = layOutLabels(labels, 0, 117, kGap);
    int inSecond = 0;
    for (const PlacedLabel& p : placed) inSecond += p.lane == 1;
    EXPECT_EQ(inSecond, 5);
    expectSound(labels, placed, 0, 117, "two lanes");
}

TEST(ReportLabelLayout, NoLabels) { EXPECT_TRUE(layOutLabels({}, 0, 100, kGap).empty()); }

}  // namespace
