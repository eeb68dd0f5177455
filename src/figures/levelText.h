// The text report of a fold level on one chromosome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/outputFolder.h"
#include "input/regionTables.h"
#include "input/snpResults.h"
#include "input/snpTable.h"

namespace trevasc {

// The RHS coverage of the one chromosome whose marks are at hand: for
// subject s (0 .. subjects - 1) and SNP i of [first, first + count),
// marks[s * count + (i - first)] is 1 where an RHS of s covers i.  No marks
// (null): no chromosome's coverage is at hand.
struct RhsCoverage {
    const uint16_t* marks = nullptr;
    long first = 0;     // table index of the chromosome's first SNP
    long count = 0;     // SNPs of the chromosome
    int subjects = 0;   // subjects (columns) of the marks

    bool holds(long snp) const { return marks != nullptr && snp >= first && snp < first + count; }
    uint16_t at(long snp, int s) const {
        return marks[static_cast<size_t>(s) * static_cast<size_t>(count) + static_cast<size_t>(snp - first)];
    }
};

// Every segment of chromosome chrIndex (as marked in `marks`, in the
// included regions that lie wholly on it) shared by at least foldLevel
// subjects.  When the pool has subjects (subjectCount > 0) each end names the
// subjects whose RHS covers it in `coverage` by their genotype files' name
// bodies.  The file is created through the folder when levelTextStarted (one
// flag per fold level, grown as needed) says the level has no text yet, else
// appended to; the flag is set.
void writeLevelText(OutputFolder& folder, const SnpTable& snps, const RegionTables& regions,
                    const SegmentMarks& marks, const std::vector<std::string>& genotypeFiles, const RhsCoverage& coverage,
                    std::vector<uint8_t>& levelTextStarted, const std::string& path, int subjectCount, int foldLevel,
                    int chrIndex);

}  // namespace trevasc
