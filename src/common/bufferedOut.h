// A large write buffer in front of a stream, for the tables that are written
// number by number with the formatters of numberFormat.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace trevasc {

// The bytes reach the stream in order, with few large writes.
class BufferedOut {
public:
    explicit BufferedOut(FILE* out, size_t size = size_t{1} << 22)
        : out_(out), size_(size), data_(new char[size]) {}
    ~BufferedOut() { flush(); }
    BufferedOut(const BufferedOut&) = delete;
    BufferedOut& operator=(const BufferedOut&) = delete;

    // Room for at least n more bytes at cursor() (n at most the buffer size).
    char* reserve(size_t n) {
        if (size_ - used_ < n) flush();
        return data_.get() + used_;
    }
    // Marks the bytes up to p (from reserve) as written.
    void commit(char* p) { used_ = static_cast<size_t>(p - data_.get()); }
    void write(const char* bytes, size_t n) {
        if (n > size_ - used_) flush();
        if (n > size_) {
            if (std::fwrite(bytes, 1, n, out_) != n) failed_ = true;
            return;
        }
        std::memcpy(data_.get() + used_, bytes, n);
        used_ += n;
    }
    void write(const char* text) { write(text, std::strlen(text)); }
    void flush() {
        if (used_ > 0 && std::fwrite(data_.get(), 1, used_, out_) != used_) failed_ = true;
        used_ = 0;
    }
    size_t capacity() const { return size_; }
    bool failed() const { return failed_; }

private:
    FILE* out_;
    size_t size_;
    size_t used_ = 0;
    bool failed_ = false;
    std::unique_ptr<char[]> data_;
};

}  // namespace trevasc
