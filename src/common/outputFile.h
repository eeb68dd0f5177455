// The owner of every output file: it creates the file in the run's output
// folder (never through a link, see OutputFolder) or ends the run with the
// caller's message, buffers the writes, and at close checks that every write
// and the last flush succeeded (a full disk, a file size limit), ending the
// run with the same message instead of reporting success with a short file.
// A message that does not name the file is followed by a line that does,
// with the reason ("PATH: reason"; see fileFailure).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "common/outputFolder.h"

namespace trevasc {

class OutputFile {
public:
    using Mode = OutputFolder::Mode;
    static constexpr size_t kDefaultBuffer = size_t{1} << 16;

    // Creates `path` in `folder` (create replaces an earlier file; append
    // adds to the run's own file, creating it when absent).  When it cannot
    // be created the run ends with `failure`, printed exactly.  A buffer size
    // of 0 leaves the stream unbuffered (for writers with a buffer of their
    // own).
    OutputFile(OutputFolder& folder, const std::string& path, std::string failure, Mode mode = Mode::create,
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
    [[noreturn]] void failWith(int error);
    FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::string path_;
    std::string failure_;
};

// Ends the run with `message` about `path`: the message as it is, followed
// by "PATH: reason\n" when it does not name the path itself, or by
// "ERROR: PATH: reason\n" when it is one of the few without the mark.
[[noreturn]] void fileFailure(const std::string& message, const std::string& path, int error);

// Closes a written stream: true when every write and the closing flush
// succeeded.
bool closeStream(FILE* f);

}  // namespace trevasc
