#include "input/lineReader.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace trevasc {

char* readLineInto(char* buffer, int len, FILE* in) {
    int stored = 0;
    for (;;) {
        int ch = getc(in);
        if (ch == EOF) {
            if (stored == 0) return nullptr;
            buffer[stored] = '\0';
            return buffer;
        }
        if (ch == '\n') {
            buffer[stored] = '\0';
            return buffer;
        }
        if (ch == '\r') {
            int next = getc(in);
            if (next == EOF) {
                if (stored == 0) return nullptr;
            } else if (next != '\n') {
                ungetc(next, in);
            }
            buffer[stored] = '\0';
            return buffer;
        }
        buffer[stored++] = static_cast<char>(ch);
        if (stored >= len) {
            buffer[len - 1] = '\0';
            return nullptr;
        }
    }
}

namespace {

// Trims spaces of the field [start, end) in place; returns the new start.
char* trimSpaces(char* start) {
    while (*start == ' ') ++start;
    size_t n = std::strlen(start);
    while (n > 0 && start[n - 1] == ' ') start[--n] = '\0';
    return start;
}

int splitComma(char* line, char** fields, int maxFields) {
    int count = 0;
    if (maxFields <= 0) {
        fields[0] = nullptr;
        return 0;
    }
    fields[count++] = line;
    int quotes = 0;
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

int split(char* line, char** fields, const char* separator, int maxFields) {
    if (std::strcmp(separator, ",") == 0) return splitComma(line, fields, maxFields);
    if (maxFields <= 0) return 0;
    const size_t sepLen = std::strlen(separator);
    int count = 0;
    char* start = line;
    for (;;) {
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

char* strip(char* text) {
    if (text == nullptr) return nullptr;
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
    return text;
}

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
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

}  // namespace

bool canOpenForReading(const std::string& path) {
    FILE* f = openForReading(path);
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

bool LineReader::open(const std::string& path) {
    close();
    file_ = openForReading(path);
    if (file_ == nullptr) return false;
    // Kept from an earlier file: the buffer is reused.
    if (data_ == nullptr) data_ = static_cast<char*>(std::malloc(kReadBlock + kPad));
    if (data_ == nullptr) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    size_ = at_ = 0;
    eof_ = false;
    forget();
    clearPad();
    return true;
}

void LineReader::close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    size_ = at_ = 0;
    eof_ = false;
    forget();
}

void LineReader::rewind() {
    if (file_ == nullptr) return;
    std::rewind(file_);
    size_ = at_ = 0;
    eof_ = false;
    forget();
    clearPad();
}

bool LineReader::refill() {
    if (eof_) return false;
    const size_t rest = size_ - at_;
    if (rest > 0 && at_ > 0) std::memmove(data_, data_ + at_, rest);
    at_ = 0;
    size_ = rest;
    forget();
    const size_t got = std::fread(data_ + size_, 1, kReadBlock - size_, file_);
    size_ += got;
    clearPad();
    if (got == 0) eof_ = true;
    return got > 0;
}

}  // namespace trevasc
