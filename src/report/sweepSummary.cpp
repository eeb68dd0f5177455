// The closing summary of a pellun sweep.
#include "report/sweepSummary.h"

#include <cmath>

#include "common/numberFormat.h"
#include "common/outputNames.h"
#include "report/pageText.h"

namespace trevasc::report {

namespace {

// A rate that cutoff_sweep.tsv writes as 0 (six decimals).
bool zeroAsWritten(double rate) {
    // The rate is formatted and its text compared, so the caution agrees with what a reader sees
    // at six decimals: 0.0000004 counts as zero, 0.00001 does not. A tiny negative value can come
    // out as "-0.000000", hence the second comparison.
    std::string text;
    page::appendFixed(text, rate, 6);
    return text == "0.000000" || text == "-0.000000";
}

}  // namespace

SweepCautions sweepCautions(const SweepView& sweep) {
    SweepCautions cautions;
    const int rows = static_cast<int>(sweep.rows.size());
    // An index outside the rows counts as no best cutoff, which also covers an empty sweep. The
    // other code here relies on this flag before it uses sweep.best as an index.
    cautions.noBest = sweep.best < 0 || sweep.best >= rows;
    if (!cautions.noBest) {
        // Taking the first row as the smallest cutoff and the last as the largest requires the
        // rows to be in ascending order of cutoff.
        cautions.atLowerEdge = sweep.best == 0;
        cautions.atUpperEdge = sweep.best == rows - 1;
    }
    // allZero starts true and would stay true if every rate were NaN or there were no rows, so the
    // caution also needs at least one real number.
    bool anyNumber = false;
    bool allZero = true;
    for (const SweepRow& row : sweep.rows) {
        const double fp = row.falsePositive();
        if (std::isnan(fp)) continue;
        anyNumber = true;
        if (!zeroAsWritten(fp)) allZero = false;
    }
    cautions.noFalsePositives = anyNumber && allZero;
    return cautions;
}

std::string sweepSummaryText(const SweepSummaryFacts& facts, const SweepView& sweep) {
    using outputNames::outputPath;
    std::string text = "pellun: finished " + facts.analysisFile + "\n";
    text += formatText("patients: %d in %s\n", facts.patients, facts.poolName.c_str());
    const SweepCautions cautions = sweepCautions(sweep);
    if (cautions.noBest) {
        text += "best cutoff: none (no cutoff has a total error rate that is a number)\n";
    } else {
        const SweepRow& best = sweep.rows[static_cast<size_t>(sweep.best)];
        text += formatText("best cutoff: %.2f cM (total error %.6f: false positives %.6f, false negatives %.6f)\n",
                           best.cutoffCm, best.total(), best.falsePositive(), best.fn10);
    }
    // The edge flags are set only when there is a best row, so the index is valid here without
    // another test.
    if (cautions.atLowerEdge || cautions.atUpperEdge) {
        const SweepRow& edge = sweep.rows[static_cast<size_t>(sweep.best)];
        text += formatText(
            "caution: the best cutoff is the %s of the sweep (%.2f cM): the total may go on falling %s it, so the "
            "sweep does not show where it is lowest\n",
            cautions.atLowerEdge ? "smallest" : "largest", edge.cutoffCm, cautions.atLowerEdge ? "below" : "above");
    }
    if (cautions.noFalsePositives)
        text +=
            "caution: the false-positive rate is 0 at every cutoff: the rates cannot tell chance runs from "
            "autozygous ones in these data, and the best cutoff follows the false negatives alone\n";
    // The three files share one line, separated by commas, while the log has a key of its own. The
    // names come from outputNames, so a renamed output is followed here.
    text += "files: " + outputPath(facts.outputDir, outputNames::kGraphOfErrors) + ", " +
            outputPath(facts.outputDir, outputNames::kCutoffSweepTable) + ", " +
            outputPath(facts.outputDir, outputNames::kCutoffSweepPage) + "\n";
    text += "log: " + outputPath(facts.outputDir, outputNames::kPellunLog) + "\n";
    return text;
}

}  // namespace trevasc::report
