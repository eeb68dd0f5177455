// Run-wide state of an analysis: the cutoff, the per-subject selection, the
// temporary RHS files, the fold-overlap maxima, the chromosome working arrays
// of the pool under analysis and the run's warnings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/outputNames.h"
#include "input/snpResults.h"
#include "input/snpTable.h"
#include "input/subjectRhs.h"
#include "rhs/chromosomeWork.h"
#include "rhs/runParts.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace trevasc {

// The state of one cutoff's analysis.  Each part has one writer: the cutoff
// is set by the program, the selection by the step that chooses subjects,
// the covered fractions by the RHS summary table, the maxima by the
// shared-RHS scan, the temporary files by their open and close.  The RHS
// steps are handed the parts they touch (the groups below), never the run.
// The per-SNP results
// (columns indexed like store.snps.records) are written by the steps named
// beside them and read by the figures, texts and summaries.
struct Run {
    double cutoff = 0;                          // RHS cutoff in cM
    std::vector<uint8_t> selected[2];           // per pool and subject: 1 = takes part
    std::vector<double> coveredFraction[2];     // per pool and subject: share of the analysed genetic length
    TempFiles tempFiles;                        // temporary RHS file per chromosome index
    std::vector<uint32_t> maxOverlapOfChr;      // highest fold overlap per chromosome index
    uint32_t maxOverlap = 0;                    // highest fold overlap of the run so far
    std::vector<uint8_t> levelTextStarted;      // per fold level: its text report was started
    ChrWork work;                               // per-chromosome arrays of the pool under analysis
    std::vector<SubjectRhs> poolRhs[2];         // every RHS of each pool's own run, by chromosome and subject
    std::vector<std::string> warnings;          // warnings of the run, as printed
    std::vector<std::vector<int>> answeredSelections;  // the patients (ascending) of each selection made, in order

    // Per SNP: the pools' fold overlaps (the shared scan) and the comparison's
    // pair codes (the significance step).
    FoldOverlaps overlaps;
    // Per SNP: the segment marks (RHS detection, the genome figures' segment
    // marking, the selections and the significance step).
    SegmentMarks marks;
    // Per SNP: grey levels (the pool's genome figure, the significance step)
    // and -log10 P (the significance step).
    SnpShading shading;

    // Sizes the per-SNP columns to the SNP table, once it is read: the steps
    // that write them take them sized.
    void fitSnpResults(const SnpTable& snps) {
        trevasc::fitSnpResults(snps.records.size(), overlaps, marks, shading);
    }

    // The groups of parts the RHS steps take (see rhs/runParts.h).
    ResultColumns columns() { return ResultColumns{overlaps, marks, shading}; }
    RhsDetection detection() { return RhsDetection{cutoff, work, tempFiles, columns()}; }
    // The shared-RHS scan of pool `pool` (0 or 1); warnings are printed to `warningStream`.
    PoolScan poolScan(int pool, FILE* warningStream) {
        return PoolScan{detection(), selected[pool], maxOverlapOfChr, poolRhs[pool], warnings, warningStream};
    }
    RhsSummaryParts summaryParts(int pool) {
        return RhsSummaryParts{cutoff, tempFileStem, selected[pool], coveredFraction[pool]};
    }

    // Stem of the temporary RHS files inside the output directory, followed
    // by the chromosome index: the cutoff program uses its own stem.
    const char* tempFileStem = outputNames::kTempStem;
};

}  // namespace trevasc
