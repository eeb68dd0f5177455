// Labels moved apart along a line (labelLayout.h).
#include "report/labelLayout.h"

#include <algorithm>
#include <numeric>

namespace trevasc::report {

namespace {

// Labels of one lane packed side by side with `gap` between them: the run
// from label `first` on (in anchor order), whose left end is `left`.
struct Block {
    size_t first = 0;
    size_t count = 0;
    double width = 0;      // packed width, gaps included
    double wantedSum = 0;  // sum over its labels of (wanted left end - offset in the block)
    double left = 0;
};

// Lays out the labels `order` (indexes into labels, by anchor) of one lane.
void layOutLane(const std::vector<LabelBox>& labels, const std::vector<size_t>& order, double left, double right,
                double gap, std::vector<PlacedLabel>& placed) {
    std::vector<Block> blocks;
    auto place = [&](Block& b) {
        b.left = b.wantedSum / static_cast<double>(b.count);
        b.left = std::min(b.left, right - b.width);
        b.left = std::max(b.left, left);
    };
    for (size_t k = 0; k < order.size(); ++k) {
        const LabelBox& box = labels[order[k]];
        const double width = std::max(box.width, 0.0);
        Block b{k, 1, width, box.anchor - width / 2, 0};
        place(b);
        // Join the blocks before while they would overlap this one.
        while (!blocks.empty() && blocks.back().left + blocks.back().width + gap > b.left) {
            Block& before = blocks.back();
            const double offset = before.width + gap;
            before.wantedSum += b.wantedSum - offset * static_cast<double>(b.count);
            before.width += gap + b.width;
            before.count += b.count;
            b = before;
            blocks.pop_back();
            place(b);
        }
        blocks.push_back(b);
    }
    for (const Block& b : blocks) {
        double x = b.left;
        for (size_t k = b.first; k < b.first + b.count; ++k) {
            const double width = std::max(labels[order[k]].width, 0.0);
            placed[order[k]].centre = x + width / 2;
            x += width + gap;
        }
    }
}

}  // namespace

std::vector<PlacedLabel> layOutLabels(const std::vector<LabelBox>& labels, double left, double right, double gap) {
    std::vector<PlacedLabel> placed(labels.size());
    std::vector<size_t> order(labels.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return labels[a].anchor < labels[b].anchor; });
    // The fewest lanes in which every lane's labels fit side by side.
    const double room = std::max(right - left, 0.0);
    size_t lanes = 1;
    for (; lanes < labels.size(); ++lanes) {
        bool fits = true;
        for (size_t lane = 0; lane < lanes && fits; ++lane) {
            double width = 0;
            size_t count = 0;
            for (size_t k = lane; k < order.size(); k += lanes) {
                width += std::max(labels[order[k]].width, 0.0);
                ++count;
            }
            if (count > 1) width += gap * static_cast<double>(count - 1);
            fits = width <= room;
        }
        if (fits) break;
    }
    for (size_t lane = 0; lane < lanes; ++lane) {
        std::vector<size_t> members;
        for (size_t k = lane; k < order.size(); k += lanes) {
            members.push_back(order[k]);
            placed[order[k]].lane = static_cast<int>(lane);
        }
        layOutLane(labels, members, left, right, gap, placed);
    }
    return placed;
}

}  // namespace trevasc::report
