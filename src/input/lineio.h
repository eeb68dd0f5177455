// Line and field utilities used by every reader of the system's text files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace trevasc {

// Size of the line buffers of the readers: a line holds at most 9,999 characters.
constexpr int kLineBufferSize = 10000;
// Size of the field pointer arrays handed to split().
constexpr int kMaxFields = 100;

// Reads the next line of `in` into `buffer` (of `len` bytes), without its line
// end; "\n", "\r\n" and "\r" all end a line.  Returns `buffer`, or nullptr at
// the end of the input and for a line of `len` or more characters.
char* MyFgets(char* buffer, int len, FILE* in);

// Cuts `line` in place into fields.  With a separator other than "," the
// fields are separated by the separator text and trimmed of spaces; with ","
// fields may be enclosed in double quotes and fields[count] is set to null
// (the array then needs maxFields + 1 entries).  Returns the number of fields.
int split(char* line, char** fields, const char* separator, int maxFields);

// Trims spaces and tabs at both ends in place; null gives null.
char* strip(char* text);

// The part of a path after its last '/'.
const char* fileNameBody(const char* path);
std::string fileNameBody(const std::string& path);

// True when `path` names something that can be opened for reading as a file
// (a directory cannot, although fopen accepts one on some systems).
bool canOpenForReading(const std::string& path);

// A buffered reader with the line semantics of MyFgets, for large files.
// It owns a line buffer of kLineBufferSize bytes that holds the current line
// until the next call.
class LineReader {
public:
    LineReader() = default;
    explicit LineReader(const std::string& path) { open(path); }
    ~LineReader() { close(); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a file for reading; fails for a directory.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    void close();
    // Restarts from the top of the file.
    void rewind();
    // The next line (mutable, terminated), or nullptr like MyFgets.
    char* next();
    // Length of the line last returned by next().
    size_t length() const { return lineLength_; }

private:
    int getByte();
    void unget(int byte) { pushedBack_ = byte; }

    FILE* file_ = nullptr;
    char* data_ = nullptr;   // read buffer
    size_t size_ = 0;        // bytes in the read buffer
    size_t at_ = 0;          // next byte to read
    int pushedBack_ = -1;
    size_t lineLength_ = 0;
    char line_[kLineBufferSize];
};

}  // namespace trevasc
