// The results of one cutoff's analysis at every SNP, each a column indexed
// like the SNP table's records: the fold overlaps (and the comparison's pair
// codes), the segment marks and the shading of the genome figures.  The run
// state (rhs/runState.h `Run`) owns them; rhs/ and analysis/ write them, the
// figures take them by reference or as spans of numbers.  They sit here,
// below both rhs/ and figures/, because both read them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace trevasc {

// Per SNP the fold overlap of each pool (slots kPatients and kControls: how
// many of the pool's selected subjects share an RHS there, 0 outside the
// included regions) and, in slot kComparisonSlot, the patients-versus-controls
// pair code (significancePairCode of both pools' overlaps).
struct FoldOverlaps {
    std::vector<uint64_t> slot[3];

    std::span<const uint64_t> of(int s) const { return slot[s]; }
    // The fold overlap of a pool at SNP i as the comparison counts it.
    int32_t count(int pool, size_t i) const { return static_cast<int32_t>(slot[pool][i]); }
};

// Per SNP the start and end marks (1 or 0) of the segments last marked: the
// RHSs of the subject last detected, the segments of a genome figure, or
// those of a selection's level.
struct SegmentMarks {
    std::vector<uint8_t> start;
    std::vector<uint8_t> end;

    // Clears the marks of SNPs [a, b).
    void clear(int32_t a, int32_t b) {
        std::fill(start.begin() + a, start.begin() + b, uint8_t{0});
        std::fill(end.begin() + a, end.begin() + b, uint8_t{0});
    }
};

// Per SNP the shading of the genome figures: the grey level of the SNP's
// segment bar (a pool's figure or the comparison's) and, with a control pool,
// -log10 P of the patients-versus-controls comparison at the SNP (set at the
// ends of its segments).
struct SnpShading {
    std::vector<float> grayLevel;
    std::vector<float> minusLog10P;
};

// Sizes every column to `snps` entries, keeping what they hold; new entries
// are 0.  The run sequence calls it once the annotation is read, before any
// step writes a column.
inline void fitSnpResults(size_t snps, FoldOverlaps& overlaps, SegmentMarks& marks, SnpShading& shading) {
    for (std::vector<uint64_t>& s : overlaps.slot)
        if (s.size() != snps) s.resize(snps, 0);
    if (marks.start.size() != snps) marks.start.resize(snps, 0);
    if (marks.end.size() != snps) marks.end.resize(snps, 0);
    if (shading.grayLevel.size() != snps) shading.grayLevel.resize(snps, 0.0f);
    if (shading.minusLog10P.size() != snps) shading.minusLog10P.resize(snps, 0.0f);
}

}  // namespace trevasc
