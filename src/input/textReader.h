// Reads text tables line by line, plain or gzip-compressed alike (zlib), for
// the gene table, the genetic maps, the PLINK files and the sample lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trevasc {

// A line ends at LF or at the end of the file (the last line needs no end; an
// empty end of the file gives no line).  CRs just before the end belong to the
// line end, as many as the rules say; any other CR is text, as are NUL bytes.
// The defaults are the rules of the importer's files (the genetic maps, the
// PLINK files, the sample lists), which htslib's line reading and the
// importer's own removal of a CR made together; the gene table and the
// simulator's maps change them.
struct TextRules {
    static constexpr size_t kAll = static_cast<size_t>(-1);
    // The CRs taken off the end of a line ended by LF, and of a last line
    // without LF in a plain and in a gzip-compressed file.
    size_t crsBeforeLf = 2;
    size_t crsAtEndPlain = 1;
    size_t crsAtEndGzip = 2;
    // Refuses the file at open() when any of its first 1,024 bytes (after
    // decompression) is a control character other than tab, LF and CR: a
    // binary file (BCF, BAM, an index) is no text table.
    bool refuseBinary = true;
    // A NUL byte ends the text of its line: the rest of the line and its LF
    // are dropped, so that the next line goes on where the NUL stood (the
    // rule of readers of C strings, which the gene table and the simulator's
    // maps had).
    bool nulEndsLineText = false;
    // 0, or the most bytes a line may hold before its LF: a longer line stops
    // the reading (tooLong()).
    size_t maxLineBytes = 0;
};

class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader();

    // False when the file cannot be opened, is a folder, or is refused as binary.
    bool open(const std::string& path, const TextRules& rules = TextRules());
    // The next line without its line end, valid until the next call; false at
    // the end of the file, when it cannot be read on (failed()) and at a line
    // longer than the rules allow (tooLong()).
    bool next(std::string_view& line);
    // Lines given so far: the number of the last line given.
    long lineNumber() const { return lineNumber_; }
    // The file could not be read on: a damaged or cut-short gzip stream, or a read error.
    bool failed() const { return failed_; }
    bool tooLong() const { return tooLong_; }

private:
    // The next line up to its LF, without the LF; ended tells whether an LF ended it.
    bool nextRaw(std::string_view& raw, bool& ended);
    // Reads more bytes behind the unread ones; false at the end or on an error.
    bool fill();

    void* file_ = nullptr;  // gzFile
    TextRules rules_;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;  // the unread bytes
    bool atEnd_ = false;
    bool compressed_ = false;
    bool failed_ = false;
    bool tooLong_ = false;
    long lineNumber_ = 0;
    std::string joined_;  // a line put together across NUL bytes
};

}  // namespace trevasc
