// Fuzzes the excluded and target area readers against a fixed annotation.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("area_fuzz.txt", data, size);
    // Pass 0 gives the file as the excluded area, pass 1 as the target area, each with its own
    // store.
    for (int target = 0; target < 2; ++target) {
        trevasc::Store store;
        try {
            fuzz::loadSmallAnnotation(store);
        } catch (const trevasc::FatalError&) {
            // The annotation does not depend on the fuzzed bytes, so its failure is a broken
            // set-up, not a rejected input.
            std::abort();
        }
        const long analysed = store.snps.chrStart[store.snps.lastChromosome - 1];
        try {
            if (target)
                trevasc::buildRegions(store, "", path, analysed);
            else
                trevasc::buildRegions(store, path, "", analysed);
        } catch (const trevasc::FatalError&) {
        }
    }
    return 0;
}
