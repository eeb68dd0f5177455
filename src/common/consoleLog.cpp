// The log of a run: held text, then the file in the output folder.
#include "common/consoleLog.h"

#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "common/outputFolder.h"

namespace trevasc {

ConsoleLog::~ConsoleLog() { close(); }

void ConsoleLog::write(const char* data, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) {
        held_.append(data, size);
        return;
    }
    // Only the first failure is kept, for close() to return; EIO stands in when errno is 0,
    // because 0 means success.
    if (std::fwrite(data, 1, size, file_) != size && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

int ConsoleLog::open(OutputFolder& folder, const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (file_ != nullptr) return 0;
    }
    // The folder is not asked while the log is held: its observer may write
    // to the console (the journal's removal line), which comes here.
    FILE* file = folder.create(path);
    if (file == nullptr) return errno != 0 ? errno : EIO;
    // The buffer has to be set before the first write to the stream.
    std::setvbuf(file, nullptr, _IOFBF, size_t{1} << 16);
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = file;
    path_ = path;
    // The held text goes out under the same lock that sets file_, so no concurrent write() can get
    // ahead of it. A failure here is left for close(), and open() still returns 0.
    if (std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size() && error_ == 0)
        error_ = errno != 0 ? errno : EIO;
    // Swapping with an empty string gives up the memory, which clear() need not do.
    std::string().swap(held_);
    return 0;
}

bool ConsoleLog::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
}

void ConsoleLog::writeNow(const char* text, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without an open file the text is dropped, not held.
    if (file_ == nullptr) return;
    std::fwrite(text, 1, size, file_);
    std::fflush(file_);
}

int ConsoleLog::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ == nullptr) return 0;
    // Buffered text may fail only now, when it is flushed or the file is closed, so both results
    // count.
    if (std::fflush(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    // A second close(), such as the destructor's, then returns 0 at once.
    file_ = nullptr;
    return error_;
}

void openRunLog(ConsoleLog& log, OutputFolder& folder, const std::string& path) {
    if (const int error = log.open(folder, path); error != 0)
        fatal("ERROR: Cannot write %s: %s\n", path.c_str(), std::strerror(error));
}

bool closeRunLog(ConsoleLog& log, FILE* errors) {
    const std::string path = log.path();
    const int error = log.close();
    if (error == 0) return true;
    if (errors == nullptr) return false;
    std::fprintf(errors, "ERROR: Cannot write %s: %s\n", path.c_str(), std::strerror(error));
    std::fflush(errors);
    return false;
}

}  // namespace trevasc
