#include "rhs/tempFiles.h"

#include <cstdio>
#include <exception>

#include "common/numberFormat.h"
#include "common/outputNames.h"
#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

namespace {

constexpr const char* kCannotOpen = "ERROR: Cannot open temporary file.\n";

}  // namespace

void TempFiles::open(OutputFolder& folder, size_t c, const std::string& path) {
    if (files_.size() <= c) files_.resize(c + 1);
    files_[c] = std::make_unique<OutputFile>(folder, path, kCannotOpen);
}

void TempFiles::close(size_t c) {
    if (c >= files_.size() || !files_[c]) return;
    std::unique_ptr<OutputFile> file = std::move(files_[c]);
    file->close();
}

void TempFiles::closeAll() {
    // Every file is closed before a failure ends the run.
    std::exception_ptr failure;
    for (auto& f : files_) {
        if (!f) continue;
        try {
            f->close();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        f.reset();
    }
    if (failure) std::rethrow_exception(failure);
}

std::string tempFileName(const Store& store, const Run& run, int c) {
    return store.settings.outPath(outputNames::tempRhsFile(run.tempFileStem, static_cast<long>(c)));
}

void openTempFiles(const Store& store, Run& run) {
    const int analysed = store.snps.analysedChromosomes();
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) run.tempFiles.open(store.output, static_cast<size_t>(c), tempFileName(store, run, c));
}

void closeTempFiles(Run& run) { run.tempFiles.closeAll(); }

void removeTempFiles(const Store& store, const Run& run) {
    const int analysed = store.snps.analysedChromosomes();
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) store.output.remove(tempFileName(store, run, c));
}

}  // namespace trevasc
