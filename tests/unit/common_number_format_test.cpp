// The fixed-point formatters (six decimals, and with a width and 0 to 6
// decimals) against printf, on the values where rounding and padding go
// wrong: ties at the last decimal, negative values that round to zero, carries
// into a new digit, the edges of the fast range, values wider than the width,
// and what is no number.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "common/numberFormat.h"

using namespace trevasc;

namespace {

std::string viaPrintf(double x, int width, int decimals) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, x);
    return buf;
}

std::string fixed(double x, int width, int decimals) {
    char buf[kFixed6MaxLength + 64];
    return std::string(buf, appendFixedWidth(buf, x, width, decimals));
}

std::string fixed6(double x) {
    char buf[kFixed6MaxLength];
    return std::string(buf, appendFixed6(buf, x));
}

// Both formatters against printf at every decimal count: the six-decimal one
// where it applies, the general one at 0 to 6 decimals.
void expectBothEqualPrintf(double x) {
    char want[400];
    std::snprintf(want, sizeof want, "%f", x);
    EXPECT_EQ(fixed6(x), want) << std::hexfloat << x;
    for (int decimals = 0; decimals <= 6; ++decimals)
        EXPECT_EQ(fixed(x, 0, decimals), viaPrintf(x, 0, decimals)) << std::hexfloat << x << " ." << decimals;
}

}  // namespace

// A value is an exact tie at d decimals when it is an odd multiple of
// 2^-(d+1); printf rounds it to the even neighbour.  Each tie, its two
// nearest doubles and its negative, with small and large whole parts.
TEST(FixedWidth, TiesAtEveryDecimalCountEqualPrintf) {
    for (int d = 0; d <= 6; ++d)
        for (double odd : {1.0, 3.0, 5.0, 7.0, 13.0})
            for (double whole : {0.0, 1.0, 2.0, 9.0, 1234.0, 99999999.0, 999999999998.0}) {
                const double tie = whole + std::ldexp(odd, -(d + 1));
                if (tie - whole != std::ldexp(odd, -(d + 1)) || !(tie < 1e12)) continue;
                for (double x : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)}) {
                    expectBothEqualPrintf(x);
                    expectBothEqualPrintf(-x);
                }
            }
}

// Carries into a new digit (values just below and above each power of ten),
// the two ends of the range the formatters work out themselves (the smallest
// subnormal, the largest double below 1e12) and the values beyond it that
// printf formats (1e12 up to the largest double, infinities, NaNs).
TEST(FixedWidth, PowersOfTenAndRangeEndsEqualPrintf) {
    for (int k = -8; k <= 17; ++k) {
        const double power = std::pow(10.0, k);
        for (double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300), power * (1 - 1e-7),
                         power * (1 - 5e-7), power * (1 - 1e-13)}) {
            expectBothEqualPrintf(x);
            expectBothEqualPrintf(-x);
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {0.0, -0.0, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::min(), std::nextafter(kFixed6FastLimit, 0.0),
                     -std::nextafter(kFixed6FastLimit, 0.0), kFixed6FastLimit, -kFixed6FastLimit, 1e15 + 0.5,
                     9007199254740993.0, 1e22, 1e23, std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max(), inf, -inf, std::nan(""), -std::nan("")})
        expectBothEqualPrintf(x);
}

TEST(FixedWidth, EqualsPrintfOnEdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.125,
                             // exact ties at the second and fourth decimal: multiples of 2^-3 and 2^-5
                             0.005, 0.015, 0.025, 0.00005, 0.00015, 1.03125, 1.09375, -0.03125, 0.0625,
                             0.004999999999999999, -0.004, -0.00004, 1e-300, -1e-300,
                             std::numeric_limits<double>::denorm_min(), 2.675, 1.005, 99999.995, 123456.785,
                             999999999.99, 99999999999.995, 999999999999.9999, 1e12, -1e12, 1e15, 1e300,
                             std::numeric_limits<double>::max(), inf, -inf, std::nan(""), 3.141592653589793};
    for (double x : values)
        for (int decimals : {0, 1, 2, 4, 6})
            for (int width : {0, 9, 11, 13})
                EXPECT_EQ(fixed(x, width, decimals), viaPrintf(x, width, decimals))
                    << std::hexfloat << x << " " << width << "." << decimals;
}

TEST(FixedWidth, EqualsPrintfOnRandomValues) {
    std::mt19937_64 rng(77);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 200000; ++i) {
        double x;
        switch (i % 4) {
            case 0: x = unit(rng) * 300; break;                                       // centimorgans
            case 1: x = std::ldexp(unit(rng), static_cast<int>(rng() % 60) - 30); break;
            case 2: x = static_cast<double>(rng() % 2000000) / 10000 + 0.00005; break;  // near ties
            default: x = (unit(rng) - 0.5) * 1e-3; break;                             // small, either sign
        }
        const int decimals = i % 2 == 0 ? 2 : 4;
        ASSERT_EQ(fixed(x, 13, decimals), viaPrintf(x, 13, decimals)) << std::hexfloat << x;
    }
}

TEST(LongWidth, EqualsPrintf) {
    for (long v : {0L, 7L, -7L, 12345678901234L, 123456789012345L, -1234567890123L, LONG_MAX, LONG_MIN})
        for (int width : {0, 1, 14}) {
            char want[64];
            std::snprintf(want, sizeof want, "%*ld", width, v);
            char buf[64];
            EXPECT_EQ(std::string(buf, appendLongWidth(buf, v, width)), want) << v;
        }
}
