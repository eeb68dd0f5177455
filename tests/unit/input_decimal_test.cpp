// The plain decimal reader of the annotation against from_chars, which it
// stands in for: the same value for every text it takes, and every text
// outside its plain form left to from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "input/plainDecimal.h"

using namespace trevasc;

namespace {

// True when `text` is read by readPlainDecimal, which then gives what
// from_chars gives (bit for bit, the sign of zero included).
template <class T>
bool agrees(const std::string& text, bool& taken) {
    T fast = 0;
    taken = readPlainDecimal(text.data(), text.size(), fast);
    if (!taken) return true;
    T slow = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), slow);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::memcmp(&fast, &slow, sizeof(T)) == 0;
}

}  // namespace

TEST(PlainDecimal, EdgeTexts) {
    struct Case {
        const char* text;
        bool asDouble, asFloat;  // taken by the plain reader
    };
    const Case cases[] = {
        {"0", true, true},
        {"-0", true, true},
        {"-0.000", true, true},
        {".5", true, true},
        {"5.", true, true},
        {"-.25", true, true},
        {"0.3748", true, true},
        {"0.003170", true, true},
        {"0.1", true, true},
        {"0.7", true, true},
        {"123456.789", true, false},          // 9 digits: more than a float holds exactly
        {"16777216", true, true},             // 2^24
        {"16777217", true, false},
        {"0.0000000001", true, true},         // ten after the point
        {"0.00000000001", true, false},
        {"9007199254740992", true, false},    // 2^53
        {"9007199254740993", false, false},
        {"0.0000000000000000000001", true, false},   // 22 after the point
        {"0.00000000000000000000001", false, false},
        {"00000000000000000000000001", true, true},  // leading zeros add nothing
        {"1e3", false, false},
        {"1E3", false, false},
        {"0x1p-2", false, false},
        {"+0.5", false, false},
        {"", false, false},
        {"-", false, false},
        {".", false, false},
        {"-.", false, false},
        {"1.2.3", false, false},
        {"12abc", false, false},
        {" 1", false, false},
        {"1 ", false, false},
        {"nan", false, false},
        {"inf", false, false},
        {"--1", false, false},
    };
    for (const Case& c : cases) {
        bool taken = false;
        EXPECT_TRUE(agrees<double>(c.text, taken)) << c.text;
        EXPECT_EQ(taken, c.asDouble) << c.text;
        EXPECT_TRUE(agrees<float>(c.text, taken)) << c.text;
        EXPECT_EQ(taken, c.asFloat) << c.text;
    }
    // A text that is not taken leaves the value as it was.
    double d = 7;
    EXPECT_FALSE(readPlainDecimal("1e3", 3, d));
    EXPECT_EQ(d, 7);
}

// Random plain decimals of every length and scale near the limits: halfway
// cases and long fractions are where a reader that rounds twice goes wrong.
TEST(PlainDecimal, RandomTextsAgreeWithFromChars) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 300000; ++i) {
        std::string text = rng() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(rng() % 18);
        const int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: no point
        for (int k = 0; k < digits; ++k) {
            if (k == point) text += '.';
            text += static_cast<char>('0' + rng() % 10);
        }
        if (point == digits) text += '.';
        bool taken = false;
        ASSERT_TRUE(agrees<double>(text, taken)) << text;
        ASSERT_TRUE(agrees<float>(text, taken)) << text;
    }
}
