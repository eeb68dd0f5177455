// The RHS summary table of a pool, read back from its temporary RHS files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/outputFolder.h"
#include "input/runInput.h"

namespace trevasc {

// The parts of a cutoff's analysis the RHS summary table of a pool reads and
// fills: the cutoff, the stem of the temporary files (read back from the
// output folder), the pool's selection and its covered fractions.
struct RhsSummaryParts {
    double cutoff;                          // RHS cutoff in cM
    const char* tempFileStem;               // see tempFileName
    const std::vector<uint8_t>& selected;   // per subject of the pool: 1 = takes part
    std::vector<double>& coveredFraction;   // per subject: share of the analysed genetic length (filled)
};

// RHS summary table of the selected subjects of a pool, printed to
// `console`, from the temporary files in `folder`; fills parts.coveredFraction.
void printRhsSummary(const RunInput& input, OutputFolder& folder, FILE* console, const RhsSummaryParts& parts,
                     int pool);

}  // namespace trevasc
