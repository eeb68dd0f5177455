// RHS detection: the runs of homozygous SNPs of one subject on one chromosome,
// the shared-RHS scan of a pool and the RHS summary table.
//
// How a subject's chromosome is cut (first and last are the chromosome's first
// and last SNP, t the cutoff in cM):
//   - SNP j (first < j <= last) is a boundary when the subject is heterozygous
//     there (code 3), when j is last, or when the gap to SNP j + 1 is at least
//     largeGap (unless runs cross large gaps: then a gap is no boundary, and
//     a run's length in kb leaves out the gaps it crosses).  No-calls never
//     break a run.
//   - A run starts at first and ends at the next boundary j; the next run starts
//     at j again when the gap after j is below largeGap (j is a heterozygous SNP
//     flanking both runs), else at j + 1.
//   - A run (s, j) is an RHS when genMap[j] - genMap[s] >= t (false for NaN),
//     or, with a pass length set, when it spans at least that many kb; in
//     both cases only when it reaches the minimum size.
// Every RHS is kept as an interval (start, end); the marks, the half-count h of
// heterozygous RHS ends, the cM conserved S and the coverage are all derived
// from the intervals.  With a cutoff of 0 or less a run of a single SNP (after a
// large gap) qualifies: both its marks fall on one SNP, it adds 0 to S and
// covers that SNP once.
//
// The runs do not depend on the cutoff, so a cutoff sweep finds them once per
// subject and chromosome (findRuns) and derives S, h, the RHS set and the exact
// temporary line for each cutoff (rhsSums, rhsIntervals, formatRHSLine):
//
//     SubjectRuns runs;
//     findRuns(input, workers, work, q, c, 0.05, runs);  // smallest cutoff of the sweep
//     for (double t : cutoffs) {                          // every t >= 0.05
//         RhsSums sums = rhsSums(runs, t);
//         formatRhsLine(input, q, pool, c, t, sums, line); // same bytes as detectRhs
//     }
//
// detectRhs itself is built on the same functions.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "input/runInput.h"
#include "rhs/chromosomeWork.h"
#include "rhs/runParts.h"

namespace trevasc {

// One RHS: the table indices of its first and last SNP, both included.
struct RhsInterval {
    int32_t start = 0;
    int32_t end = 0;
};

// One run of a subject between two boundaries; it does not depend on the cutoff.
struct CandidateRun {
    int32_t start = 0;   // table index of the run's first SNP
    int32_t end = 0;     // table index of its last SNP
    double length = 0;   // genMap[end] - genMap[start], cM
    double h = 0;        // what the run adds to h when it is an RHS: 0, 0.5 or 1
    bool passesByKb = false;  // long enough in kb to pass every cutoff

    // True when the run is an RHS at cutoff t (false for a NaN length).
    bool passes(double t) const { return passesByKb || length >= t; }
};

// The runs of one subject on one chromosome, in chromosome order, restricted
// to those that pass minLength (length >= minLength, or long enough in kb).
struct SubjectRuns {
    int subject = -1;
    int c = -1;
    double minLength = -std::numeric_limits<double>::infinity();
    bool hasLine = false;              // chrHasRhsLines(c): the chromosome gets a temporary line
    std::vector<CandidateRun> runs;
};

// h and S of a subject's RHSs at one cutoff.
struct RhsSums {
    double S = 0;   // cM conserved: the summed RHS lengths, added in chromosome order
    double h = 0;   // heterozygous RHS ends, counted in halves
};

// True when chromosome c gets temporary RHS lines: it has at least two SNPs and
// a genetic span above 0.  Other chromosomes add 0 to every sum of the summary.
bool chrHasRhsLines(const SnpTable& snps, int c);

// The runs of subject `subject` of the pool loaded in `work` on chromosome c.
// Runs that do not pass minLength are left out: with minLength set to the
// smallest cutoff that will be asked for, the list holds every run that can
// become an RHS.  A chromosome without lines gets no runs.  `workers` fill
// the chromosome's geometry when `work` does not hold it.
void findRuns(const RunInput& input, WorkerPool& workers, const ChrWork& work, int subject, int c,
              double minLength, SubjectRuns& out);

// S and h at cutoff t (t >= out.minLength of findRuns).
RhsSums rhsSums(const SubjectRuns& runs, double t);
// The RHSs at cutoff t (t >= minLength), in chromosome order.
void rhsIntervals(const SubjectRuns& runs, double t, std::vector<RhsInterval>& out);

// The subject's temporary RHS line at cutoff t, line end included, exactly as
// detectRhs writes it: "(%d)\t" "%9.2f\t%s\t%11.2f\t%9.4f\t%14ld\t" "%13.4f\t%13.4f\n"
// (subject number, t, genotype file name, S, S / span, called SNPs, Type A
// rate, Type B rate).  A not-a-number value prints as "nan", never "-nan".
void formatRhsLine(const RunInput& input, int subject, int pool, int c, double t, const RhsSums& sums,
                   std::string& line);

// Finds the RHSs of subject `subject` of the pool loaded in `work` on
// chromosome c at cutoff t; the intervals come out in chromosome order.
void findRhs(const RunInput& input, WorkerPool& workers, const ChrWork& work, int subject, int c, double t,
             std::vector<RhsInterval>& out);

// Type A false-positive rate of a subject with n called SNPs on chromosome c at
// cutoff t; writes the mean heterozygous spacing d.
double falsePositive(const SnpTable& snps, double t, long n, double& d, int c);

// RHS detection of one subject on chromosome c at detection.cutoff: sizes
// the result columns to the SNP table, clears and sets the marks
// (detection.columns.marks) of the chromosome, appends the subject's line to
// detection.tempFiles[c] and, when `coverage` is set, adds 1 to
// detection.work's inRHS of the subject at every SNP its RHSs cover.  A
// chromosome without SNPs, with one SNP or with a span of 0 gets no line.
void detectRhs(const RunInput& input, WorkerPool& workers, const RhsDetection& detection, int subject, int pool,
               int c, bool coverage);

// detectRhs for every subject q < n with selected[q] == 1: the same lines,
// marks and coverage as calling detectRhs for each in order.  The subjects
// are detected side by side on `workers`; the lines are then written, and
// `each` (when given) receives every subject's RHSs, in subject order.
using RhsCallback = std::function<void(int subject, const std::vector<RhsInterval>& rhs)>;
void scanSelectedSubjects(const RunInput& input, WorkerPool& workers, const RhsDetection& detection,
                          const std::vector<uint8_t>& selected, int pool, int n, int c, bool coverage,
                          const RhsCallback& each = {});

}  // namespace trevasc
