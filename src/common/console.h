// Where the messages of a program go.
//
// Normally every message goes to one stream: progress, tables, prompts,
// warnings and errors alike, in the order they are written.  Quiet, the
// progress, the tables and the prompts are dropped; warnings and errors still
// reach the stream, and so does the final line that the program writes with
// quietFinalLine.
#pragma once

#include <cstdio>

namespace trevasc {

class Console {
public:
    Console(FILE* stream, bool quiet);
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

private:
    FILE* stream_;
    bool quiet_;
    FILE* messages_;
    FILE* warnings_;
    bool lineOpen_ = false;  // quiet: the last byte written to warnings_ was not a line end
};

}  // namespace trevasc
