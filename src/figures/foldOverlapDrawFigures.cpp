// The genome figure of a pool and its segment text: runs of equal fold
// overlap, darker for more subjects, scaled by the run's highest overlap.
#include "figures/figures.h"
#include "common/numberFormat.h"

namespace trevasc {

void foldOverlapDrawFigures(Store& store, Run& run, int pool) {
    for (int c = 0; c <= store.lastChromosome - 2; ++c) Set_up_start_end(store, 0, 0, pool, c);

    // With no RHS anywhere so far (maximum 0) nothing has a count: every
    // SNP and every swatch is white and the legend reads 0.
    const double M = static_cast<double>(run.maxOverlap);
    SnpRecord* snp = store.sumSNP.data();
    for (long k = 0; k < store.noRegions; ++k) {
        const Region& r = store.includeRegion[static_cast<size_t>(k)];
        for (int32_t j = r.first; j <= r.last; ++j) {
            const double v = static_cast<double>(snp[j].foldOverlap[pool]);
            snp[j].grayLevel = M > 0 ? static_cast<float>(1 - v * v * v / M / M / M) : 1.0f;
        }
    }
    for (int i = 0; i < 5; ++i) {
        const double value = M * (5 - i) / 5;
        run.cb[i].cbValue = value;
        run.cb[i].cbGrayLevel = M > 0 ? 1 - value * value * value / M / M / M : 1.0;
    }

    const char* name = store.stringTgPool[pool].c_str();
    Output_birds_eye_viewPS(store, run, formatText("%s/QZ_NoStSharingRHSs_%s.ps", store.outputFilePath.c_str(), name),
                            pool);
    Output_start_end_text(store, formatText("%s/QZ_NoStSharingRHSs_%s.txt", store.outputFilePath.c_str(), name), "",
                          pool);
}

}  // namespace trevasc
