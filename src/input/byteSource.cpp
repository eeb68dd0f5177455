// The plain-or-gzip byte source of the line reader (see byteSource.h).
#include "input/byteSource.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace trevasc {

namespace {

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool ByteSource::open(const std::string& path, bool decompress) {
    // Closing first lets one object read several files in turn without leaking the earlier handle.
    close();
    failed_ = false;
    compressed_ = false;
    if (!decompress) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return false;
        struct stat st;
        // On Linux, fopen with "rb" succeeds on a folder and only the reads fail, so the opened
        // stream is checked here. errno is set after fclose, which may change it itself.
        if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
            std::fclose(f);
            errno = EISDIR;
            return false;
        }
        plain_ = f;
        return true;
    }
    if (isFolder(path)) {
        errno = EISDIR;
        return false;
    }
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    gzbuffer(f, 1 << 17);
    gzip_ = f;
    // gzdirect looks at the start of the file to tell gzip from plain text, so it has to come
    // after gzbuffer, which zlib accepts only before the first read.
    compressed_ = gzdirect(f) == 0;
    return true;
}

bool ByteSource::adopt(std::FILE* stream) {
    close();
    failed_ = false;
    compressed_ = false;
    plain_ = stream;
    return stream != nullptr;
}

size_t ByteSource::read(char* to, size_t n) {
    if (plain_ != nullptr) {
        FILE* f = static_cast<FILE*>(plain_);
        const size_t got = std::fread(to, 1, n, f);
        // The stream's error flag stays set, so bytes that arrived before an error are handed over
        // first and the failure shows on the call that brings none.
        if (got == 0 && std::ferror(f)) failed_ = true;
        return got;
    }
    if (gzip_ == nullptr || failed_) return 0;
    gzFile f = static_cast<gzFile>(gzip_);
    // gzread returns an int, so a larger request is cut to INT_MAX and the caller gets fewer bytes
    // than it asked for.
    const unsigned ask = n > static_cast<size_t>(INT_MAX) ? static_cast<unsigned>(INT_MAX) : static_cast<unsigned>(n);
    const int got = gzread(f, to, ask);
    if (got < 0) {
        failed_ = true;
        return 0;
    }
    // Zero bytes can mean a clean end or a stream cut short; only the code from gzerror tells them
    // apart.
    if (got == 0) {
        int code = 0;
        gzerror(f, &code);
        if (code != Z_OK && code != Z_STREAM_END) failed_ = true;
    }
    return static_cast<size_t>(got);
}

void ByteSource::rewind() {
    failed_ = false;
    if (plain_ != nullptr) std::rewind(static_cast<FILE*>(plain_));
    if (gzip_ != nullptr) gzrewind(static_cast<gzFile>(gzip_));
}

void ByteSource::close() {
    if (plain_ != nullptr) std::fclose(static_cast<FILE*>(plain_));
    if (gzip_ != nullptr) gzclose(static_cast<gzFile>(gzip_));
    plain_ = gzip_ = nullptr;
}

}  // namespace trevasc
