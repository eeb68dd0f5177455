// A buffered output file for the figure and text writers: created (or opened
// for appending) on construction, closed on destruction.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

namespace trevasc {

// Closes a written stream: true when every write and the closing flush
// succeeded.
inline bool closeStream(FILE* f) {
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

class OutFile {
public:
    // mode is "w" (create, replacing an earlier file) or "a" (append, creating).
    OutFile(const std::string& path, const char* mode) {
        file_ = std::fopen(path.c_str(), mode);
        if (file_ != nullptr) {
            buffer_.reset(new char[kBufferSize]);
            std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
        }
    }
    ~OutFile() { close(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    FILE* get() const { return file_; }
    // Closes the file; false when a write failed (a full disk, a file size
    // limit) or the last flush did, so that the caller can end the run
    // instead of reporting success with a truncated file.
    bool close() {
        const bool ok = file_ == nullptr || closeStream(file_);
        file_ = nullptr;
        buffer_.reset();
        return ok;
    }

private:
    static constexpr size_t kBufferSize = 1 << 16;
    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
};

// Appends the lines of the file `part` to `out`, each ended by "\n" ("\r\n"
// and "\r" read as line ends; a last line without one gets one).  Lines of
// any length are copied whole.  Returns false when the part cannot be opened.
bool appendPartLines(FILE* out, const std::string& part);
// The same from an open stream, read to its end.
void appendLines(FILE* out, FILE* in);

// snprintf into a std::string.
[[gnu::format(printf, 1, 2)]] inline std::string formatName(const char* format, ...) {
    std::string s(256, '\0');
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(s.data(), s.size(), format, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) >= s.size()) {
        s.assign(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(s.data(), s.size(), format, again);
    }
    va_end(again);
    if (n < 0) return std::string();
    s.resize(static_cast<size_t>(n));
    return s;
}

}  // namespace trevasc
