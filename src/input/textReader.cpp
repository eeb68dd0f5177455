// The plain-or-gzip line reader of the text tables (see textReader.h).
#include "input/textReader.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace trevasc {

namespace {

// Hands out the lines of a plain or gzip file as views into one growing buffer, whose unread bytes
// lie between begin_ and end_. open() may already fill it; next() takes a raw line from nextRaw(),
// which calls fill() while it finds no LF, and then strips the CRs. fill() moves the unread bytes,
// so a line must be used or copied before the next call.
constexpr size_t kReadSize = 1 << 18;
constexpr size_t kSniffBytes = 1024;

bool isBinaryByte(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

TextReader::~TextReader() {
    if (file_ != nullptr) gzclose(static_cast<gzFile>(file_));
}

bool TextReader::open(const std::string& path, const TextRules& rules) {
    struct stat st;
    // A folder can be opened for reading on some systems and fail only at the first read, so it is
    // refused here with a telling errno.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    // Must come before gzdirect(), which already reads the start of the file and so fixes the
    // buffer size.
    gzbuffer(f, 1 << 17);
    file_ = f;
    rules_ = rules;
    compressed_ = gzdirect(f) == 0;
    buffer_.resize(kReadSize);
    // The bytes looked at stay unread in the buffer, so next() still starts at the first line. A
    // read error here does not fail open(); it shows later through failed().
    if (rules_.refuseBinary) {
        while (end_ < kSniffBytes && fill()) {
        }
        const size_t n = end_ < kSniffBytes ? end_ : kSniffBytes;
        for (size_t k = 0; k < n; ++k)
            if (isBinaryByte(static_cast<unsigned char>(buffer_[k]))) {
                gzclose(f);
                file_ = nullptr;
                return false;
            }
    }
    return true;
}

bool TextReader::fill() {
    if (atEnd_ || failed_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Doubling leaves room for a line longer than the whole buffer, since its unread start must
    // stay in front of the new bytes.
    if (buffer_.size() - end_ < kReadSize / 2) buffer_.resize(buffer_.size() * 2);
    const size_t room = buffer_.size() - end_;
    const int got = gzread(static_cast<gzFile>(file_), buffer_.data() + end_, static_cast<unsigned>(room));
    if (got < 0) {
        failed_ = true;
        return false;
    }
    if (got == 0) {
        int code = 0;
        gzerror(static_cast<gzFile>(file_), &code);
        // A gzip stream that is cut short also reads 0 bytes; only the error code tells it from a
        // proper end.
        if (code != Z_OK && code != Z_STREAM_END) failed_ = true;
        else atEnd_ = true;
        return false;
    }
    end_ += static_cast<size_t>(got);
    return true;
}

bool TextReader::nextRaw(std::string_view& raw, bool& ended) {
    size_t searched = begin_;
    for (;;) {
        const char* from = buffer_.data() + searched;
        const void* lf = std::memchr(from, '\n', end_ - searched);
        if (lf != nullptr) {
            const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - buffer_.data());
            if (rules_.maxLineBytes != 0 && at - begin_ > rules_.maxLineBytes) break;
            raw = std::string_view(buffer_.data() + begin_, at - begin_);
            begin_ = at + 1;
            ended = true;
            return true;
        }
        if (rules_.maxLineBytes != 0 && end_ - begin_ > rules_.maxLineBytes) break;
        searched = end_ - begin_;  // the offset, as fill() moves the unread bytes to the front
        if (!fill()) {
            // After a read error the unfinished last piece is not given as a line, as it may be
            // cut off.
            if (failed_ || end_ == begin_) return false;
            raw = std::string_view(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            ended = false;
            return true;
        }
        searched += begin_;
    }
    tooLong_ = true;
    return false;
}

bool TextReader::next(std::string_view& line) {
    if (file_ == nullptr) return false;
    std::string_view raw;
    bool ended = false;
    if (!nextRaw(raw, ended)) return false;
    if (rules_.nulEndsLineText) {
        const void* nul = std::memchr(raw.data(), '\0', raw.size());
        if (nul != nullptr) {
            // The pieces are copied because the next nextRaw() call may move the bytes under raw.
            // For example "ab", NUL, "cd", LF, "ef", LF gives the one line "abef".
            joined_.clear();
            for (;;) {
                const size_t keep = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - raw.data())
                                                   : raw.size();
                joined_.append(raw.data(), keep);
                if (rules_.maxLineBytes != 0 && joined_.size() > rules_.maxLineBytes) {
                    tooLong_ = true;
                    return false;
                }
                if (nul == nullptr) break;
                if (!nextRaw(raw, ended)) {
                    if (failed_ || tooLong_) return false;
                    ended = false;
                    break;
                }
                nul = std::memchr(raw.data(), '\0', raw.size());
            }
            // Nothing but dropped text before the end of the file gives no line.
            if (joined_.empty() && !ended) return false;
            raw = joined_;
        }
    }
    // At most this many CRs go: with the default of 2 before an LF, "a" and three CRs keep one CR
    // as text.
    size_t crs = ended ? rules_.crsBeforeLf : compressed_ ? rules_.crsAtEndGzip : rules_.crsAtEndPlain;
    for (; crs > 0 && !raw.empty() && raw.back() == '\r'; --crs) raw.remove_suffix(1);
    ++lineNumber_;
    line = raw;
    return true;
}

}  // namespace trevasc
