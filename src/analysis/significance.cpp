// Patient pool against control pool: segments of equal (patients, controls)
// sharing counts, a one-sided test per segment, drawn as -log10 P.
#include "analysis/significance.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/genotypeSummary.h"
#include "figures/genomeFigure.h"
#include "figures/segmentText.h"
#include "figures/segments.h"
#include "stats/distributions.h"

namespace trevasc {

uint64_t significancePairCode(int32_t patients, int32_t controls) {
    return static_cast<uint64_t>(static_cast<uint32_t>(patients)) << 32 | static_cast<uint32_t>(controls);
}

void compareWithControls(const Store& store, Run& run, const std::string& figurePath, const std::string& textPath) {
    const int analysed = store.snps.lastChromosome - 1;
    const int nP = store.settings.poolSize[kPatients];
    const int nC = store.settings.poolSize[kControls];
    const FoldOverlaps& overlaps = run.overlaps;
    uint64_t* pairCode = run.overlaps.slot[kComparisonSlot].data();
    const uint8_t* startMark = run.marks.start.data();
    const uint8_t* endMark = run.marks.end.data();
    float* minusLog10P = run.shading.minusLog10P.data();
    float* grayLevel = run.shading.grayLevel.data();

    // Chromosome by chromosome on threads: the pair codes of the included
    // SNPs, the segments of equal pairs, and -log10 P at both ends of every
    // segment (they carry the same counts) with the chromosome's maximum.
    std::vector<float> maxOfRange(static_cast<size_t>(std::max(store.snps.lastChromosome, 0)) + 1, 0.0f);
    forEachChromosomeRange(store.snps, store.workers, [&](int c, int32_t lo, int32_t hi) {
        forEachRegionSnpInRange(store.regions, lo, hi, [&](int32_t j) {
            const auto i = static_cast<size_t>(j);
            pairCode[i] = significancePairCode(overlaps.count(kPatients, i), overlaps.count(kControls, i));
        });
        if (c < analysed)
            markSegments(store.snps, store.regions, store.settings.largeGap, 0, SegmentLevel::byValue,
                         overlaps.of(kComparisonSlot), run.marks, c);
        float max = 0;
        forEachRegionSnpInRange(store.regions, lo, hi, [&](int32_t j) {
            const auto i = static_cast<size_t>(j);
            if (startMark[i] == 1 || endMark[i] == 1)
                minusLog10P[i] = static_cast<float>(
                    minusLog10PValue(nP, nC, overlaps.count(kPatients, i), overlaps.count(kControls, i)));
            if (minusLog10P[i] > max) max = minusLog10P[i];
        });
        maxOfRange[static_cast<size_t>(c)] = max;
    });
    float max = 0;
    for (float m : maxOfRange)
        if (m > max) max = m;

    // The smallest P value of the genome is drawn black: the cubes are
    // taken in double precision (in single precision a tiny maximum, such as
    // a genome where only controls share, cubes to 0 and would be drawn
    // white), and at m = max the rounding can leave a grey level a hair
    // below 0, which is taken as 0.  Without any value above 0 (no SNP shared in either pool)
    // everything is white and the legend reads 0.
    forEachChromosomeRange(store.snps, store.workers, [&](int, int32_t lo, int32_t hi) {
        forEachRegionSnpInRange(store.regions, lo, hi, [&](int32_t j) {
            const float m = minusLog10P[j];
            const double M = max;
            const float g = max > 0 ? static_cast<float>(1 - static_cast<double>(m) * m * m / M / M / M) : 1.0f;
            grayLevel[j] = g < 0 ? 0.0f : g;
        });
    });
    // The legend in double precision: its top value is the maximum itself.
    const double top = max;
    GenomeLegend legend;
    for (int i = 0; i < 5; ++i) {
        LegendEntry& e = legend[static_cast<size_t>(i)];
        e.value = top * (5 - i) / 5;
        const double g = top > 0 ? 1 - e.value * e.value * e.value / top / top / top : 1.0;
        e.grayLevel = g < 0 ? 0.0 : g;
    }

    const std::vector<SegmentEnds> segments = segmentsInRegions(run.marks, store.regions, store.workers);
    writeGenomeFigure(store.output, store.workers, store.snps, store.regions, run.shading.grayLevel, legend, figurePath,
                      kComparisonSlot, segments);
    writeComparisonText(store.output, store.workers, store.snps, overlaps, run.shading.minusLog10P, textPath, "",
                        segments);
}

}  // namespace trevasc
