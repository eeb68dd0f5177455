// The owner of every output file: it opens the file or ends the run with the
// caller's message, buffers the writes, and at close checks that every write
// and the last flush succeeded (a full disk, a file size limit), ending the
// run with the same message instead of reporting success with a short file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace trevasc {

class OutputFile {
public:
    enum class Mode { create, append };
    static constexpr size_t kDefaultBuffer = size_t{1} << 16;

    // Opens `path` (create replaces an earlier file; append adds to it,
    // creating it when absent).  When it cannot be opened the run ends with
    // `failure`, printed exactly.  A buffer size of 0 leaves the stream
    // unbuffered (for writers with a buffer of their own).
    OutputFile(const std::string& path, std::string failure, Mode mode = Mode::create,
               size_t bufferSize = kDefaultBuffer);
    // Closes without checking: only reached without close() when the run is
    // already ending.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    FILE* get() const { return file_; }
    // Closes the file; a failed write or flush ends the run with the failure
    // message.  Closing twice does nothing.
    void close();
    // Ends the run with the failure message (for writers that see a failed
    // write of their own); the file is closed first.
    [[noreturn]] void fail();

private:
    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::string failure_;
};

// Every output file is announced before it is created, so that a program may
// keep a list of what it is writing (trevasc journals its output directory).
// The owner above announces its files itself; a writer that opens a file in
// another way calls noteOutputFile first.
using OutputObserver = void (*)(const std::string& path);
void setOutputObserver(OutputObserver observer);
void noteOutputFile(const std::string& path);

// Closes a written stream: true when every write and the closing flush
// succeeded.
bool closeStream(FILE* f);

}  // namespace trevasc
