// The report's pictures and tables from the data of the result tables: the
// analysed SNPs, every pool's RHSs and the ranked candidate regions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "report/htmlReport.h"
#include "report/resultTables.h"

namespace trevasc::report {

// Fills data.chromosomes (every chromosome of `snps`, drawn to its last SNP,
// with the sharing of each pool and, with controls, -log10 P as step
// tracks), data.regions and data.subjects (patients, then controls; every
// subject has calls until the caller says otherwise), and the pool sizes.
//
// The sharing of a pool at a SNP is the number of its subjects whose RHSs
// cover the SNP (a subject's touching RHSs count once), as for the candidate
// regions; between two neighbouring SNPs it is the number of subjects
// covering both.  Both are 0 outside the included SNPs.  -log10 P is that of
// the two counts against the pool sizes.  The chromosomes' tracks are made on
// the threads of `workers` (on the caller alone without).
void fillFromResults(ReportData& data, const SnpColumns& snps, const PoolRuns& patients, const PoolRuns* controls,
                     const std::vector<CandidateRegion>& regions, double (*minusLog10P)(int nP, int nC, int kP, int kC),
                     WorkerPool* workers = nullptr);

// Appends a piece to a step track, joining it to the last piece when both
// hold the same value and touch.  A piece that starts inside the last one (a
// position shared by two SNPs) keeps only its part after it.
void appendStep(std::vector<Step>& track, int64_t start, int64_t end, double value);

// The report's own warnings: one per region flagged as a likely genetic-map
// jump or as holding few SNPs (the first kFlaggedRegionWarnings of them in
// rank order, then one line with how many more), and one per subject without
// calls.
constexpr size_t kFlaggedRegionWarnings = 20;
std::vector<std::string> derivedWarnings(const ReportData& data);

}  // namespace trevasc::report
