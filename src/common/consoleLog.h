// The log of a run: the whole console text of the run (every message, table,
// prompt, warning and error, also those a quiet run does not show) and the
// closing summary, as one file in the output folder.
//
// The log is opened only once the run writes its first output file, so that a
// run that stops while reading its inputs leaves the folder as it was; the
// text written before that is held and written first.  Writes may come from
// several threads and streams: each is appended whole, in the order they come.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace trevasc {

class OutputFolder;

class ConsoleLog {
public:
    ConsoleLog() = default;
    ~ConsoleLog();
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    // Appends text: to the file once it is open, else to the held text.
    void write(const char* data, size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }

    // Creates `path` through `folder` (never through a link; the folder's
    // observer hears of it first) and writes the held text into it.  Returns
    // 0, or the errno value when it cannot be created (the text stays held).
    int open(OutputFolder& folder, const std::string& path);
    bool isOpen() const;
    const std::string& path() const { return path_; }

    // Appends `text` and writes everything out at once (an interrupted run,
    // which ends right after).
    void writeNow(const char* text, size_t size);

    // Closes the file: 0 when every write succeeded, else the errno value of
    // the first failure.  A log that was never opened gives 0.
    int close();

private:
    mutable std::mutex mutex_;
    std::string held_;       // text written before the file was open
    FILE* file_ = nullptr;
    std::string path_;
    int error_ = 0;          // the first failed write's errno
};

// Opens the log of a run, or ends the run with
// "ERROR: Cannot write PATH: reason\n".
void openRunLog(ConsoleLog& log, OutputFolder& folder, const std::string& path);
// Closes the log of a run: false after a failed write, which `errors` (when
// not null) is told of with the same line.
bool closeRunLog(ConsoleLog& log, FILE* errors);

}  // namespace trevasc
