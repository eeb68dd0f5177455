// Answers at the patient-selection prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/selections.h"

using namespace trevasc;

namespace {

// A prompt answer and the parse expected of it. patients is compared for chosen, number for
// outOfRange and downRange; in the other rows they are left empty and not looked at.
struct Case {
    const char* line;
    Selection::Kind kind;
    std::vector<int> patients;  // indexes for `chosen`
    // Compared for downRange too, with both ends stripped of leading zeros: 7-06 is expected as
    // 7-6.
    std::string number;         // for `outOfRange`
};

// Names let a failed comparison print lone0 or chosen instead of a bare enum number. The final
// return serves a value outside the enumerators.
const char* kindName(Selection::Kind k) {
    switch (k) {
        case Selection::end: return "end";
        case Selection::lone0: return "lone0";
        case Selection::noDigit: return "noDigit";
        case Selection::outOfRange: return "outOfRange";
        case Selection::downRange: return "downRange";
        case Selection::chosen: return "chosen";
    }
    return "?";
}

}  // namespace

TEST(PlotsSelection, AnswersOfAPoolOfEight) {
    // Some rows fix which rule wins. A 0 as the first character with no digit after it gives lone0
    // whatever follows, as in 0,99, but 00 and a 0 after a blank are out of range. 9-3 is both too
    // high and falling, and is reported as outOfRange. 1-2-3-4 and 2-4-8 join into a single run of
    // patients.
    const std::vector<Case> cases = {
        {"\n", Selection::end, {}, ""},
        {"\r\n", Selection::end, {}, ""},
        {"\r", Selection::end, {}, ""},
        {"", Selection::end, {}, ""},
        {"0\n", Selection::lone0, {}, ""},
        {"0", Selection::lone0, {}, ""},
        {"0 3 5\n", Selection::lone0, {}, ""},
        {"0,99\n", Selection::lone0, {}, ""},
        {"00\n", Selection::outOfRange, {}, "0"},
        {" 0\n", Selection::outOfRange, {}, "0"},
        {"3 0\n", Selection::outOfRange, {}, "0"},
        {"05\n", Selection::chosen, {4}, ""},
        {"abc\n", Selection::noDigit, {}, ""},
        {" \n", Selection::noDigit, {}, ""},
        {"3,5\n", Selection::chosen, {2, 4}, ""},
        {"3 5\n", Selection::chosen, {2, 4}, ""},
        // A '-' between two numbers is a range (it was a separator: "3-5" chose 3 and 5).
        {"3-5\n", Selection::chosen, {2, 3, 4}, ""},
        {"3 - 5\n", Selection::chosen, {2, 3, 4}, ""},
        {"1-3 7\n", Selection::chosen, {0, 1, 2, 6}, ""},
        {"1-2-3-4\n", Selection::chosen, {0, 1, 2, 3}, ""},
        {"2-4-8\n", Selection::chosen, {1, 2, 3, 4, 5, 6, 7}, ""},
        {"4-4\n", Selection::chosen, {3}, ""},
        {"005-7\n", Selection::chosen, {4, 5, 6}, ""},
        {"5-3\n", Selection::downRange, {}, "5-3"},
        {"1 7-06\n", Selection::downRange, {}, "7-6"},
        {"1-9\n", Selection::outOfRange, {}, "9"},
        {"9-3\n", Selection::outOfRange, {}, "9"},
        // A '-' that joins no two numbers stays a separator.
        {"-3\n", Selection::chosen, {2}, ""},
        {"3-\n", Selection::chosen, {2}, ""},
        {"3--5\n", Selection::chosen, {2, 4}, ""},
        {"3,-5\n", Selection::chosen, {2, 4}, ""},
        {"3-x5\n", Selection::chosen, {2, 4}, ""},
        {"5x3\r\n", Selection::chosen, {2, 4}, ""},
        {"7 2", Selection::chosen, {1, 6}, ""},  // last line without a line end
        {"8\n", Selection::chosen, {7}, ""},
        {"9\n", Selection::outOfRange, {}, "9"},
        {"2 9 3\n", Selection::outOfRange, {}, "9"},
        // A repeated number counts once.
        {"2 2 7 2\n", Selection::chosen, {1, 6}, ""},
        // Numbers too large for an int are out of range, shown as typed.
        {"4294967298\n", Selection::outOfRange, {}, "4294967298"},
        {"0004294967298\n", Selection::outOfRange, {}, "4294967298"},
        {"2147483647\n", Selection::outOfRange, {}, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        // The false says that input has not ended, so the row with an empty string stands for an
        // empty line. A pool of 8 accepts 1 to 8, returned as 0 to 7.
        const Selection s = parseSelection(c.line, false, 8);
        EXPECT_STREQ(kindName(s.kind), kindName(c.kind));
        if (c.kind == Selection::chosen) {
            EXPECT_EQ(s.patients, c.patients);
        }
        if (c.kind == Selection::outOfRange || c.kind == Selection::downRange) {
            EXPECT_EQ(s.number, c.number);
        }
    }
}

TEST(PlotsSelection, EndOfInput) { EXPECT_EQ(parseSelection("", true, 8).kind, Selection::end); }

TEST(PlotsSelection, LongLineIsOneSelection) {
    // Far beyond the prompt's 254 characters: every number belongs to this answer.
    std::string line;
    // Two hundred pieces of three characters put the 6 at offset 600, so a parse that stopped at
    // 254 characters would miss index 5. The repeats of 1 and 3 must collapse into indexes 0 and
    // 2.
    for (int i = 0; i < 200; ++i) line += (i % 2 ? "3, " : "1, ");
    line += "6\n";
    ASSERT_GT(line.size(), 254u);
    const Selection s = parseSelection(line, false, 8);
    EXPECT_EQ(s.kind, Selection::chosen);
    EXPECT_EQ(s.patients, (std::vector<int>{0, 2, 5}));
}
