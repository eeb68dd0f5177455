// Number formatting: formatters for the large tables that give exactly the
// bytes of printf's "%d"/"%ld" and "%f" (also with a width and fewer
// decimals), the printable form of a double, and printf into a std::string.
#pragma once

#include <bit>
#include <cstdarg>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace trevasc {

// printf into a std::string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the arguments of a variadic caller.
std::string formatTextV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// A double as printf should show it in the outputs: a not-a-number value
// loses its sign bit, so that it prints as "nan", never "-nan".
inline double printableDouble(double x) { return std::isnan(x) ? std::fabs(x) : x; }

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

#ifdef __SIZEOF_INT128__
namespace numberFormatDetail {

// ax * scale rounded to an integer, to nearest with ties to even on the
// exact binary value of ax, as glibc's printf rounds.  ax is not negative
// and below kFixed6FastLimit; scale is at most 10^6.
inline uint64_t scaledRounded(double ax, uint32_t scale) {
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
    // ax * scale = m * scale * 2^e.
    using u128 = unsigned __int128;
    const u128 scaled = static_cast<u128>(m) * scale;
    if (e >= 0) return static_cast<uint64_t>(scaled << e);  // ax < 1e12: below 2^60
    if (e <= -127) return 0;                                 // scaled < 2^73 <= half a unit
    const int sh = -e;
    const u128 unit = static_cast<u128>(1) << sh;
    const u128 rest = scaled & (unit - 1);
    const u128 half = unit >> 1;
    uint64_t q = static_cast<uint64_t>(scaled >> sh);
    if (rest > half || (rest == half && (q & 1))) ++q;
    return q;
}

// The sign, the whole part and the `decimals` decimals of q / scale, where
// scale is 10^decimals.
inline char* appendScaled(char* p, bool negative, uint64_t q, uint32_t scale, int decimals) {
    if (negative) *p++ = '-';
    p = appendUnsigned(p, q / scale);
    if (decimals == 0) return p;
    *p++ = '.';
    uint32_t frac = static_cast<uint32_t>(q % scale);
    for (int k = decimals - 1; k >= 0; --k) {
        p[k] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    return p + decimals;
}

}  // namespace numberFormatDetail
#endif

// printf "%f" (six decimals, rounded to nearest with ties to even on the
// exact binary value, as glibc does).  Needs kFixed6MaxLength bytes of room.
inline char* appendFixed6(char* p, double x) {
#ifndef __SIZEOF_INT128__
    // Without 128-bit integers the C library formats every value.
    return p + std::snprintf(p, kFixed6MaxLength, "%f", x);
#else
    const double ax = std::fabs(x);
    if (!(ax < kFixed6FastLimit)) return p + std::snprintf(p, kFixed6MaxLength, "%f", x);
    constexpr uint32_t kScale = 1000000;
    return numberFormatDetail::appendScaled(p, std::signbit(x), numberFormatDetail::scaledRounded(ax, kScale), kScale,
                                            6);
#endif
}

// printf "%.*f" with 0 to 6 decimals (the rounding of appendFixed6).  Needs
// kFixed6MaxLength bytes of room.
inline char* appendFixed(char* p, double x, int decimals) {
#ifndef __SIZEOF_INT128__
    return p + std::snprintf(p, kFixed6MaxLength, "%.*f", decimals, x);
#else
    constexpr uint32_t kScale[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const double ax = std::fabs(x);
    if (!(ax < kFixed6FastLimit) || decimals < 0 || decimals > 6)
        return p + std::snprintf(p, kFixed6MaxLength, "%.*f", decimals, x);
    const uint32_t scale = kScale[decimals];
    return numberFormatDetail::appendScaled(p, std::signbit(x), numberFormatDetail::scaledRounded(ax, scale), scale,
                                            decimals);
#endif
}

// printf "%*.*f": appendFixed right-aligned in `width` characters.  Needs
// kFixed6MaxLength + width bytes of room.
inline char* appendFixedWidth(char* p, double x, int width, int decimals) {
    char text[kFixed6MaxLength];
    const char* end = appendFixed(text, x, decimals);
    const int size = static_cast<int>(end - text);
    for (int k = size; k < width; ++k) *p++ = ' ';
    std::memcpy(p, text, static_cast<size_t>(size));
    return p + size;
}

// printf "%*ld": appendLong right-aligned in `width` characters.
inline char* appendLongWidth(char* p, long long v, int width) {
    char text[24];
    const char* end = appendLong(text, v);
    const int size = static_cast<int>(end - text);
    for (int k = size; k < width; ++k) *p++ = ' ';
    std::memcpy(p, text, static_cast<size_t>(size));
    return p + size;
}

}  // namespace trevasc
