// Fuzzes the genotyping file reader against a fixed annotation.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trevasc::Store store;
    try {
        fuzz::loadSmallAnnotation(store);
    } catch (const trevasc::FatalError&) {
        std::abort();  // the fixed annotation must load
    }
    const std::string path = fuzz::writeFile("genotypes_fuzz.txt", data, size);
    store.settings.genotypeFiles[trevasc::kPatients] = {path, path};
    try {
        trevasc::readGenotypes(store, trevasc::kPatients, 2);
    } catch (const trevasc::FatalError&) {
    }
    return 0;
}
