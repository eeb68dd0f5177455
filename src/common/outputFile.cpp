/*
 * Announces and opens output files; a failed open, or a write or flush found failed in close(),
 * goes to fatal with the caller's message.
 */
#include "common/outputFile.h"

#include "common/error.h"

namespace trevasc {

namespace {
OutputObserver outputObserver = nullptr;
}  // namespace

void setOutputObserver(OutputObserver observer) { outputObserver = observer; }

void noteOutputFile(const std::string& path) {
    if (outputObserver != nullptr) outputObserver(path);
}

bool closeStream(FILE* f) {
    // Read before fclose, which ends the stream; testing fclose first below closes it even after a
    // failed write.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

OutputFile::OutputFile(const std::string& path, std::string failure, Mode mode, size_t bufferSize)
    : failure_(std::move(failure)) {
    // The buffer comes first: nothing that can fail follows the opening.
    if (bufferSize > 0) buffer_.reset(new char[bufferSize]);
    noteOutputFile(path);
    file_ = std::fopen(path.c_str(), mode == Mode::create ? "w" : "a");
    if (file_ == nullptr) fatal("%s", failure_.c_str());
    if (bufferSize > 0)
        std::setvbuf(file_, buffer_.get(), _IOFBF, bufferSize);
    else
        std::setvbuf(file_, nullptr, _IONBF, 0);
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::close() {
    if (file_ == nullptr) return;
    FILE* f = file_;
    // Cleared before fatal can throw, so the destructor does not close the stream again.
    file_ = nullptr;
    const bool ok = closeStream(f);
    // Freed only now, as fclose flushes out of this buffer.
    buffer_.reset();
    if (!ok) fatal("%s", failure_.c_str());
}

void OutputFile::fail() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    fatal("%s", failure_.c_str());
}

}  // namespace trevasc
