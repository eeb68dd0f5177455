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
#include "input/plainDecimal.h"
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

// A field of a temporary line: [text, text + size), trimmed of spaces.
struct LineField {
    const char* text;
    size_t size;
};

// Fields 1, 6 and 7 of a temporary line cut as split() cuts it (at tabs,
// up to the first NUL byte, each field trimmed of spaces); false when the
// line has fewer than kLineFields fields.
bool lineFields(const char* line, size_t length, LineField& cutoff, LineField& typeA, LineField& typeB) {
    const char* p = line;
    const char* const end = line + length;
    for (int k = 0; k < kLineFields; ++k) {
        const char* q = findTabOrNul(p, end);
        const bool last = q == end || *q == '\0';
        if (last && k + 1 < kLineFields) return false;
        const char* b = p;
        const char* e = q;
        while (b < e && *b == ' ') ++b;
        while (e > b && e[-1] == ' ') --e;
        const LineField f{b, static_cast<size_t>(e - b)};
        if (k == kFieldCutoff) cutoff = f;
        else if (k == kFieldTypeA) typeA = f;
        else if (k == kFieldTypeB) typeB = f;
        p = q + 1;
    }
    return true;
}

// atof of a field: plain decimals (as the lines write them) directly, the
// rest by the C library on a terminated copy.
double fieldValue(const LineField& f) {
    double v = 0;
    if (readPlainDecimal(f.text, f.size, v)) return v;
    const std::string text(f.text, f.size);
    return std::atof(text.c_str());
}

}  // namespace

double falseNegative(double r, double t) { return 1 - std::exp(-r * t) * (r * t + 1); }

void printStepRates(const Store& store, const Run& run, int n, double& meanTypeA,
                          double& meanTypeB) {
    std::vector<double> sumA(static_cast<size_t>(n), 0.0);
    std::vector<double> sumB(static_cast<size_t>(n), 0.0);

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
            const char* line = file->next();
            LineField cutoff{}, typeA{}, typeB{};
            if (line == nullptr || !lineFields(line, file->length(), cutoff, typeA, typeB))
                fatal("ERROR: Inappropriate temporary file.\n");
            if (q == 0) {
                cutoffText.assign(cutoff.text, cutoff.size);
                haveCutoffText = true;
            }
            sumA[static_cast<size_t>(q)] += fieldValue(typeA) * span;
            sumB[static_cast<size_t>(q)] += fieldValue(typeB) * span;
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
