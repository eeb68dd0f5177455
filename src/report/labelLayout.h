// Labels of markers along one line of a picture, moved apart so that none
// overlaps another: each label wants to sit centred over its marker (its
// anchor); labels that would touch are pushed apart as little as possible
// (the sum of the squared moves is the least, the order of the anchors kept)
// and kept within the line's ends.  Labels too many for one line are dealt
// to stacked lanes in anchor order, each lane laid out on its own.  The
// picture draws a leader line from a moved label to its marker.
#pragma once

#include <vector>

namespace trevasc::report {

struct LabelBox {
    double anchor = 0;  // the x its centre wants
    double width = 0;   // its width (at least 0)
};

struct PlacedLabel {
    double centre = 0;  // where its centre is drawn
    int lane = 0;       // 0 the lane nearest the line, then outwards
};

// Where each label of `labels` goes (same order) between left and right,
// with at least `gap` between neighbours of one lane.
std::vector<PlacedLabel> layOutLabels(const std::vector<LabelBox>& labels, double left, double right, double gap);

}  // namespace trevasc::report
