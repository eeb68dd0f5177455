#include "rhs/tempFiles.h"

#include <cstdio>

#include "common/numberFormat.h"
#include "common/outputFile.h"

namespace trevasc {

std::string tempFileName(const Store& store, const Run& run, int c) {
    return formatText("%s/%s%03ld.txt", store.outputFilePath.c_str(), run.tempFileStem, static_cast<long>(c));
}

void openTempFiles(Store& store, Run& run) {
    const int analysed = store.analysedChromosomes();
    if (static_cast<int>(run.tempFile.size()) < analysed) run.tempFile.resize(static_cast<size_t>(analysed), nullptr);
    for (int c = 0; c < analysed; ++c) {
        if (store.chrEmpty(c)) continue;
        FILE* f = std::fopen(tempFileName(store, run, c).c_str(), "w");
        if (f == nullptr) fatal("ERROR: Cannot open temporary file.\n");
        run.tempFile[c] = f;
    }
}

void closeTempFiles(const Store&, Run& run) {
    bool ok = true;
    for (FILE*& f : run.tempFile) {
        if (f != nullptr && !closeStream(f)) ok = false;
        f = nullptr;
    }
    // A temporary file that did not get all its lines would be read back short.
    if (!ok) fatal("ERROR: Cannot open temporary file.\n");
}

}  // namespace trevasc
