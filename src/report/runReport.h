// report.html of a trevasc run, from the run's settings and inputs, the
// result tables' data and the run's warnings.
#pragma once

#include <vector>

#include "input/store.h"
#include "report/htmlReport.h"
#include "report/resultTables.h"
#include "rhs/runState.h"

namespace trevasc::report {

// The page's data: settings and inputs from the store, the pictures and
// tables from the result data (`controls` null without a control pool),
// subjects without calls from the called-SNP counts, and the warnings.
ReportData runReportData(const Store& store, const Run& run, const SnpColumns& snps, const PoolRuns& patients,
                         const PoolRuns* controls, const std::vector<CandidateRegion>& regions,
                         const std::vector<std::string>& warnings);

// Writes "report.html" into the output directory; a file that cannot be
// written ends the run ("ERROR: Can't output PATH\n").
void writeRunReport(const Store& store, const ReportData& data);

}  // namespace trevasc::report
