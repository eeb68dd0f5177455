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
#include "report/runResults.h"

namespace trevasc::report {

// What the page says of the run beside its settings.
struct RunFacts {
    std::string date;                      // UTC, ISO 8601
    std::vector<std::string> commandLine;  // program name first
    std::string genomeBuild;               // empty: none given
};

// The page's data: settings and inputs from `input` and the cutoff (cM), the
// pictures and tables from the results (drawn on `workers`), the homozygous
// alleles of the loci pictures from the genotypes of `input`, subjects
// without calls from its called-SNP counts, the loci that every patient
// selection shares (`selections`: the patients of each, pool indexes,
// ascending), the run's facts and warnings.
ReportData runReportData(const RunInput& input, WorkerPool& workers, double cutoff, const RunResults& results,
                         const std::vector<std::vector<int>>& selections, RunFacts facts,
                         const std::vector<std::string>& warnings);

// The loci all patients of a selection share (`chosen`: pool indexes,
// ascending): the regions of their own RHSs that all of them cover, grouped
// into loci.
SelectionView selectionView(const SnpColumns& snps, const PoolRuns& patients,
                            const std::vector<int>& chosen, int32_t largeGap);

// Writes "report.html" into the output directory of `settings` through
// `output`, rendering on `workers`; a file that cannot be written ends the
// run ("ERROR: Can't output PATH\n").
void writeRunReport(const AnalysisSettings& settings, OutputFolder& output, WorkerPool& workers,
                    const ReportData& data);

}  // namespace trevasc::report
