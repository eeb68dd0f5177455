// Fuzzes the annotation reader.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("annotation_fuzz.txt", data, size);
    trevasc::Store store;
    store.err = fuzz::silent();
    store.noTgPool[trevasc::enum_patients] = 3;
    store.noTgPool[trevasc::enum_controls] = 2;
    try {
        trevasc::readAnnotation(store, path);
        trevasc::setBackgroundRegion(store);
        trevasc::setRegion(store, "", "", store.chrPosition[store.lastChromosome - 1]);
    } catch (const trevasc::FatalError&) {
    }
    return 0;
}
