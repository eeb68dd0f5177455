/*
 * Holds one output file per chromosome in a vector indexed by chromosome, where an empty
 * chromosome has a null slot or none. Opening, removing and the summary's read-back all take the
 * name from tempFileName and skip empty chromosomes by the same test, so a change to either has to
 * reach all three.
 */
#include "rhs/tempFiles.h"

#include <cstdio>
#include <exception>

#include "common/numberFormat.h"
#include "common/outputNames.h"

namespace trevasc {

namespace {

constexpr const char* kCannotOpen = "ERROR: Cannot open temporary file.\n";

}  // namespace

void TempFiles::open(OutputFolder& folder, size_t c, const std::string& path) {
    // Growing the vector moves its slots, so no other call on this object may run at the same
    // time.
    if (files_.size() <= c) files_.resize(c + 1);
    files_[c] = std::make_unique<OutputFile>(folder, path, kCannotOpen);
}

void TempFiles::close(size_t c) {
    if (c >= files_.size() || !files_[c]) return;
    // The slot is emptied first, so if close() throws, closeAll finds nothing here to close again.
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
        // Reached after a caught failure too, which leaves every slot null.
        f.reset();
    }
    if (failure) std::rethrow_exception(failure);
}

std::string tempFileName(const AnalysisSettings& settings, const char* stem, int c) {
    return settings.outPath(outputNames::tempRhsFile(stem, static_cast<long>(c)));
}

void openTempFiles(const RunInput& input, OutputFolder& folder, const char* stem, TempFiles& files) {
    const int analysed = input.snps.analysedChromosomes();
    for (int c = 0; c < analysed; ++c)
        if (!input.snps.chrEmpty(c)) files.open(folder, static_cast<size_t>(c), tempFileName(input.settings, stem, c));
}

void closeTempFiles(TempFiles& files) { files.closeAll(); }

void removeTempFiles(const RunInput& input, OutputFolder& folder, const char* stem) {
    const int analysed = input.snps.analysedChromosomes();
    for (int c = 0; c < analysed; ++c)
        if (!input.snps.chrEmpty(c)) folder.remove(tempFileName(input.settings, stem, c));
}

}  // namespace trevasc
