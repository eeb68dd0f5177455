// The parts of one cutoff's analysis that the RHS steps read and write,
// grouped the way they travel together.  Each group holds references into
// the owner (a Run in the run sequences, anything else in a test), so passing
// a group copies nothing but the references; a step that takes a group as
// const still writes the parts the group names as written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input/snpResults.h"
#include "input/snpTable.h"
#include "input/subjectRhs.h"
#include "rhs/chromosomeWork.h"
#include "rhs/tempFiles.h"

namespace trevasc {

// The per-SNP result columns (indexed like snps.records).
struct ResultColumns {
    FoldOverlaps& overlaps;
    SegmentMarks& marks;
    SnpShading& shading;
};

// What the RHS detection at one cutoff touches: the chromosome's working
// arrays (genotypes read, coverage added to), the temporary files its lines
// go to and the result columns whose segment marks it clears and sets.
struct RhsDetection {
    double cutoff;            // RHS cutoff in cM
    ChrWork& work;
    TempFiles& tempFiles;
    ResultColumns columns;
};

// What a pool's shared-RHS scan touches: the detection, the pool's selection,
// the highest fold overlap per chromosome, the RHSs the pool's own run keeps
// for the result tables, and the warnings of the run (kept, and printed to
// `warningStream` as they come).
struct PoolScan {
    RhsDetection detection;
    const std::vector<uint8_t>& selected;     // per subject of the pool: 1 = takes part
    std::vector<uint32_t>& maxOverlapOfChr;   // highest fold overlap per chromosome index
    std::vector<SubjectRhs>& keptRhs;         // every RHS of the pool's own run
    std::vector<std::string>& warnings;
    FILE* warningStream;
};

}  // namespace trevasc
