// The calls a genotyping-error screening takes out: for every subject of a
// pool the SNP indices (ascending) of the heterozygous calls that the later
// steps read as no-calls.  The genotypes themselves stay as they were read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "input/packedGenotypes.h"

namespace trevasc {

struct RemovedCalls {
    std::vector<std::vector<int32_t>> bySubject[2];  // per pool, per subject

    // Subject s's removed calls from SNP `first` to one before `end`.
    std::span<const int32_t> within(int pool, int s, int32_t first, int32_t end) const;
    bool none(int pool) const { return bySubject[pool].empty(); }
};

// The genotypes with the removed calls of `pool` stored as no-calls (for
// checks of the screening against its calls).
void applyRemovedCalls(PackedGenotypes& genotypes, const RemovedCalls& removed, int pool);

}  // namespace trevasc
