// The start/end segment table.
#include "figures/segments.h"

#include "common/parallel.h"

namespace trevasc {

namespace {

// Level of a SNP: 0 below the minimum, else its value or 1.
inline uint64_t levelOf(uint64_t v, uint64_t minValue, SegmentLevel kind) {
    if (v < minValue) return 0;
    return kind == SegmentLevel::byValue ? v : 1;
}

}  // namespace

bool markSegments(const SnpTable& snps, const RegionTables& regionTables, int32_t largeGap, uint64_t minValue,
                  SegmentLevel kind, std::span<const uint64_t> values, SegmentMarks& marks, int chrIndex) {
    const int32_t first = snps.chrFirst(chrIndex);
    const int32_t end = snps.chrEnd(chrIndex);
    if (end <= first) return false;
    const SnpRecord* snp = snps.records.data();
    const uint64_t* value = values.data();
    uint8_t* startMark = marks.start.data();
    uint8_t* endMark = marks.end.data();
    const long regions = regionTables.count;
    const Region* region = regionTables.included.data();

    // Every mark of the chromosome is cleared, inside the regions or not.
    // The scan below writes both marks of every SNP of the regions it
    // walks, so when the chromosome's regions come in table order without
    // overlap only the SNPs between them need clearing here; otherwise the
    // whole chromosome is cleared first.
    bool ordered = true;
    int32_t previousLast = first - 1;
    for (long k = 0; k < regions && ordered; ++k) {
        const Region& r = region[k];
        if (r.first < first || r.last >= end || r.first > r.last) continue;
        ordered = r.first > previousLast;
        previousLast = r.last;
    }
    auto clear = [&](int32_t a, int32_t b) {  // [a, b)
        for (int32_t i = a; i < b; ++i) {
            startMark[i] = 0;
            endMark[i] = 0;
        }
    };
    if (!ordered) clear(first, end);

    // The level of each SNP is derived on the fly from its value: one pass
    // over the SNPs of the regions on this chromosome, no work array.
    bool result = false;
    int32_t cleared = first;  // SNPs before this one are done
    for (long k = 0; k < regions; ++k) {
        const Region& r = region[k];
        if (r.first < first || r.last >= end || r.first > r.last) continue;
        if (ordered) {
            clear(cleared, r.first);
            cleared = r.last + 1;
        }
        bool inside = false;
        uint64_t level = levelOf(value[r.first], minValue, kind);
        for (int32_t j = r.first; j <= r.last; ++j) {
            uint64_t nextLevel = 0;
            bool closes;
            if (j == r.last) {
                closes = true;
            } else {
                nextLevel = levelOf(value[j + 1], minValue, kind);
                closes = snp[j + 1].pos - snp[j].pos >= largeGap || nextLevel != level;
            }
            uint8_t startHere = 0;
            uint8_t endHere = 0;
            if (!inside) {
                if (level != 0) {
                    startHere = 1;
                    if (closes) {
                        endHere = 1;
                        result = true;
                    } else {
                        inside = true;
                    }
                }
            } else if (closes) {
                endHere = 1;
                result = true;
                inside = false;
            }
            if (ordered) {
                startMark[j] = startHere;
                endMark[j] = endHere;
            } else {  // overlapping regions add their marks to each other's
                if (startHere) startMark[j] = 1;
                if (endHere) endMark[j] = 1;
            }
            level = nextLevel;
        }
    }
    if (ordered) clear(cleared, end);
    return result;
}

void forEachChromosomeRange(const SnpTable& t, WorkerPool& workers,
                            const std::function<void(int c, int32_t lo, int32_t hi)>& task) {
    const int slots = t.lastChromosome;
    const auto records = static_cast<int32_t>(t.records.size());
    if (slots < 1 || t.chrStart.size() < static_cast<size_t>(slots) + 1) {
        if (records > 0) task(slots, 0, records);
        return;
    }
    // Empty slots are left out: a table may number many more slots than it
    // has chromosomes with SNPs.
    std::vector<int> used;
    for (int c = 0; c < slots; ++c)
        if (t.chrStart[static_cast<size_t>(c) + 1] > t.chrStart[static_cast<size_t>(c)]) used.push_back(c);
    if (records > t.chrStart[static_cast<size_t>(slots)]) used.push_back(slots);
    parallelFor(workers, static_cast<long>(used.size()), [&](long i) {
        const int c = used[static_cast<size_t>(i)];
        if (c < slots)
            task(c, t.chrStart[static_cast<size_t>(c)], t.chrStart[static_cast<size_t>(c) + 1]);
        else
            task(c, t.chrStart[static_cast<size_t>(slots)], records);
    });
}

std::vector<SegmentEnds> segmentsInRegions(const SegmentMarks& marks, const RegionTables& regionTables,
                                           WorkerPool& workers) {
    const long regions = std::min<long>(regionTables.count, static_cast<long>(regionTables.included.size()));
    std::vector<SegmentEnds> out;
    if (regions <= 0) return out;
    // Blocks of whole regions of about equal SNP counts, a few per thread.
    const Region* region = regionTables.included.data();
    long total = 0;
    for (long k = 0; k < regions; ++k) total += std::max<long>(region[k].last - region[k].first + 1, 0);
    const long wanted = workers.threads() * 4L;
    const long perBlock = std::max<long>(total / wanted, 1);
    std::vector<long> blockStart{0};
    long inBlock = 0;
    for (long k = 0; k < regions; ++k) {
        if (inBlock >= perBlock) {
            blockStart.push_back(k);
            inBlock = 0;
        }
        inBlock += std::max<long>(region[k].last - region[k].first + 1, 0);
    }
    blockStart.push_back(regions);
    const long blocks = static_cast<long>(blockStart.size()) - 1;
    std::vector<std::vector<SegmentEnds>> found(static_cast<size_t>(blocks));
    parallelFor(workers, blocks, [&](long b) {
        std::vector<SegmentEnds>& list = found[static_cast<size_t>(b)];
        for (long k = blockStart[static_cast<size_t>(b)]; k < blockStart[static_cast<size_t>(b) + 1]; ++k)
            forEachSegment(marks, region[k], [&](int32_t first, int32_t last) { list.push_back({first, last}); });
    });
    size_t count = 0;
    for (const auto& list : found) count += list.size();
    out.reserve(count);
    for (const auto& list : found) out.insert(out.end(), list.begin(), list.end());
    return out;
}

}  // namespace trevasc
