// Loads an analysis's input the way trevasc does at start-up (analysis file,
// annotation, background stretches, regions, genotypes of both pools) and
// stops: the part of a run that the loading benchmark measures.
//
//   load_input ANALYSIS_FILE
#include <cstdio>

#include "input/store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_input analysisfile\n");
        return 1;
    }
    static char errBuffer[1 << 16];
    std::setvbuf(stderr, errBuffer, _IOFBF, sizeof errBuffer);
    trevasc::Store store;
    try {
        trevasc::readAnalysisFile(store, argv[1]);
        trevasc::readAnnotation(store, store.settings.annotationPath);
        trevasc::buildBackgroundStretches(store);
        store.regions.count = trevasc::buildRegions(store, store.settings.excludedAreaPath, store.settings.targetAreaPath,
                                             store.snps.chrStart[store.snps.lastChromosome - 1]);
        for (int pool = 0; pool < 2; ++pool)
            if (store.settings.poolSize[pool] > 0) trevasc::readGenotypes(store, pool, store.settings.poolSize[pool]);
    } catch (const trevasc::FatalError& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
