// The report's pictures and tables from the data of the result tables: the
// analysed SNPs, every pool's RHSs and the ranked candidate regions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "report/haplotypes.h"
#include "report/htmlReport.h"
#include "report/loci.h"
#include "report/resultTables.h"

namespace trevasc::report {

// Fills data.chromosomes (every chromosome of `snps`, drawn to its last SNP,
// with the sharing of each pool and, with controls, -log10 P as step
// tracks), data.regions, data.loci (from `loci`; without loci each region
// is a locus of its own) and data.subjects (patients, then controls; every
// subject has calls until the caller says otherwise), and the pool sizes.
//
// The sharing of a pool at a SNP is the number of its subjects whose RHSs
// cover the SNP (a subject's touching RHSs count once), as for the candidate
// regions; between two neighbouring SNPs it is the number of subjects
// covering both.  Both are 0 outside the included SNPs.  -log10 P is that of
// the two counts against the pool sizes.  The chromosomes' tracks are made on
// the threads of `workers` (on the caller alone without).
void fillFromResults(ReportData& data, const SnpColumns& snps, const PoolRuns& patients, const PoolRuns* controls,
                     const std::vector<CandidateRegion>& regions, const std::vector<CandidateLocus>& loci,
                     double (*minusLog10P)(int nP, int nC, int kP, int kC), WorkerPool* workers = nullptr);

// The regions and loci as the page shows them (`regionViews` as
// fillFromResults made them from the same regions), for the loci of a
// selection too.
std::vector<RegionView> regionViews(const SnpColumns& snps, const PoolRuns& patients,
                                    const PoolRuns* controls, const std::vector<CandidateRegion>& regions);
std::vector<LocusView> locusViews(const SnpColumns& snps, const PoolRuns& patients,
                                  const std::vector<RegionView>& regionViews,
                                  const std::vector<CandidateLocus>& loci);

// Each region a locus of its own, in the regions' order.
std::vector<LocusView> lociOfRegions(const std::vector<RegionView>& regions);

// Fills the alleles of the pictured loci (the first kLocusPictures) from
// both pools' calls (`controlCalls` unused without controls): every subject
// with an RHS in a locus's window whose homozygous calls inside those RHSs
// are for the other allele than its critical interval's patients' somewhere.
// Loci are done side by side on the threads of `workers`.
void fillZoomAlleles(ReportData& data, const SnpColumns& snps, const PoolRuns& patients, const PoolRuns* controls,
                     const std::vector<CandidateRegion>& regions, const PoolCalls& patientCalls,
                     const PoolCalls& controlCalls, WorkerPool* workers = nullptr);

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
