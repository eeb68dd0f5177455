// The cutoff sweep as a table and a page: cutoff_sweep.tsv (one row per
// cutoff, the best one marked) and cutoff_sweep.html (the graph of the rates
// against the cutoff as SVG, with the same table).
#pragma once

#include <string>
#include <vector>

namespace trevasc::report {

// One cutoff of the sweep with its mean Type A and Type B false-positive
// rates and the false-negative rates for m+n=6 and m+n=10.
struct SweepRow {
    double cutoffCm = 0;
    double typeA = 0;
    double typeB = 0;
    double fn6 = 0;
    double fn10 = 0;
    // The summed false-positive rate, and the total the best cutoff is
    // chosen by: false positives plus the m+n=10 false negatives.
    double falsePositive() const { return typeA + typeB; }
    double total() const { return typeA + typeB + fn10; }
};

struct SweepView {
    std::vector<SweepRow> rows;  // in cutoff order
    int best = -1;               // row of the smallest total; -1 when no total is a number
    double xMax = 5;             // axis ranges of the graph, in cM and as a rate
    double yMax = 1;
};

// Header line and one line per row; the best row ends in "*".
std::string sweepTable(const SweepView& sweep);
// The page with the graph and the table.
std::string sweepPage(const SweepView& sweep);

}  // namespace trevasc::report
