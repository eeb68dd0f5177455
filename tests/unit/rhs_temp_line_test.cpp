// The temporary RHS line: the text a subject's line takes, and its fields as
// the RHS summary table and the cutoff sweep read them back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rhs/tempRhsLine.h"

using namespace trevasc;

namespace {

TEST(TempRhsLine, WrittenAsPrintfWouldWriteIt) {
    const TempRhsLine cases[] = {
        {0, 0.05, "P1.txt", 12.345, 0.123456, 4321, 0.99845, 0.00001},
        {11, 5, "a b.txt", 0, 0, 0, 0, 0},
        {999, 1234.5678, "", 98765432.125, 1.5, 123456789012345L, 12.34565, 0.5},
    };
    for (const TempRhsLine& c : cases) {
        char want[512];
        std::snprintf(want, sizeof want, "(%d)\t%9.2f\t%s\t%11.2f\t%9.4f\t%14ld\t%13.4f\t%13.4f\n", c.subject + 1,
                      c.cutoff, c.fileName, c.rhsCm, c.spanShare, c.calledSnps, c.typeA, c.typeB);
        std::string got;
        writeTempRhsLine(c, got);
        EXPECT_EQ(got, want);
    }
}

TEST(TempRhsLine, ReadBackFieldByField) {
    TempRhsLine line{2, 1.5, "P3.txt", 7.25, 0.0625, 1200, 0.4321, 0.0012};
    std::string text;
    writeTempRhsLine(line, text);
    TempRhsFields f;
    ASSERT_TRUE(readTempRhsLine(text.data(), text.size() - 1, f));
    EXPECT_EQ(f.label.str(), "(3)");
    EXPECT_EQ(f.cutoff.str(), "1.50");  // trimmed of the padding
    EXPECT_EQ(f.fileName.str(), "P3.txt");
    EXPECT_DOUBLE_EQ(f.rhsCm.number(), 7.25);
    EXPECT_DOUBLE_EQ(f.spanShare.number(), 0.0625);
    EXPECT_EQ(f.calledSnps.whole(), 1200);
    EXPECT_DOUBLE_EQ(f.typeA.number(), 0.4321);
    EXPECT_DOUBLE_EQ(f.typeB.number(), 0.0012);
}

TEST(TempRhsLine, BrokenLines) {
    struct Case {
        std::string text;
        bool whole;
        double typeB;   // when whole
        double rhsCm;   // when whole
    } cases[] = {
        {"(1)\t1\tf\t2\t3\t4\t5", false, 0, 0},                     // seven fields
        {"(1)\t1\tf\t2\t3\t4\t5\t6\t7\t8", true, 6, 2},               // more than eight: the first eight count
        {std::string("(1)\t1\tf\t2\t3\0\t4\t5\t6", 15), false, 0, 0},  // a NUL byte ends the line
        {"(1)\t1\tf\t\t3\t4\t5\t6", true, 6, 0},                       // an empty field is 0, not the next field
        {"(1)\t1\tf\t  2.5 cM \t3\t4\t5\t 6e-1 ", true, 0.6, 2.5},    // spaces trimmed, text after a number
        {"(1)\t1\tf\tx\t3\t4\t5\tx7", true, 0, 0},                    // no number
    };
    for (const Case& c : cases) {
        TempRhsFields f;
        const bool whole = readTempRhsLine(c.text.data(), c.text.size(), f);
        EXPECT_EQ(whole, c.whole) << c.text;
        if (!whole || !c.whole) continue;
        EXPECT_DOUBLE_EQ(f.typeB.number(), c.typeB) << c.text;
        EXPECT_DOUBLE_EQ(f.rhsCm.number(), c.rhsCm) << c.text;
    }
}

}  // namespace
