// Per-step summary of the cutoff sweep: reads back the step's temporary RHS
// lines and prints the step's table line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/numberFormat.h"
#include "common/parallel.h"
#include "cutoff/stepRates.h"
#include "input/lineReader.h"
#include "rhs/detection.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"
#include "rhs/tempRhsLine.h"

namespace trevasc::cutoff {

double falseNegative(double r, double t) { return 1 - std::exp(-r * t) * (r * t + 1); }

void readChromosomeRates(const Store& store, const Run& run, int n, int c, ChromosomeRates& out) {
    out.carriesLines = chrHasRhsLines(store.snps, c);
    out.cannotOpen = false;
    out.inappropriate = false;
    out.hasCutoffText = false;
    out.typeA.clear();
    out.typeB.clear();
    if (!out.carriesLines) return;
    if (!out.reader) out.reader = std::make_unique<LineReader>();
    LineReader& file = *out.reader;
    const std::string name = tempFileName(store.settings, run.tempFileStem, c);
    if (!file.open(store.output.openForReading(name), name)) {
        out.cannotOpen = true;
        return;
    }
    const double span = store.snps.chrSpan(c);
    out.typeA.reserve(static_cast<size_t>(n));
    out.typeB.reserve(static_cast<size_t>(n));
    for (int q = 0; q < n; ++q) {
        const char* line = file.next();
        TempRhsFields fields;
        if (line == nullptr || !readTempRhsLine(line, file.length(), fields)) {
            out.inappropriate = true;
            break;
        }
        if (q == 0) {
            out.cutoffText.assign(fields.cutoff.text, fields.cutoff.size);
            out.hasCutoffText = true;
        }
        out.typeA.push_back(fields.typeA.number() * span);
        out.typeB.push_back(fields.typeB.number() * span);
    }
    file.close();
}

void readStepRates(const Store& store, const Run& run, int n, std::vector<ChromosomeRates>& rates) {
    const int analysed = store.snps.analysedChromosomes();
    if (rates.size() < static_cast<size_t>(analysed > 0 ? analysed : 0)) rates.resize(static_cast<size_t>(analysed));
    // Each chromosome's file is read by one task into its own entry.
    parallelFor(store.workers, analysed, [&](long c) {
        readChromosomeRates(store, run, n, static_cast<int>(c), rates[static_cast<size_t>(c)]);
    });
}

void printStepRates(const Store& store, const Run& run, int n, const std::vector<ChromosomeRates>& rates,
                    double& meanTypeA, double& meanTypeB) {
    // Chromosomes that carry lines: every chromosome with at least two SNPs
    // and a genetic span above 0.  The others add 0 to every sum, as they add
    // 0 to the analysed genetic length.  Every file is opened before any is
    // read: a file that cannot be opened is reported before a broken one.
    const int analysed = store.snps.analysedChromosomes();
    for (int c = 0; c < analysed; ++c)
        if (rates[static_cast<size_t>(c)].cannotOpen)
            fatal("ERROR: Cannot open temporary file %s.\n", tempFileName(store.settings, run.tempFileStem, c).c_str());
    for (int c = 0; c < analysed; ++c)
        if (rates[static_cast<size_t>(c)].inappropriate) fatal("ERROR: Inappropriate temporary file.\n");

    double totalSpan = 0;  // the analysed genetic length G
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) totalSpan += store.snps.chrSpan(c);

    std::vector<double> sumA(static_cast<size_t>(n), 0.0);
    std::vector<double> sumB(static_cast<size_t>(n), 0.0);
    const std::string* cutoffText = nullptr;
    for (int c = 0; c < analysed; ++c) {
        const ChromosomeRates& chr = rates[static_cast<size_t>(c)];
        if (!chr.carriesLines) continue;
        if (cutoffText == nullptr && chr.hasCutoffText) cutoffText = &chr.cutoffText;
        for (int q = 0; q < n; ++q) {
            sumA[static_cast<size_t>(q)] += chr.typeA[static_cast<size_t>(q)];
            sumB[static_cast<size_t>(q)] += chr.typeB[static_cast<size_t>(q)];
        }
    }

    double a = 0;
    double b = 0;
    for (int q = 0; q < n; ++q) {
        a += sumA[static_cast<size_t>(q)] / totalSpan;
        b += sumB[static_cast<size_t>(q)] / totalSpan;
    }
    meanTypeA = a / n;
    meanTypeB = b / n;

    // Without any line (no chromosome can carry one) the cutoff is shown as
    // the lines would show it.
    char text[64];
    if (cutoffText == nullptr) std::snprintf(text, sizeof text, "%.2f", run.cutoff);
    const char* shown = cutoffText != nullptr ? cutoffText->c_str() : text;
    const double x = std::atof(shown);
    const double fn6 = falseNegative(0.06, x);
    const double fn10 = falseNegative(0.1, x);
    const int label = static_cast<int>(x * 20);
    std::fprintf(store.err, "OutputData%02d\t%s\t%.5f\t%.5f\t%.5f\t%.5f", label, shown,
                 printableDouble(meanTypeA), printableDouble(meanTypeB), fn6, fn10);
}

void printStepRates(const Store& store, const Run& run, int n, double& meanTypeA, double& meanTypeB) {
    std::vector<ChromosomeRates> rates;
    readStepRates(store, run, n, rates);
    printStepRates(store, run, n, rates, meanTypeA, meanTypeB);
}

}  // namespace trevasc::cutoff
