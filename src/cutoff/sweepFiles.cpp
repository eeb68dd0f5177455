// The sweep's table and page beside the graph of errors: cutoff_sweep.tsv
// and cutoff_sweep.html in the output directory.
#include "cutoff/sweepFiles.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/outputFile.h"
#include "common/outputNames.h"
#include "cutoff/graphOfErrors.h"
#include "cutoff/stepRates.h"
#include "report/cutoffSweep.h"

namespace trevasc::cutoff {

report::SweepView sweepView(const ErrorRates& rates) {
    report::SweepView view;
    view.rows.reserve(kSteps);
    for (int k = 1; k <= kSteps; ++k) {
        const ErrorRate& e = rates[static_cast<size_t>(k)];
        view.rows.push_back({stepCutoff(k), e.typeA, e.typeB, e.fn6, e.fn10});
    }
    // The best cutoff and the axis ranges are those of the graph of errors.
    const GraphRanges g = graphRanges(rates);
    if (g.hasBestCutoff) view.best = static_cast<int>(std::lround(g.bestCutoff * 20)) - 1;
    view.xMax = g.xMax;
    view.yMax = g.yMax;
    return view;
}

namespace {

void writeText(OutputFolder& folder, const std::string& path, const std::string& text) {
    OutputFile out(folder, path, "Can't open " + path + "\n", OutputFile::Mode::create, 0);
    if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size()) out.fail();
    out.close();
}

}  // namespace

void writeSweepFiles(const Store& store, const ErrorRates& rates) {
    const report::SweepView view = sweepView(rates);
    writeText(store.output, store.settings.outPath(outputNames::kCutoffSweepTable), report::sweepTable(view));
    writeText(store.output, store.settings.outPath(outputNames::kCutoffSweepPage), report::sweepPage(view));
}

}  // namespace trevasc::cutoff
