// Line and field utilities used by every reader of the input text files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/parallel.h"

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

// Reads the next line of `in` into `buffer` (of `len` bytes), without its line
// end; "\n", "\r\n" and "\r" all end a line.  Returns `buffer`, or nullptr at
// the end of the input and for a line of `len` or more characters.
char* readLineInto(char* buffer, int len, FILE* in);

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

// A buffered reader with the line semantics of MyFgets, for large files.
// The line returned by next() lies inside the reader's own buffer, mutable and
// terminated, and stays valid until the next call.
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

    // Opens a file for reading; fails for a directory.  The read buffer of
    // an earlier file is reused.
    bool open(const std::string& path);
    // The same for a stream opened elsewhere, which the reader then owns
    // (`path` names it in messages).
    bool open(FILE* stream, const std::string& path = {});
    bool isOpen() const { return file_ != nullptr; }
    // Closes the file; the buffer stays for the next one.
    void close();
    // Restarts from the top of the file.
    void rewind();
    // The next line (mutable, terminated), or nullptr like MyFgets: at the
    // end of the input, and for a line of kLineBufferSize or more characters
    // (overlong() then tells which).
    char* next();
    // The next line as next() gives it, or nullptr at the end of the input;
    // a line of kLineBufferSize or more characters ends the run with an
    // error naming the file and the line's number.
    char* nextChecked() {
        char* line = next();
        if (line == nullptr && overlong_) [[unlikely]]
            failOverlongLine(path_, lines_ + 1);
        return line;
    }
    // The last next() stopped at a line of kLineBufferSize or more characters.
    bool overlong() const { return overlong_; }
    // Lines read so far (given by next() or consumed).
    size_t lineCount() const { return lines_; }
    // Length of the line last returned by next() (it may hold NUL bytes).
    size_t length() const { return lineLength_; }

    // Direct access for readers that cut lines themselves: the buffered,
    // not yet read bytes (starting at the start of a line), followed by kPad
    // readable bytes.  Reads nothing from the file.
    const char* unread(size_t& available) const {
        available = file_ != nullptr ? size_ - at_ : 0;
        return data_ + at_;
    }
    // Marks the first `n` unread bytes, `lines` whole lines, as read; they
    // must end with "\n".
    void consume(size_t n, size_t lines) {
        at_ += n;
        lines_ += lines;
        forget();
    }

private:
    // Moves the unread bytes to the front and reads more; false at the end.
    bool refill();
    // Drops the line ends found ahead (the buffer moved or was read past them).
    void forget() {
        ends_ = 0;
        scanned_ = at_;
    }
    // The first line end ('\n' or '\r') at or after at_, or size_.
    size_t nextEnd();
    // Zeroes the kPad bytes after the data: what the scans load there is defined.
    void clearPad() { std::memset(data_ + size_, 0, kPad); }

    FILE* file_ = nullptr;
    std::string path_;       // of the open file, for the error of an over-long line
    char* data_ = nullptr;   // read buffer, then kPad readable bytes
    size_t size_ = 0;        // bytes in the read buffer
    size_t at_ = 0;          // next byte to read
    bool eof_ = false;       // the file has no more bytes
    size_t lineLength_ = 0;
    size_t lines_ = 0;       // lines read
    bool overlong_ = false;  // next() stopped at an over-long line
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
    if (file_ == nullptr) return nullptr;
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
