// Gene-location probability: the chance that the disease gene lies in the RHS
// overlap of one patient or of a set of patients.
#pragma once

#include <string>
#include <vector>

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Gene-location probability figure of one patient.
void writeSubjectGeneLocation(const Store& store, const Run& run, const std::string& path, int subject);
// The figures of every patient, Probability_GeneIsInRegionFor_StNNN.ps in
// the output directory, formatted on the run's threads and written (with
// their tables on standard error) in patient order.
void writeSubjectGeneLocations(const Store& store, const Run& run);
// Gene-location probability figure of a set of patients (indexes in ascending
// order): each point is the product of the patients' terms.  `tableLabel`
// heads the table printed on standard error.
void geneLocationFigure(const Store& store, const Run& run, const std::string& path, const std::string& tableLabel,
                        const std::vector<int>& patients);
// Probability that the gene lies in the RHS overlap of the patients, at gene
// frequency q, with pMissed the chance that the stretch around the gene is
// shorter than the cutoff.
double geneLocationProbability(const Run& run, const std::vector<int>& patients, double pMissed, double q);
// Chance that the homozygous stretch around the gene is shorter than the
// cutoff t, for rate lambda per cM (6 or 10 meioses: 0.06, 0.1).
double shortStretchProbability(double t, double lambda);

}  // namespace trevasc
