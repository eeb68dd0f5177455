/*
 * Turns the bytes of input files into lines, and lines into fields. A file comes by one of two
 * routes: readWholeFile() loads it into memory, where LineCutter finds the lines chunk by chunk,
 * or LineReader streams it through a buffer kept from file to file. The opening methods of
 * LineReader close the earlier file, open the source and let start() reset the state. After that
 * refill() moves the unread bytes to the front and appends more, so pointers into the buffer hold
 * only until then. split() and strip() work in place: they write NUL bytes into the text and
 * return pointers into it.
 */
#include "input/lineReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/error.h"
#include "common/parallel.h"

namespace trevasc {

void failOverlongLine(const std::string& path, size_t lineNumber) {
    // The limit is spelled out in the message, so a change of the constant must stop the build
    // until the text is changed too.
    static_assert(kLineBufferSize == 10000, "the message names the longest line");
    fatal("ERROR: Line %zu of %s is longer than 9,999 characters.\n", lineNumber, path.c_str());
}

namespace {

// Trims spaces of the field [start, end) in place; returns the new start.
char* trimSpaces(char* start) {
    while (*start == ' ') ++start;
    size_t n = std::strlen(start);
    while (n > 0 && start[n - 1] == ' ') start[--n] = '\0';
    return start;
}

// Commas count as separators only outside quotes, and one quote is then taken off each end of a
// field: "a,b",c gives a,b and c. A comma that ends the line opens no further field, so a,b, gives
// two. An empty line gives one empty field.
int splitComma(char* line, char** fields, int maxFields) {
    int count = 0;
    if (maxFields <= 0) {
        fields[0] = nullptr;
        return 0;
    }
    fields[count++] = line;
    int quotes = 0;
    // Stops once the last allowed field has begun, so that field keeps the rest of the line,
    // commas included.
    for (char* p = line; *p != '\0' && count < maxFields; ++p) {
        if (*p == '"') {
            ++quotes;
        } else if (*p == ',' && quotes % 2 == 0) {
            *p = '\0';
            if (p[1] == '\0') break;
            fields[count++] = p + 1;
        }
    }
    fields[count] = nullptr;
    // Quotes are removed only after the cutting, as the cuts depend on their count. The length is
    // taken after the leading quote is skipped, so a field of a single quote becomes empty instead
    // of being stripped twice.
    for (int i = 0; i < count; ++i) {
        char* f = fields[i];
        if (*f == '"') ++f;
        size_t n = std::strlen(f);
        if (n > 0 && f[n - 1] == '"') f[n - 1] = '\0';
        fields[i] = f;
    }
    return count;
}

}  // namespace

// Unlike the comma rule, a separator at the end of the line does open a last, empty field: with a
// tab as separator, "a", tab, "b", tab gives three fields if maxFields allows them.
int split(char* line, char** fields, const char* separator, int maxFields) {
    if (std::strcmp(separator, ",") == 0) return splitComma(line, fields, maxFields);
    if (maxFields <= 0) return 0;
    const size_t sepLen = std::strlen(separator);
    int count = 0;
    char* start = line;
    for (;;) {
        // An empty separator would match at every position without advancing, so it gives the
        // whole line as one field. The last allowed field is not searched either and keeps any
        // further separators.
        char* hit = (sepLen == 0 || count + 1 >= maxFields) ? nullptr : std::strstr(start, separator);
        if (hit == nullptr) {
            fields[count++] = trimSpaces(start);
            return count;
        }
        *hit = '\0';
        fields[count++] = trimSpaces(start);
        start = hit + sepLen;
    }
}

// The result may point past the start of `text`, so a caller that owns the memory must keep the
// original pointer to free it.
char* strip(char* text) {
    if (text == nullptr) return nullptr;
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
    return text;
}

// A path ending in '/' gives an empty name; the result points into `path` and lives as long as it
// does.
const char* fileNameBody(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string fileNameBody(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------

namespace {
constexpr size_t kReadBlock = 1 << 18;
}

namespace {

// Opens `path` for reading unless it is a directory.
FILE* openForReading(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return nullptr;
    struct stat st;
    // Asks about the open descriptor, not the path, so the answer holds for the very file that
    // will be read.
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

}  // namespace

std::string unreadableReason(const std::string& path) {
    struct stat st;
    int error = 0;
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else {
        FILE* f = std::fopen(path.c_str(), "rb");
        // errno is copied before fclose(), which may change it. If this attempt succeeds there is
        // no error to name, and the general wording is used.
        error = f == nullptr ? errno : 0;
        if (f != nullptr) std::fclose(f);
    }
    return path + ": " + (error != 0 ? std::strerror(error) : "cannot be read") + "\n";
}

bool canOpenForReading(const std::string& path) {
    FILE* f = openForReading(path);
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

namespace {

// Reads [offset, offset + n) of `fd` into `to`: false when fewer bytes came.
bool readSlice(int fd, char* to, size_t n, size_t offset) {
    while (n > 0) {
        // pread() takes its own offset and leaves the file position alone, so several threads can
        // share one descriptor. It may return fewer bytes than asked, hence the loop; 0 means that
        // the file ended before the slice did.
        const ssize_t got = pread(fd, to, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<size_t>(got);
    }
    return true;
}

// Reads the rest of `f` in order, the buffer growing as it must.
void readInOrder(FILE* f, FileBytes& bytes) {
    size_t capacity = kReadBlock;
    size_t size = 0;
    std::unique_ptr<char[]> data(new char[capacity + LineReader::kPad]);
    for (;;) {
        // Doubling keeps the copying in proportion to the file size. The pad comes on top of the
        // capacity, so a full buffer still has room for it.
        if (size == capacity) {
            std::unique_ptr<char[]> more(new char[capacity * 2 + LineReader::kPad]);
            std::memcpy(more.get(), data.get(), size);
            data.swap(more);
            capacity *= 2;
        }
        const size_t got = std::fread(data.get() + size, 1, capacity - size, f);
        if (got == 0) break;
        size += got;
    }
    // The zeroed pad gives LineCutter::next() a byte to write the terminator of a last line that
    // has no line end.
    std::memset(data.get() + size, 0, LineReader::kPad);
    bytes.data = std::move(data);
    bytes.size = size;
}

// Slices of a whole file read on separate threads.
constexpr size_t kSliceBytes = 1 << 20;

}  // namespace

bool readWholeFile(const std::string& path, FileBytes& bytes, WorkerPool& pool) {
    // Done before anything can fail, so that a false return leaves `bytes` empty and not with an
    // earlier file's data.
    bytes.release();
    FILE* f = openForReading(path);
    if (f == nullptr) return false;
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    struct stat st;
    // For a pipe or a device st_size does not tell how many bytes will come.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        readInOrder(f, bytes);
        return true;
    }
    // A regular file: its size is known, and its slices are read at once on
    // the threads.  A file that is not of that size when read (it changed) is
    // read again in order.
    const size_t size = static_cast<size_t>(st.st_size);
    // Plain new[] leaves the bytes uninitialized. std::make_unique would zero them here, and this
    // thread would then touch every page first, not the thread that reads the slice.
    std::unique_ptr<char[]> data(new char[size + LineReader::kPad]);
    // Rounded up: 2.5 MiB gives 3 slices, the last of 512 KiB, and an empty file gives none.
    const long slices = static_cast<long>((size + kSliceBytes - 1) / kSliceBytes);
    std::atomic<bool> whole{true};
    parallelFor(pool, slices, [&](long k) {
        const size_t from = static_cast<size_t>(k) * kSliceBytes;
        const size_t n = std::min(kSliceBytes, size - from);
        if (!readSlice(fileno(f), data.get() + from, n, from)) whole = false;
    });
    char more;
    // Tries for one byte past the expected size: 0 confirms the end, while 1 means that the file
    // has grown. A slice that came up short means that it has shrunk or could not be read.
    if (!whole || pread(fileno(f), &more, 1, static_cast<off_t>(size)) != 0) {
        // Freed first, so that two copies of a large file are not held at once.
        data.reset();
        std::rewind(f);
        readInOrder(f, bytes);
        return true;
    }
    std::memset(data.get() + size, 0, LineReader::kPad);
    bytes.data = std::move(data);
    bytes.size = size;
    return true;
}

namespace {

// The first '\n' or '\r' in [p, end), or end (eight bytes at a time).
const char* findLineEnd(const char* p, const char* end) {
    // XOR turns a matching byte into 0, and (x - ones) & ~x & highs sets the top bit of zero
    // bytes. A borrow can mark a wrong byte only above a true match, so the lowest mark is exact.
    // On a little-endian machine that is the first byte in memory: lowest bit 23 gives 23 >> 3 =
    // 2, the third byte.
    constexpr unsigned long long ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        unsigned long long w;
        std::memcpy(&w, p, 8);
        const unsigned long long lf = w ^ (ones * '\n');
        const unsigned long long cr = w ^ (ones * '\r');
        const unsigned long long hit = ((lf - ones) & ~lf & highs) | ((cr - ones) & ~cr & highs);
        if (hit != 0) return p + (std::countr_zero(hit) >> 3);
        p += 8;
    }
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

}  // namespace

std::vector<size_t> LineCutter::chunkStarts(const char* data, size_t size, int parts) {
    // For "ab\ncd\nef\n" (9 bytes) and two parts, the share 9 * 1 / 2 = 4 falls on 'd', the next
    // line end is at 5, and the starts are 0, 6, 9. Empty data gives 0, 0: one empty chunk.
    std::vector<size_t> starts{0};
    if (parts < 1) parts = 1;
    for (int k = 1; k < parts; ++k) {
        // Every CR and every LF ends a line, but the LF of a CR LF: a chunk
        // begins after the first line end at or after its share of the bytes.
        size_t at = std::max(starts.back(), static_cast<size_t>(static_cast<double>(size) * k / parts));
        if (at >= size) break;
        const char* p = findLineEnd(data + at, data + size);
        // No line end is left, so the chunk before takes all the rest; there may be fewer chunks
        // than parts.
        if (p == data + size) break;
        at = static_cast<size_t>(p - data) + 1;
        if (*p == '\r' && at < size && data[at] == '\n') ++at;
        if (at >= size) break;
        if (at > starts.back()) starts.push_back(at);
    }
    starts.push_back(size);
    return starts;
}

bool LineCutter::step() {
    length_ = 0;
    if (stopped_ || at_ >= end_) {
        // The last chunk ends the input.
        if (end_ == size_) stopped_ = true;
        return false;
    }
    const char* begin = data_ + at_;
    const char* p = findLineEnd(begin, data_ + end_);
    const size_t n = static_cast<size_t>(p - begin);
    // at_ stays at the start of the long line, so position() tells where the reading stopped.
    if (n >= static_cast<size_t>(kLineBufferSize)) {
        stopped_ = true;
        overlong_ = true;
        return false;
    }
    const size_t q = static_cast<size_t>(p - data_);
    offset_ = at_;
    // A chunk bounded by chunkStarts() contains the end of its last line, unless it is the last
    // chunk. So p reaches the end of the chunk only at the end of the input, and otherwise *p is a
    // line end.
    if (q == size_) {
        // The last line, without a line end.
        at_ = size_;
    } else if (*p == '\r') {
        if (q + 1 == size_) {
            // CR at the end of the input: nothing stored is no line.
            if (n == 0) {
                // LineReader::next() has the same rule: "a\n\r" holds one line, but "a\n\n" holds
                // two, the second empty.
                stopped_ = true;
                return false;
            }
            at_ = size_;
        } else {
            // A chunk never begins at the LF of a CR LF: the byte after a
            // CR that ends a chunk is another chunk's and is not looked at.
            at_ = q + 1 < end_ && data_[q + 1] == '\n' ? q + 2 : q + 1;
        }
    } else {
        at_ = q + 1;
    }
    length_ = n;
    return true;
}

bool LineReader::start(const std::string& path) {
    path_ = path;
    // Kept from an earlier file: the buffer is reused.
    if (data_ == nullptr) {
        // malloc(), because refill() enlarges the buffer with realloc() and the destructor calls
        // free().
        data_ = static_cast<char*>(std::malloc(kReadBlock + kPad));
        if (data_ == nullptr) {
            source_.close();
            return false;
        }
        capacity_ = kReadBlock;
    }
    open_ = true;
    size_ = at_ = 0;
    eof_ = false;
    lines_ = 0;
    overlong_ = false;
    tooLong_ = false;
    // Must follow the reset of at_, which it copies into scanned_; likewise clearPad() relies on
    // the new size_.
    forget();
    clearPad();
    return true;
}

bool LineReader::open(const std::string& path) {
    close();
    return source_.open(path, false) && start(path);
}

bool LineReader::open(std::FILE* stream, const std::string& path) {
    close();
    return source_.adopt(stream) && start(path);
}

namespace {

constexpr size_t kSniffBytes = 1024;

// The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 text, are not taken for
// negative values and refused.
bool isBinaryByte(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

bool LineReader::openTable(const std::string& path, const TextRules& rules) {
    close();
    if (!source_.open(path, true) || !start(path)) return false;
    rules_ = rules;
    if (rules_.refuseBinary) {
        // One read may bring fewer bytes than asked, so it repeats until there are enough or the
        // file ends. at_ stays 0, so the bytes looked at are still given as lines.
        while (size_ < kSniffBytes && refill()) {
        }
        const size_t n = std::min(size_, kSniffBytes);
        for (size_t k = 0; k < n; ++k)
            if (isBinaryByte(static_cast<unsigned char>(data_[k]))) {
                close();
                return false;
            }
    }
    return true;
}

// The line count and the overlong() and tooLong() answers survive closing; start() clears them for
// the next file.
void LineReader::close() {
    source_.close();
    open_ = false;
    size_ = at_ = 0;
    eof_ = false;
    forget();
}

void LineReader::rewind() {
    if (!open_) return;
    source_.rewind();
    size_ = at_ = 0;
    eof_ = false;
    lines_ = 0;
    overlong_ = false;
    tooLong_ = false;
    forget();
    clearPad();
}

bool LineReader::refill() {
    if (eof_) return false;
    const size_t rest = size_ - at_;
    if (rest > 0 && at_ > 0) std::memmove(data_, data_ + at_, rest);
    at_ = 0;
    size_ = rest;
    // The marks of line ends refer to the old positions, so the kept bytes are scanned again from
    // the front.
    forget();
    // A long line of a text table fills the buffer: it doubles, so that the
    // reads stay large.  (A line of the analysis inputs is far shorter.)
    if (capacity_ - size_ < kReadBlock / 2) {
        // With 262,144 bytes of capacity and 140,000 unread, 122,144 are free, less than half a
        // block, so the capacity becomes 524,288.
        char* grown = static_cast<char*>(std::realloc(data_, capacity_ * 2 + kPad));
        if (grown == nullptr) fatal("ERROR: Out of memory reading %s.\n", path_.c_str());
        data_ = grown;
        capacity_ *= 2;
    }
    const size_t got = source_.read(data_ + size_, capacity_ - size_);
    size_ += got;
    clearPad();
    // Remembered, so that later calls return at once without moving bytes or asking the source
    // again.
    if (got == 0) eof_ = true;
    return got > 0;
}

bool LineReader::nextRaw(std::string_view& raw, bool& ended) {
    size_t searched = at_;
    for (;;) {
        const void* lf = std::memchr(data_ + searched, '\n', size_ - searched);
        if (lf != nullptr) {
            const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - data_);
            if (rules_.maxLineBytes != 0 && end - at_ > rules_.maxLineBytes) break;
            raw = std::string_view(data_ + at_, end - at_);
            at_ = end + 1;
            ended = true;
            return true;
        }
        // Checked before reading more, so a line without an end cannot make the buffer grow far
        // beyond the limit.
        if (rules_.maxLineBytes != 0 && size_ - at_ > rules_.maxLineBytes) break;
        // These bytes hold no LF, so the next search starts after them and a long line is not
        // scanned again from its start.
        searched = size_ - at_;  // the offset, as refill() moves the unread bytes to the front
        if (!refill()) {
            // After a read failure the unfinished line is held back, not given as if it were the
            // last line.
            if (source_.failed() || size_ == at_) return false;
            raw = std::string_view(data_ + at_, size_ - at_);
            at_ = size_;
            ended = false;
            return true;
        }
    }
    // at_ has not passed the line, so a further call stops at it again.
    tooLong_ = true;
    return false;
}

bool LineReader::next(std::string_view& line) {
    if (!open_) return false;
    std::string_view raw;
    bool ended = false;
    if (!nextRaw(raw, ended)) return false;
    if (rules_.nulEndsLineText) {
        const void* nul = std::memchr(raw.data(), '\0', raw.size());
        if (nul != nullptr) {
            // Copied out, because the next nextRaw() may move the buffer under `raw`. Lines
            // "ab\0cd" and "ef" give the single line "abef", counted once.
            joined_.clear();
            for (;;) {
                const size_t keep = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - raw.data())
                                                   : raw.size();
                joined_.append(raw.data(), keep);
                // The limit is applied again to the joined text, as each piece alone may be within
                // it.
                if (rules_.maxLineBytes != 0 && joined_.size() > rules_.maxLineBytes) {
                    tooLong_ = true;
                    return false;
                }
                if (nul == nullptr) break;
                if (!nextRaw(raw, ended)) {
                    if (failed() || tooLong_) return false;
                    // The file ended after a NUL, whose LF was dropped with the rest of its line,
                    // so the joined text counts as a last line without LF.
                    ended = false;
                    break;
                }
                nul = std::memchr(raw.data(), '\0', raw.size());
            }
            if (joined_.empty() && !ended) return false;
            raw = joined_;
        }
    }
    // With the default rules "ab\r\r\r\n" loses two CRs and gives "ab\r", while a last line
    // "ab\r\r" without LF loses one in a plain file and two in a gzip file.
    size_t crs = ended ? rules_.crsBeforeLf : source_.compressed() ? rules_.crsAtEndGzip : rules_.crsAtEndPlain;
    for (; crs > 0 && !raw.empty() && raw.back() == '\r'; --crs) raw.remove_suffix(1);
    ++lines_;
    lineLength_ = raw.size();
    line = raw;
    return true;
}

}  // namespace trevasc
