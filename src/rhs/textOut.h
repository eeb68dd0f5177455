// Fast text output for the large tables: a write buffer over a stream and
// number formatters that give exactly the bytes of printf's "%d"/"%ld" and "%f".
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace trevasc {

// Decimal digits of an unsigned value; returns the end of the text.
inline char* appendUnsigned(char* p, unsigned long long v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// printf "%d" / "%ld": at most 20 characters.
inline char* appendLong(char* p, long long v) {
    if (v < 0) {
        *p++ = '-';
        return appendUnsigned(p, 0ULL - static_cast<unsigned long long>(v));
    }
    return appendUnsigned(p, static_cast<unsigned long long>(v));
}

// Largest magnitude that appendFixed6 formats itself; beyond it, and for
// infinities and NaNs, it falls back to snprintf.
constexpr double kFixed6FastLimit = 1e12;
// Room appendFixed6 may need: the snprintf fallback for the largest double.
constexpr size_t kFixed6MaxLength = 330;

// printf "%f" (six decimals, rounded to nearest with ties to even on the
// exact binary value, as glibc does).  Needs kFixed6MaxLength bytes of room.
inline char* appendFixed6(char* p, double x) {
#ifndef __SIZEOF_INT128__
    // Without 128-bit integers the C library formats every value.
    return p + std::snprintf(p, kFixed6MaxLength, "%f", x);
#else
    const double ax = std::fabs(x);
    if (!(ax < kFixed6FastLimit)) return p + std::snprintf(p, kFixed6MaxLength, "%f", x);
    const uint64_t bits = std::bit_cast<uint64_t>(ax);
    const int biased = static_cast<int>(bits >> 52);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= uint64_t{1} << 52;
        e = biased - 1075;
    }
    // ax * 10^6 = m * 10^6 * 2^e, rounded to an integer q.
    using u128 = unsigned __int128;
    const u128 scaled = static_cast<u128>(m) * 1000000u;
    uint64_t q;
    if (e >= 0) {
        q = static_cast<uint64_t>(scaled << e);  // ax < 1e12: below 2^60
    } else if (e <= -127) {
        q = 0;  // scaled < 2^73 <= half a unit
    } else {
        const int sh = -e;
        const u128 unit = static_cast<u128>(1) << sh;
        const u128 rest = scaled & (unit - 1);
        const u128 half = unit >> 1;
        q = static_cast<uint64_t>(scaled >> sh);
        if (rest > half || (rest == half && (q & 1))) ++q;
    }
    if (std::signbit(x)) *p++ = '-';
    p = appendUnsigned(p, q / 1000000);
    *p++ = '.';
    uint32_t frac = static_cast<uint32_t>(q % 1000000);
    for (int k = 5; k >= 0; --k) {
        p[k] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return p + 6;
#endif
}

// A large write buffer in front of a stream; the bytes reach the stream in
// order with few large writes.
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
