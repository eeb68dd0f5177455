/*
 * Wraps one output stream so that a failure to create, write or flush it surfaces as a FatalError.
 * The destructor closes silently, so a writer has to call close() to learn whether its data went
 * out.
 */
#include "common/outputFile.h"

#include <cerrno>

#include "common/error.h"

namespace trevasc {

void fileFailure(const std::string& message, const std::string& path, int error) {
    // A message without the "ERROR:" mark gets a line with it and the reason.
    if (message.find("ERROR:") == std::string::npos) throw FatalError(message + "ERROR: " + failureReason(path, error));
    if (message.find(path) != std::string::npos) throw FatalError(message);
    throw FatalError(message + failureReason(path, error));
}

bool closeStream(FILE* f) {
    // The error flag is read first because the stream is gone after fclose, which runs whatever
    // the flag says.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

OutputFile::OutputFile(OutputFolder& folder, const std::string& path, std::string failure, Mode mode,
                       size_t bufferSize)
    : path_(path), failure_(std::move(failure)) {
    // The buffer comes first: nothing that can fail follows the opening.
    if (bufferSize > 0) buffer_.reset(new char[bufferSize]);
    file_ = folder.create(path, mode);
    if (file_ == nullptr) failWith(errno);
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
    // Cleared before anything can throw, so that the destructor does not close the stream a second
    // time.
    file_ = nullptr;
    const bool ok = closeStream(f);
    const int error = errno;
    // The buffer is freed only now because the closing flush still reads from it; errno was saved
    // beforehand.
    buffer_.reset();
    if (!ok) failWith(error);
}

void OutputFile::fail() {
    // Taken before fclose, which may overwrite the reason of the failed write.
    const int error = errno;
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    failWith(error);
}

void OutputFile::failWith(int error) { fileFailure(failure_, path_, error); }

}  // namespace trevasc
