// RHS detection: the runs of homozygous SNPs of one subject on one chromosome,
// the shared-RHS scan of a pool and the RHS summary table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/store.h"
#include "rhs/run.h"

namespace trevasc {

// One RHS: the table indices of its first and last SNP, both included.
struct RhsInterval {
    int32_t start = 0;
    int32_t end = 0;
};

// True when chromosome c gets temporary RHS lines: it has at least two SNPs and
// a genetic span above 0.
bool chrHasRHSLines(const Store& store, int c);

// Finds the RHSs of subject `subject` of the pool loaded in run.work on
// chromosome c at cutoff t; the intervals come out in chromosome order.
void findRHS(const Store& store, const ChrWork& work, int subject, int c, double t,
             std::vector<RhsInterval>& out);

// Type A false-positive rate of a subject with n called SNPs on chromosome c at
// cutoff t; writes the mean heterozygous spacing d.
double falsePositive(const Store& store, double t, long n, double& d, int c);

// RHS detection of one subject on chromosome c: marks the RHSs (startMark,
// endMark), appends the subject's line to run.tempFile[c] and, when
// `coverage` is set, adds the subject's coverage to run.work's inRHS.
void obtainRHS(Store& store, Run& run, int subject, int pool, int c, bool coverage);

// Shared-RHS scan of the selected subjects (run.targetSt[pool]) of a pool of n
// subjects on chromosome c; writes the fold-overlap summary piece when
// writeFlag is 1.
void countRHSSharedByMultiplePatients(Store& store, Run& run, int pool, int n, int c, int writeFlag);

// Opens the temporary RHS file of every chromosome that is not empty for
// writing ("ERROR: Cannot open temporary file.\n" on failure); closes them.
void openTempFiles(Store& store, Run& run);
void closeTempFiles(const Store& store, Run& run);

// RHS summary table of the selected subjects of a pool; fills run.fCons[pool].
void displayHFInformation(Store& store, Run& run, int pool);

}  // namespace trevasc
