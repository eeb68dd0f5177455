// Fuzzes the annotation reader.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("annotation_fuzz.txt", data, size);
    trevasc::Store store;
    store.err = fuzz::silent();
    store.settings.poolSize[trevasc::kPatients] = 3;
    store.settings.poolSize[trevasc::kControls] = 2;
    // The three steps share one store and depend on this order: a FatalError in the read skips the
    // stretches and regions, and the input still counts as handled.
    try {
        trevasc::readAnnotation(store, path);
        trevasc::buildBackgroundStretches(store);
        trevasc::buildRegions(store, "", "", store.snps.chrStart[store.snps.lastChromosome - 1]);
    } catch (const trevasc::FatalError&) {
    }
    return 0;
}
