// Where the messages of a program go.
//
// Normally every message goes to one stream: progress, tables, prompts,
// warnings and errors alike, in the order they are written.  Quiet, the
// progress, the tables and the prompts are dropped; warnings and errors still
// reach the stream, and so does the final line that the program writes with
// quietFinalLine.
//
// With a log, every message also goes to the log, whole and in the order
// written, quiet or not (the final line of a quiet run excepted: the log has
// the program's own closing message).
#pragma once

#include <cstdio>
#include <string>

namespace trevasc {

class ConsoleLog;

class Console {
public:
    Console(FILE* stream, bool quiet, ConsoleLog* log = nullptr);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool quiet() const { return quiet_; }
    // Progress, tables and prompts.
    FILE* messages() const { return messages_; }
    // Warnings and errors, fatal or not.
    FILE* warnings() const { return warnings_; }
    // Quiet: ends a warning line left open, then writes `line`.  Otherwise
    // nothing (the program's own closing message has reached the stream).
    void quietFinalLine(const char* line);
    // The closing summary of a run: on `out` (standard output), quiet or
    // not, and at the end of the log.  A failed write to `out` (a closed
    // stream, a reader gone from a pipe) is not an error of the run: its
    // files are written and the log has the same text.
    void writeSummary(FILE* out, const std::string& text);
    // The log every message also goes to (null: none).
    ConsoleLog* log() const { return log_; }
    // Writes out what the streams hold.
    void flush();

private:
    // What a stream of the console does with its bytes.
    enum class Route { stream, streamAndLog, log, nowhere };
    FILE* openRoute(Route route);
    struct RouteCookie {
        Console* console;
        Route route;
    };

    FILE* stream_;
    bool quiet_;
    ConsoleLog* log_;
    FILE* messages_;
    FILE* warnings_;
    RouteCookie messagesCookie_{};
    RouteCookie warningsCookie_{};
    bool lineOpen_ = false;  // quiet: the last byte written to the stream was not a line end
};

}  // namespace trevasc
