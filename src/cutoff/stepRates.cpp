// Per-step summary of the cutoff sweep: reads back the step's temporary RHS
// lines and prints the step's table line.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/numberFormat.h"
#include "cutoff/stepRates.h"
#include "input/lineReader.h"
#include "rhs/detection.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace trevasc::cutoff {

namespace {

// Fields of a temporary RHS line (0-based): cutoff, Type A rate, Type B rate.
constexpr int kFieldCutoff = 1;
constexpr int kFieldTypeA = 6;
constexpr int kFieldTypeB = 7;
constexpr int kLineFields = 8;

}  // namespace

double falseNegative(double r, double t) { return 1 - std::exp(-r * t) * (r * t + 1); }

void printStepRates(const Store& store, const Run& run, int n, double& meanTypeA,
                          double& meanTypeB) {
    std::vector<double> sumA(static_cast<size_t>(n), 0.0);
    std::vector<double> sumB(static_cast<size_t>(n), 0.0);
    std::vector<char*> fields(kMaxFields);

    // Chromosomes that carry lines: every chromosome with at least two SNPs
    // and a genetic span above 0.  The others add 0 to every sum, as they add
    // 0 to the analysed genetic length.
    const int analysed = store.snps.analysedChromosomes();
    std::vector<std::unique_ptr<LineReader>> files(static_cast<size_t>(analysed > 0 ? analysed : 0));
    for (int c = 0; c < analysed; ++c) {
        if (!chrHasRhsLines(store, c)) continue;
        auto reader = std::make_unique<LineReader>();
        const std::string name = tempFileName(store, run, c);
        if (!reader->open(name)) fatal("ERROR: Cannot open temporary file %s.\n", name.c_str());
        files[static_cast<size_t>(c)] = std::move(reader);
    }

    double totalSpan = 0;  // the analysed genetic length G
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) totalSpan += store.snps.chrSpan(c);

    std::string cutoffText;
    bool haveCutoffText = false;
    for (int c = 0; c < analysed; ++c) {
        LineReader* file = files[static_cast<size_t>(c)].get();
        if (file == nullptr) continue;
        const double span = store.snps.chrSpan(c);
        for (int q = 0; q < n; ++q) {
            char* line = file->next();
            if (line == nullptr) fatal("ERROR: Inappropriate temporary file.\n");
            if (split(line, fields.data(), "\t", kMaxFields) < kLineFields)
                fatal("ERROR: Inappropriate temporary file.\n");
            if (q == 0) {
                cutoffText = fields[kFieldCutoff];
                haveCutoffText = true;
            }
            sumA[static_cast<size_t>(q)] += std::atof(fields[kFieldTypeA]) * span;
            sumB[static_cast<size_t>(q)] += std::atof(fields[kFieldTypeB]) * span;
        }
    }
    files.clear();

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
    if (!haveCutoffText) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", run.cutoff);
        cutoffText = text;
    }
    const double x = std::atof(cutoffText.c_str());
    const double fn6 = falseNegative(0.06, x);
    const double fn10 = falseNegative(0.1, x);
    const int label = static_cast<int>(x * 20);
    std::fprintf(store.err, "OutputData%02d\t%s\t%.5f\t%.5f\t%.5f\t%.5f", label, cutoffText.c_str(),
                 printableDouble(meanTypeA), printableDouble(meanTypeB), fn6, fn10);
}

}  // namespace trevasc::cutoff
