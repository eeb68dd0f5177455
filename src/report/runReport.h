// report.html of a trevasc run, from the run's settings and inputs, the
// result tables' data and the run's warnings.
#pragma once

#include <string>
#include <vector>

#include "common/outputFolder.h"
#include "common/parallel.h"
#include "input/runInput.h"
#include "input/settings.h"
#include "report/htmlReport.h"
#include "report/resultTables.h"

namespace trevasc::report {

// The page's data: settings and inputs from `input` and the cutoff (cM), the
// pictures and tables from the result data (`controls` null without a
// control pool; drawn on `workers`), subjects without calls from the
// called-SNP counts of `input`, and the warnings.
ReportData runReportData(const RunInput& input, WorkerPool& workers, double cutoff, const SnpColumns& snps,
                         const PoolRuns& patients, const PoolRuns* controls,
                         const std::vector<CandidateRegion>& regions, const std::vector<std::string>& warnings);

// Writes "report.html" into the output directory of `settings` through
// `output`, rendering on `workers`; a file that cannot be written ends the
// run ("ERROR: Can't output PATH\n").
void writeRunReport(const AnalysisSettings& settings, OutputFolder& output, WorkerPool& workers,
                    const ReportData& data);

}  // namespace trevasc::report
