#include "rhs/chromosomeWork.h"

#include <algorithm>
#include <cstddef>

#include "common/allocate.h"
#include "common/parallel.h"

namespace trevasc {

void prepareGeometry(const RunInput& input, WorkerPool& workers, int c, ChrGeometry& g) {
    g.c = c;
    g.first = input.snps.chrFirst(c);
    g.count = input.snps.chrEnd(c) - input.snps.chrFirst(c);
    g.gapLimit = input.settings.largeGap;
    g.crossGaps = input.settings.rhsCrossLargeGaps;
    g.genMap.resize(static_cast<size_t>(g.count));
    g.gapAfter.resize(static_cast<size_t>(g.count));
    g.boundary.resize(static_cast<size_t>(g.count));
    const SnpRecord* snp = input.snps.records.data() + g.first;
    const bool withPos = input.settings.rhsUsesPositions();
    if (withPos) {
        g.pos.resize(static_cast<size_t>(g.count));
        g.coveredBp.resize(static_cast<size_t>(g.count));
    } else {
        g.pos.clear();
        g.coveredBp.clear();
    }
    const bool gapsCut = !g.crossGaps;
    // Stretches of SNPs side by side: the records are large, and reading
    // them is most of the work.  Each stretch sums its own covered steps;
    // the stretches' sums are added in order afterwards.
    constexpr long kStretch = 1L << 13;
    const long stretches = (g.count + kStretch - 1) / kStretch;
    parallelFor(workers, stretches, [&](long part) {
        const long end = std::min(g.count, (part + 1) * kStretch);
        int64_t covered = 0;
        for (long i = part * kStretch; i < end; ++i) {
            const bool gap = i + 1 < g.count &&
                             static_cast<long>(snp[i + 1].pos) - static_cast<long>(snp[i].pos) >= input.settings.largeGap;
            if (withPos) {
                g.pos[static_cast<size_t>(i)] = snp[i].pos;
                g.coveredBp[static_cast<size_t>(i)] = covered;
                if (i + 1 < g.count && !gap) covered += static_cast<int64_t>(snp[i + 1].pos) - snp[i].pos;
            }
            g.genMap[i] = snp[i].genMap;
            g.gapAfter[i] = gapsCut && gap;
            g.boundary[i] = (g.gapAfter[i] || i + 1 == g.count) ? 3 : 0;
        }
    });
    if (withPos) {
        // Each stretch counted from 0: add the covered bp of the stretches before it.
        int64_t before = 0;
        for (long part = 0; part < stretches; ++part) {
            const long begin = part * kStretch;
            const long end = std::min(g.count, begin + kStretch);
            const int64_t last = g.coveredBp[static_cast<size_t>(end - 1)];
            if (before != 0)
                for (long i = begin; i < end; ++i) g.coveredBp[static_cast<size_t>(i)] += before;
            // The step from the stretch's last SNP to the next stretch's first.
            int64_t step = 0;
            if (end < g.count) {
                const int64_t d = static_cast<int64_t>(snp[end].pos) - snp[end - 1].pos;
                if (d < input.settings.largeGap) step = d;
            }
            before += last + step;
        }
    }
}

void loadChromosome(const RunInput& input, WorkerPool& workers, ChrWork& w, int pool, int n, int c,
                    bool withCoverage, const RemovedCalls* removed) {
    w.c = c;
    w.first = input.snps.chrFirst(c);
    w.count = input.snps.chrEnd(c) - input.snps.chrFirst(c);
    w.subjects = n + 1;
    const size_t cells = static_cast<size_t>(w.subjects) * static_cast<size_t>(w.count);
    // The arrays of the previous chromosome are reused: the pool's genotype
    // columns are all written below, so only the spare column is cleared.
    allocateOr("ERROR: Cannot allocate memory.\n", [&] { w.gTypeBytes.resize(cells); });
    std::fill_n(w.genotypes(n), w.count, uint8_t{0});
    if (withCoverage) {
        // Zeroed below, stretch by stretch, with the unpacking.
        allocateOr(kAllocationFailed, [&] { w.inRHS.resize(cells); });
    } else {
        w.inRHS.clear();
        w.inRHS.shrink_to_fit();
    }
    prepareGeometry(input, workers, c, w.geometry);
    // Unpack in tiles of SNPs so that the packed bytes of a tile stay in the
    // cache while every subject's column is written contiguously; stretches
    // of SNPs are unpacked side by side.
    constexpr long kTile = 64;
    const long stretch = std::max<long>(kTile * 16, (w.count / (4L * workers.threads()) + kTile - 1) /
                                                        kTile * kTile);
    const size_t stride = static_cast<size_t>(input.genotypes.stride[pool]);
    parallelFor(workers, (w.count + stretch - 1) / stretch, [&](long part) {
        const long end = std::min(w.count, (part + 1) * stretch);
        if (withCoverage)
            for (int s = 0; s < w.subjects; ++s)
                std::fill(w.inRHS.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(s) * w.count + part * stretch),
                          w.inRHS.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(s) * w.count + end), uint16_t{0});
        for (long i0 = part * stretch; i0 < end; i0 += kTile) {
            const long rows = std::min(kTile, end - i0);
            const uint8_t* packed = input.genotypes.of(pool, w.first + i0);
            // One packed byte holds four subjects: read it once, write four columns.
            for (int s0 = 0; s0 < n; s0 += 4) {
                const size_t byte = static_cast<size_t>(s0) >> 2;
                const int width = std::min(4, n - s0);
                uint8_t* column[4];
                for (int u = 0; u < width; ++u)
                    column[u] = w.gTypeBytes.data() + static_cast<size_t>(s0 + u) * w.count + i0;
                uint8_t gathered[kTile];
                for (long k = 0; k < rows; ++k) gathered[k] = packed[static_cast<size_t>(k) * stride + byte];
                for (int u = 0; u < width; ++u) {
                    const unsigned shift = 2u * static_cast<unsigned>(u);
                    uint8_t* out = column[u];
                    for (long k = 0; k < rows; ++k) out[k] = static_cast<uint8_t>((gathered[k] >> shift) & 3u);
                }
            }
        }
    });
    // The calls the screening took out read as no-calls.
    if (removed != nullptr && !removed->none(pool)) {
        const int32_t first = static_cast<int32_t>(w.first);
        const int32_t end = static_cast<int32_t>(w.first + w.count);
        parallelFor(workers, n, [&](long s) {
            uint8_t* calls = w.genotypes(static_cast<int>(s));
            for (const int32_t i : removed->within(pool, static_cast<int>(s), first, end)) calls[i - first] = 0;
        });
    }
}

void releaseChromosome(ChrWork& w) {
    w.c = -1;
    w.count = 0;
    w.subjects = 0;
    std::vector<uint8_t>().swap(w.gTypeBytes);
    std::vector<uint16_t>().swap(w.inRHS);
    w.geometry = ChrGeometry();
}

}  // namespace trevasc
