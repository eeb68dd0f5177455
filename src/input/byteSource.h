// The bytes of one input file, read in order: plain as they are, or, for the
// readers that take compressed tables, gzip-compressed files decompressed
// (zlib; a plain file then reads as it is).  The one source under LineReader.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace trevasc {

class ByteSource {
public:
    ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    ~ByteSource() { close(); }

    // Opens `path` for reading; false when it cannot be opened or is a
    // folder.  With `decompress`, a gzip-compressed file gives its text.
    bool open(const std::string& path, bool decompress);
    // Takes a plain stream opened elsewhere (null: false), which it then owns.
    bool adopt(std::FILE* stream);
    bool isOpen() const { return plain_ != nullptr || gzip_ != nullptr; }
    // Up to `n` bytes into `to`: how many came, 0 at the end of the file,
    // and 0 with failed() set when it cannot be read on (a read error, a
    // damaged or cut-short compressed stream).
    size_t read(char* to, size_t n);
    // Back to the first byte.
    void rewind();
    void close();
    bool failed() const { return failed_; }
    // The file was gzip-compressed.
    bool compressed() const { return compressed_; }

private:
    void* plain_ = nullptr;  // FILE*
    void* gzip_ = nullptr;   // gzFile
    bool compressed_ = false;
    bool failed_ = false;
};

}  // namespace trevasc
