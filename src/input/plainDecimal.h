// Plain decimal numbers ("0.3748", "-12", "5.") read without the C library:
// the value is the correctly rounded one that from_chars and strtod give.
#pragma once

#include <cstddef>
#include <cstdint>

namespace trevasc {

// Reads [s, s + n) when it is exactly an optional '-', digits and at most
// one '.', with at least one digit, and its digits make an integer m with
// m <= 2^53 (2^24 for float) and at most 22 (10 for float) digits after the
// point.  Then m and 10^k are exact, and one division rounds the quotient
// correctly.  Returns false, leaving `value` alone, for any other text.
template <class T>
bool readPlainDecimal(const char* s, size_t n, T& value) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "float or double");
    constexpr uint64_t kMaxInteger = sizeof(T) == 4 ? uint64_t{1} << 24 : uint64_t{1} << 53;
    constexpr int kMaxScale = sizeof(T) == 4 ? 10 : 22;
    constexpr T kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = s;
    const char* const end = s + n;
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    uint64_t m = 0;
    int digits = 0;
    int scale = -1;  // digits after the point; -1 before a point
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (d < 10) {
            m = m * 10 + d;
            if (m > kMaxInteger) return false;  // m stays far from overflowing
            ++digits;
            if (scale >= 0) ++scale;
        } else if (*p == '.' && scale < 0) {
            scale = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || scale > kMaxScale) return false;
    const T v = static_cast<T>(m) / kPowers[scale < 0 ? 0 : scale];
    value = negative ? -v : v;
    return true;
}

}  // namespace trevasc
