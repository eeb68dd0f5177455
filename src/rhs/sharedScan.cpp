// Shared-RHS scan of a pool on one chromosome: every selected subject's RHSs
// and the fold overlap inside the included regions.
#include "rhs/sharedScan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/parallel.h"
#include "rhs/detection.h"
#include "rhs/mapJumps.h"
#include "rhs/foldOverlapSummary.h"

namespace trevasc {

void scanSharedRhs(const RunInput& input, WorkerPool& workers, const PoolScan& scan, int pool, int n, int c,
                   const FoldOverlapSink* summary) {
    const RhsDetection& detection = scan.detection;
    ChrWork& work = detection.work;
    const int32_t first = input.snps.chrFirst(c);
    const int32_t end = input.snps.chrEnd(c);
    const long count = end - first;

    // Clear the coverage of the pool's subjects.
    parallelFor(workers, n, [&](long q) { std::fill_n(work.coverage(static_cast<int>(q)), count, uint16_t{0}); });

    // Every selected subject's RHSs, with coverage.  The fold overlap is
    // counted from the intervals: +1 where a subject's covered stretch starts,
    // -1 after it ends.
    // The geometry loadChromosome filled is used as it is.
    if (!work.geometry.matches(input, c)) prepareGeometry(input, workers, c, work.geometry);
    std::vector<int32_t> delta(static_cast<size_t>(count) + 1, 0);
    std::vector<SubjectRhs>* kept = summary != nullptr ? &scan.keptRhs : nullptr;
    // In a pool's full run, the short RHSs that many subjects share across a
    // jump of the genetic map (a warning for each such place).
    const bool jumps = summary != nullptr;
    MapJumpScan jumpScan;
    std::vector<int32_t> positions;
    int scanned = 0;
    if (jumps) {
        // The positions the geometry holds when a minimum kb per RHS is set.
        const int32_t* pos = work.geometry.pos.data();
        if (static_cast<long>(work.geometry.pos.size()) != count) {
            positions.resize(static_cast<size_t>(count));
            for (long i = 0; i < count; ++i) positions[static_cast<size_t>(i)] = input.snps.records[first + i].pos;
            pos = positions.data();
        }
        jumpScan.begin(count, work.geometry.genMap.data(), pos);
    }
    scanSelectedSubjects(input, workers, detection, scan.selected, pool, n, c, true, [&](int q, const std::vector<RhsInterval>& rhs) {
        if (kept != nullptr) {
            // The pool's own run keeps every RHS for the result tables.
            const uint8_t* g = work.genotypes(q);
            for (const RhsInterval& iv : rhs) {
                int32_t hets = 0;
                for (int32_t i = iv.start + 1; i < iv.end; ++i) hets += g[i - first] == 3;
                kept->push_back(SubjectRhs{q, iv.start, iv.end, hets});
            }
        }
        if (jumps) {
            for (const RhsInterval& iv : rhs) jumpScan.addRhs(iv.start - first, iv.end - first);
            jumpScan.endSubject();
            ++scanned;
        }
        int32_t covered = -1;
        for (const RhsInterval& iv : rhs) {
            const int32_t lo = iv.start > covered ? iv.start : covered + 1;
            if (lo <= iv.end) {
                ++delta[lo - first];
                --delta[iv.end + 1 - first];
            }
            if (iv.end > covered) covered = iv.end;
        }
    });

    if (jumps) {
        std::vector<MapJumpPlace> places;
        jumpScan.finish(places);
        for (const MapJumpPlace& place : places) {
            scan.warnings.push_back(
                mapJumpWarning(place, input.snps.records[first].chr, scanned, input.settings.poolName[pool]));
            std::fputs(scan.warnings.back().c_str(), scan.warningStream);
        }
    }

    // Fold overlap of every SNP of the included regions that lie wholly on
    // the chromosome; 0 elsewhere on it.
    for (long k = 1; k <= count; ++k) delta[k] += delta[k - 1];
    std::vector<uint8_t> inRegion(static_cast<size_t>(count), 0);
    const long regions = std::min<long>(input.regions.count, static_cast<long>(input.regions.included.size()));
    for (long k = 0; k < regions; ++k) {
        const Region& r = input.regions.included[k];
        if (r.first < first || r.last > end - 1 || r.last < r.first) continue;
        std::fill(inRegion.begin() + (r.first - first), inRegion.begin() + (r.last - first + 1), uint8_t{1});
    }
    // Stretches of the pool's column are filled side by side, each with its
    // own highest overlap.
    uint64_t* overlapOf = detection.columns.overlaps.slot[pool].data() + first;
    constexpr long kStretch = 1L << 13;
    const long stretches = (count + kStretch - 1) / kStretch;
    std::vector<uint32_t> highest(static_cast<size_t>(stretches), 0);
    parallelFor(workers, stretches, [&](long part) {
        const long stop = std::min(count, (part + 1) * kStretch);
        uint32_t most = 0;
        for (long k = part * kStretch; k < stop; ++k) {
            const int32_t overlap = inRegion[static_cast<size_t>(k)] ? delta[static_cast<size_t>(k)] : 0;
            overlapOf[k] = static_cast<uint64_t>(overlap);
            if (inRegion[static_cast<size_t>(k)] && static_cast<uint32_t>(overlap) > most)
                most = static_cast<uint32_t>(overlap);
        }
        highest[static_cast<size_t>(part)] = most;
    });
    std::vector<uint32_t>& maxOfChr = scan.maxOverlapOfChr;
    uint32_t maxChr = static_cast<size_t>(c) < maxOfChr.size() ? maxOfChr[c] : 0;
    for (const uint32_t most : highest) maxChr = std::max(maxChr, most);
    if (static_cast<size_t>(c) < maxOfChr.size()) maxOfChr[c] = maxChr;

    // The summary piece.
    if (summary != nullptr)
        writeFoldOverlapSummaryPiece(*summary, input, workers, work, detection.columns.overlaps, pool, n, c);
}

void updateMaxOverlap(const SnpTable& snps, const std::vector<uint32_t>& maxOverlapOfChr, uint32_t& maxOverlap) {
    const int analysed = snps.analysedChromosomes();
    for (int c = 0; c < analysed; ++c)
        if (!snps.chrEmpty(c) && maxOverlapOfChr[static_cast<size_t>(c)] > maxOverlap)
            maxOverlap = maxOverlapOfChr[static_cast<size_t>(c)];
}

}  // namespace trevasc
