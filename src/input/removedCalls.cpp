/*
 * Finds a subject's removed calls within an index range, and blanks all removed calls of a pool in
 * the packed genotypes.
 */
#include "input/removedCalls.h"

#include <algorithm>

namespace trevasc {

// Both binary searches need the subject's list in ascending order, and first must not exceed end.
// The result points into that list, so changing the list can invalidate it.
std::span<const int32_t> RemovedCalls::within(int pool, int s, int32_t first, int32_t end) const {
    const std::vector<std::vector<int32_t>>& subjects = bySubject[pool];
    if (s < 0 || static_cast<size_t>(s) >= subjects.size()) return {};
    const std::vector<int32_t>& calls = subjects[static_cast<size_t>(s)];
    const auto from = std::lower_bound(calls.begin(), calls.end(), first);
    const auto to = std::lower_bound(from, calls.end(), end);
    return {calls.data() + (from - calls.begin()), static_cast<size_t>(to - from)};
}

void applyRemovedCalls(PackedGenotypes& genotypes, const RemovedCalls& removed, int pool) {
    const std::vector<std::vector<int32_t>>& subjects = removed.bySubject[pool];
    for (size_t s = 0; s < subjects.size(); ++s)
        for (const int32_t i : subjects[s]) setGenotype(genotypes.of(pool, i), static_cast<unsigned>(s), 0);
}

}  // namespace trevasc
