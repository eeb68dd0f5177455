// Fuzzes the analysis file reader of both programs.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeFile("analysis.txt", data, size);
    fuzz::writeText("p1.txt", "rs1\tAA\n");
    for (const trevasc::InputOptions& options :
         {trevasc::InputOptions::analysis(), trevasc::InputOptions::cutoffSweep()}) {
        // A fresh store for each option set keeps what the first read stored out of the second.
        // FatalError is an accepted outcome; any other exception reaches the fuzzer.
        trevasc::Store store;
        store.err = fuzz::silent();
        try {
            trevasc::readAnalysisFile(store, path, options);
        } catch (const trevasc::FatalError&) {
        }
    }
    return 0;
}
