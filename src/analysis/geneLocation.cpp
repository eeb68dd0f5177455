// Gene-location probability: the chance that the disease gene lies in the RHS
// overlap of one patient or of a set of patients, against the gene frequency
// in the population (logarithmic axis, 0.0001 to 1), for 6 and 10 meioses.
#include "analysis/geneLocation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/genotypeSummary.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "common/parallel.h"
#include "figures/plotFrame.h"
#include "figures/segments.h"
#include "figures/snpFields.h"

namespace trevasc {

double shortStretchProbability(double t, double lambda) {
    // Gamma distribution of shape 2 and rate lambda at the cutoff.
    const double scaled = lambda * t + 1;
    return 1 - std::exp(t * (-lambda)) * scaled;
}

double geneLocationProbability(const Run& run, const std::vector<int>& patients, double pMissed, double q) {
    const std::vector<double>& f = run.coveredFraction[kPatients];
    double p = 1;
    for (int s : patients) {
        const double fs = f[static_cast<size_t>(s)];
        p *= (1 - pMissed) * fs / (q * (1 - fs) + fs);
    }
    return p;
}

namespace {

// One curve of 801 points, e from -4 in steps of 0.005 while below 0.0001:
// the path into `figure`, the table line of every point into `table`.
void formatCurve(ByteBlock& figure, ByteBlock& table, const Run& run, const std::vector<int>& patients,
                 double pMissed) {
    bool first = true;
    for (double e = -4.0; e < 0.0001; e += 0.005) {
        const double q = std::pow(10.0, e);
        const double t = geneLocationProbability(run, patients, pMissed, q);
        appendLiteral(table, "\t");
        appendFixed(table, q);
        appendLiteral(table, "\t");
        appendFixed(table, t);
        appendLiteral(table, "\n");
        appendFixed(figure, (e + 4) * 180 / 4);
        appendLiteral(figure, " ");
        appendFixed(figure, t * 120);
        if (first)
            appendLiteral(figure, " moveto\n");
        else
            appendLiteral(figure, " lineto\n");
        first = false;
    }
}

// The figure after its axes, and the table of its points.
void formatGeneLocation(ByteBlock& figure, ByteBlock& table, const Run& run, const std::vector<int>& patients) {
    const double p6 = shortStretchProbability(run.cutoff, 0.06);
    const double p10 = shortStretchProbability(run.cutoff, 0.1);
    formatCurve(figure, table, run, patients, p6);
    appendLiteral(figure, "stroke\n[ 1 ] 0 setdash\n");
    formatCurve(figure, table, run, patients, p10);
    appendLiteral(figure,
                  "stroke\n"
                  "[ ] 0 setdash\n"
                  "20 60 moveto\n"
                  "40 60 lineto stroke\n"
                  "43 59 moveto\n"
                  "(m+n=6) show\n"
                  "[ 1 ] 0 setdash\n"
                  "20 50 moveto\n"
                  "40 50 lineto stroke\n"
                  "43 49 moveto\n"
                  "(m+n=10) show\n");
}

// Writes a formatted figure: the axes, then the curves and the legend; the
// table goes to standard error under its label.
void writeGeneLocation(const Store& store, const std::string& path, const std::string& tableLabel,
                       const ByteBlock& figure, const ByteBlock& table) {
    OutputFile file(store.output, path, formatText("Cannot open %s\n", path.c_str()));
    FILE* out = file.get();
    drawAxes(out, 1.0, 1.0, 1, "Frequency of the gene in population",
             "Probability of the gene to be located in RHS overlap", true);
    std::fprintf(store.err, "\n%s\tFrequencyOfGeneInPopulation\tProbabilityOfGeneInRegion\n", tableLabel.c_str());
    putBlock(store.err, table);
    putBlock(out, figure);
    file.close();
}

std::string subjectLabel(int subject) {
    char label[32];
    std::snprintf(label, sizeof label, "St%03d", subject + 1);
    return label;
}

}  // namespace

void geneLocationFigure(const Store& store, const Run& run, const std::string& path, const std::string& tableLabel,
                        const std::vector<int>& patients) {
    ByteBlock figure;
    ByteBlock table;
    formatGeneLocation(figure, table, run, patients);
    writeGeneLocation(store, path, tableLabel, figure, table);
}

void writeSubjectGeneLocation(const Store& store, const Run& run, const std::string& path, int subject) {
    geneLocationFigure(store, run, path, subjectLabel(subject), std::vector<int>{subject});
}

void writeSubjectGeneLocations(const Store& store, const Run& run) {
    const int n = store.settings.poolSize[kPatients];
    const int threads = store.workers.threads();
    const int batch = std::max(8, 4 * threads);
    std::vector<ByteBlock> figures(static_cast<size_t>(std::min(batch, std::max(n, 0))));
    std::vector<ByteBlock> tables(figures.size());
    for (int p0 = 0; p0 < n; p0 += batch) {
        const int count = std::min(batch, n - p0);
        parallelFor(store.workers, count, [&](long i) {
            figures[static_cast<size_t>(i)].clear();
            tables[static_cast<size_t>(i)].clear();
            formatGeneLocation(figures[static_cast<size_t>(i)], tables[static_cast<size_t>(i)], run,
                               std::vector<int>{p0 + static_cast<int>(i)});
        });
        for (int i = 0; i < count; ++i) {
            const int p = p0 + i;
            writeGeneLocation(store,
                              store.settings.outPath(outputNames::subjectGeneLocation(p + 1)),
                              subjectLabel(p), figures[static_cast<size_t>(i)], tables[static_cast<size_t>(i)]);
        }
    }
}

}  // namespace trevasc
