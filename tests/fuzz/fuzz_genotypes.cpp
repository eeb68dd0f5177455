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
    store.stFile[trevasc::enum_patients] = {path, path};
    try {
        trevasc::readGenotypingData(store, trevasc::enum_patients, 2);
    } catch (const trevasc::FatalError&) {
    }
    return 0;
}
