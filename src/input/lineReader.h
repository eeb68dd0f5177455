// The line reader and the field utilities of every reader of the input text files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/parallel.h"
#include "input/byteSource.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevasc {

// Size of the line buffers of the readers: a line holds at most 9,999 characters.
constexpr int kLineBufferSize = 10000;

// Ends the run for a line of kLineBufferSize or more characters: line
// `lineNumber` (counted from 1) of the file `path`.
[[noreturn]] void failOverlongLine(const std::string& path, size_t lineNumber);
// Size of the field pointer arrays handed to split().
constexpr int kMaxFields = 100;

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

// The first tab or NUL byte in [p, end), or end (eight bytes at a time).
inline const char* findTabOrNul(const char* p, const char* end) {
    constexpr unsigned long long ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        unsigned long long w;
        std::memcpy(&w, p, 8);
        const unsigned long long t = w ^ (ones * '\t');
        const unsigned long long hit = ((t - ones) & ~t & highs) | ((w - ones) & ~w & highs);
        if (hit != 0) return p + (std::countr_zero(static_cast<unsigned long long>(hit)) >> 3);
        p += 8;
    }
    while (p < end && *p != '\t' && *p != '\0') ++p;
    return p;
}

// True when `path` names something that can be opened for reading as a file
// (a directory cannot, although fopen accepts one on some systems).
bool canOpenForReading(const std::string& path);
// Why `path` cannot be read as a file: "PATH: reason\n".
std::string unreadableReason(const std::string& path);

// The bytes of a file read whole, followed by LineReader::kPad zero bytes.
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    void release() {
        data.reset();
        size = 0;
    }
};

// Reads the whole of `path` (not a directory) into `bytes`.  A regular file
// is read in slices on the pool's threads, each slice's pages first touched
// by the thread that reads it; anything else is read in order.  False when
// it cannot be opened.
bool readWholeFile(const std::string& path, FileBytes& bytes, WorkerPool& pool);

// The lines of a file held whole in memory, cut as LineReader cuts them, in
// chunks that can be read on separate threads.  chunkStarts() gives where
// each chunk begins: every chunk begins at the start of a line.  A
// LineCutter then gives the lines of one chunk: next() terminates each in
// place (its line end becomes a NUL byte), so that no two chunks write the
// same byte; step() only finds it and writes nothing.  Joined in chunk
// order, the chunks' lines are those of LineReader up to its first no-line.
class LineCutter {
public:
    // `data` holds `size` bytes and at least one writable byte after them.
    // `parts` chunks at most, of about `size / parts` bytes each; the
    // returned starts go up and end with `size`.
    static std::vector<size_t> chunkStarts(const char* data, size_t size, int parts);

    LineCutter(char* data, size_t size, size_t begin, size_t end)
        : data_(data), size_(size), at_(begin), end_(end) {}
    // The next line of the chunk, or nullptr at its end.  stopped() then says
    // whether the input ends here: a line of kLineBufferSize or more
    // characters (or, in the last chunk, the end of the input) ends it;
    // overlong() says that it was such a line.
    char* next() {
        if (!step()) return nullptr;
        data_[offset_ + length_] = '\0';
        return data_ + offset_;
    }
    // Finds the next line as next() does, without terminating it: false at
    // the end of the chunk.
    bool step();
    size_t length() const { return length_; }
    // Offset of the line last found in the data.
    size_t offset() const { return offset_; }
    // Offset of the next line to be found.
    size_t position() const { return at_; }
    bool stopped() const { return stopped_; }
    // The chunk stopped at a line of kLineBufferSize or more characters.
    bool overlong() const { return overlong_; }

private:
    char* data_;
    size_t size_;
    size_t at_;
    size_t end_;
    size_t length_ = 0;
    size_t offset_ = 0;
    bool stopped_ = false;
    bool overlong_ = false;
};

// How LineReader cuts the lines of a text table (the gene table, genetic
// maps, PLINK files, sample lists), which it reads plain or gzip-compressed
// alike.  A line ends at LF or at the end of the file (the last line needs no
// end; an empty end of the file gives no line).  CRs just before the end
// belong to the line end, as many as the rules say; any other CR is text, as
// are NUL bytes.  The defaults are the rules of the importer's files (the
// genetic maps, the PLINK files, the sample lists); the gene table and the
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

// The one line reader of every text input, over one ByteSource.  It cuts
// lines by one of two rules, chosen when the file is opened:
// - open(path): the rule of the analysis inputs (analysis, annotation,
//   genotype and area files, the temporary RHS files), the line semantics of
//   MyFgets: "\n", "\r\n" and "\r" each end a line, a line of
//   kLineBufferSize or more characters stops the reading, plain files only.
//   next() gives the line inside the reader's own buffer, mutable and
//   terminated, valid until the next call; unread() and consume() let a
//   reader cut lines itself.
// - openTable(path, rules): the text tables, plain or gzip-compressed, by the
//   TextRules; next(line) gives each line as a view.
class LineReader {
public:
    // Readable bytes after the end of the buffered data (their values are
    // undefined): a reader of unread() may load 16 bytes at any unread byte.
    static constexpr size_t kPad = 64;

    LineReader() = default;
    explicit LineReader(const std::string& path) { open(path); }
    ~LineReader() {
        close();
        std::free(data_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a file of the analysis inputs for reading; fails for a
    // directory.  The read buffer of an earlier file is reused.
    bool open(const std::string& path);
    // Opens a text table, plain or gzip-compressed, read by `rules`; false
    // when it cannot be opened, is a folder, or is refused as binary.
    bool openTable(const std::string& path, const TextRules& rules = TextRules());
    // Like open(path) for a plain stream opened elsewhere (null: false),
    // which the reader then owns; `path` names it in messages.
    bool open(std::FILE* stream, const std::string& path);
    bool isOpen() const { return open_; }
    // Closes the file; the buffer stays for the next one.
    void close();
    // Restarts from the top of the file.
    void rewind();

    // The next line (mutable, terminated), or nullptr like MyFgets: at the
    // end of the input, and for a line of kLineBufferSize or more characters
    // (overlong() then tells which).  Files opened by open(path).
    char* next();
    // The next line as next() gives it, or nullptr at the end of the input;
    // a line of kLineBufferSize or more characters ends the run with an
    // error naming the file and the line's number.
    char* nextChecked() {
        char* line = next();
        if (line == nullptr && overlong_) [[unlikely]]
            failOverlongLine(path_, static_cast<size_t>(lines_) + 1);
        return line;
    }
    // The last next() stopped at a line of kLineBufferSize or more characters.
    bool overlong() const { return overlong_; }

    // The next line of a text table, without its line end, valid until the
    // next call; false at the end of the file, when it cannot be read on
    // (failed()) and at a line longer than the rules allow (tooLong()).
    // Files opened by openTable().
    bool next(std::string_view& line);
    // The file could not be read on: a damaged or cut-short gzip stream, or a read error.
    bool failed() const { return source_.failed(); }
    bool tooLong() const { return tooLong_; }

    // Lines given so far (by next() or consumed): the number of the last line given.
    long lineNumber() const { return lines_; }
    // Length of the line last returned by next() (it may hold NUL bytes).
    size_t length() const { return lineLength_; }

    // Direct access for readers that cut lines themselves: the buffered,
    // not yet read bytes (starting at the start of a line), followed by kPad
    // readable bytes.  Reads nothing from the file.
    const char* unread(size_t& available) const {
        available = open_ ? size_ - at_ : 0;
        return data_ + at_;
    }
    // Marks the first `n` unread bytes, `lines` whole lines, as read; they
    // must end with "\n".
    void consume(size_t n, size_t lines) {
        at_ += n;
        lines_ += static_cast<long>(lines);
        forget();
    }

private:
    // Readies the buffer for the source just opened.
    bool start(const std::string& path);
    // Moves the unread bytes to the front and reads more (the buffer grows
    // when they fill most of it); false at the end.
    bool refill();
    // A text table's next line up to its LF, without the LF; `ended` tells
    // whether an LF ended it.
    bool nextRaw(std::string_view& raw, bool& ended);
    // Drops the line ends found ahead (the buffer moved or was read past them).
    void forget() {
        ends_ = 0;
        scanned_ = at_;
    }
    // The first line end ('\n' or '\r') at or after at_, or size_.
    size_t nextEnd();
    // Zeroes the kPad bytes after the data: what the scans load there is defined.
    void clearPad() { std::memset(data_ + size_, 0, kPad); }

    ByteSource source_;
    bool open_ = false;
    TextRules rules_;        // of a text table
    std::string path_;       // of the open file, for the error of an over-long line
    char* data_ = nullptr;   // read buffer, then kPad readable bytes
    size_t capacity_ = 0;    // bytes the read buffer holds
    size_t size_ = 0;        // bytes in the read buffer
    size_t at_ = 0;          // next byte to read
    bool eof_ = false;       // the file has no more bytes
    size_t lineLength_ = 0;
    long lines_ = 0;         // lines read
    bool overlong_ = false;  // next() stopped at an over-long line
    bool tooLong_ = false;   // next(line) stopped at a line longer than the rules allow
    std::string joined_;     // a text table's line put together across NUL bytes
    // Line ends ahead, found 64 bytes at a time: bit k of ends_ for the byte
    // at scanned_ - 64 + k (only bytes from at_ to size_); the bytes from
    // scanned_ on are not looked at yet.
    uint64_t ends_ = 0;
    size_t scanned_ = 0;
};

inline size_t LineReader::nextEnd() {
    while (ends_ == 0) {
        if (scanned_ >= size_) return size_;
        const char* p = data_ + scanned_;
        uint64_t m = 0;
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            m |= static_cast<uint64_t>(static_cast<unsigned>(
                     _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))))
                 << (16 * k);
        }
#else
        for (int k = 0; k < 64; ++k) m |= static_cast<uint64_t>(p[k] == '\n' || p[k] == '\r') << k;
#endif
        if (size_ - scanned_ < 64) m &= (uint64_t{1} << (size_ - scanned_)) - 1;  // past the data
        if (at_ > scanned_) m &= ~uint64_t{0} << (at_ - scanned_);                // read already
        ends_ = m;
        scanned_ += 64;
    }
    return scanned_ - 64 + static_cast<size_t>(std::countr_zero(static_cast<unsigned long long>(ends_)));
}

inline char* LineReader::next() {
    lineLength_ = 0;
    if (!open_) return nullptr;
    for (;;) {
        char* begin = data_ + at_;
        char* end = data_ + size_;
        const char* p = data_ + nextEnd();
        const size_t n = static_cast<size_t>(p - begin);
        // A line of kLineBufferSize or more characters yields no line.
        if (n >= static_cast<size_t>(kLineBufferSize)) [[unlikely]] {
            overlong_ = true;
            return nullptr;
        }
        if (p == end) {
            // No line end in the buffer: read more, or end the last line.
            if (!eof_) {
                refill();
                continue;
            }
            if (n == 0) return nullptr;
            begin[n] = '\0';
            at_ = size_;
            lineLength_ = n;
            ++lines_;
            return begin;
        }
        if (*p == '\r') {
            if (p + 1 == end) {
                // What follows the CR is not read yet.
                if (!eof_) {
                    refill();
                    continue;
                }
                // CR at the end of the input: the line ends; nothing stored is no line.
                if (n == 0) return nullptr;
                at_ = size_;
            } else {
                at_ = static_cast<size_t>(p - data_) + (p[1] == '\n' ? 2 : 1);
            }
        } else {
            at_ = static_cast<size_t>(p - data_) + 1;
        }
        // The line end is read, and the LF of a CR LF.
        ends_ &= ends_ - 1;
        if (at_ - (scanned_ - 64) < 64) ends_ &= ~uint64_t{0} << (at_ - (scanned_ - 64));
        else ends_ = 0;
        begin[n] = '\0';
        lineLength_ = n;
        ++lines_;
        return begin;
    }
}

}  // namespace trevasc
