// Gene-location probability: the chance that the disease gene lies in the RHS
// overlap of one patient or of a set of patients, against the gene frequency
// in the population (logarithmic axis, 0.0001 to 1), for 6 and 10 meioses.
#include "analysis/geneLocation.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/genotypeSummary.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "figures/plotFrame.h"
#include "figures/segments.h"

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

// One curve of 801 points, e from -4 in steps of 0.005 while below 0.0001; the
// table line of every point goes to standard error.
void drawCurve(FILE* out, FILE* err, const Run& run, const std::vector<int>& patients, double pMissed) {
    bool first = true;
    for (double e = -4.0; e < 0.0001; e += 0.005) {
        const double q = std::pow(10.0, e);
        const double t = geneLocationProbability(run, patients, pMissed, q);
        std::fprintf(err, "\t%lf\t%lf\n", q, t);
        std::fprintf(out, first ? "%lf %lf moveto\n" : "%lf %lf lineto\n", (e + 4) * 180 / 4, t * 120);
        first = false;
    }
}

}  // namespace

void geneLocationFigure(Store& store, const Run& run, const std::string& path, const std::string& tableLabel,
                        const std::vector<int>& patients) {
    const double p6 = shortStretchProbability(run.cutoff, 0.06);
    const double p10 = shortStretchProbability(run.cutoff, 0.1);

    OutputFile file(path, formatText("Cannot open %s\n", path.c_str()));
    FILE* out = file.get();

    drawAxes(out, 1.0, 1.0, 1, "Frequency of the gene in population",
             "Probability of the gene to be located in RHS overlap", true);
    std::fprintf(store.err, "\n%s\tFrequencyOfGeneInPopulation\tProbabilityOfGeneInRegion\n", tableLabel.c_str());

    drawCurve(out, store.err, run, patients, p6);
    std::fputs("stroke\n", out);
    std::fputs("[ 1 ] 0 setdash\n", out);
    drawCurve(out, store.err, run, patients, p10);
    std::fputs("stroke\n", out);

    std::fputs("[ ] 0 setdash\n", out);
    std::fputs("20 60 moveto\n", out);
    std::fputs("40 60 lineto stroke\n", out);
    std::fputs("43 59 moveto\n", out);
    std::fputs("(m+n=6) show\n", out);
    std::fputs("[ 1 ] 0 setdash\n", out);
    std::fputs("20 50 moveto\n", out);
    std::fputs("40 50 lineto stroke\n", out);
    std::fputs("43 49 moveto\n", out);
    std::fputs("(m+n=10) show\n", out);
    file.close();
}

void writeSubjectGeneLocation(Store& store, const Run& run, const std::string& path, int subject) {
    char label[32];
    std::snprintf(label, sizeof label, "St%03d", subject + 1);
    geneLocationFigure(store, run, path, label, std::vector<int>{subject});
}

}  // namespace trevasc
