// Numbers typed by the user: the cutoff prompt takes exactly the cutoffs that
// --cutoff takes, with blanks and the unit cM around them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/numberText.h"

using namespace trevasc;
using namespace std::string_literals;

TEST(NumberText, CutoffAnswersTakenAsTheCommandLineTakesThem) {
    const struct {
        std::string line;
        double cM;
    } taken[] = {
        {"1\n", 1},        {" 2.5\n", 2.5},  {"  4 cM\n", 4},   {"2.5cM\r\n", 2.5}, {"\t3\t\n", 3},
        {"+2\n", 2},       {"0\n", 0},       {"-0\n", 0},       {"1e300", 1e300},   {".5 cM", 0.5},
        {"7.", 7},
    };
    for (const auto& t : taken) {
        SCOPED_TRACE(t.line);
        const std::optional<double> v = cutoffAnswer(t.line);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(*v, t.cM);
        // What the prompt takes without blanks and unit, --cutoff takes too.
        std::string bare = t.line;
        while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r' || bare.back() == 'M' ||
                                 bare.back() == 'c' || bare.back() == ' ' || bare.back() == '\t'))
            bare.pop_back();
        bare.erase(0, bare.find_first_not_of(" \t"));
        ASSERT_TRUE(finiteNumber(bare).has_value());
        EXPECT_TRUE(isCutoff(*finiteNumber(bare)));
    }
    const std::string refused[] = {
        "two\n", "", "\n", "\r\n", "   \n", "2,5\n", "-3\n", "-0.001\n", "1e999\n", "nan\n", "inf\n", "-inf\n",
        "0x10\n", "2 5\n", "cM\n", " cM\n", "2 cm\n", "2 cM x\n", "2 cM cM\n", "2.5.1\n", ".\n", "-\n", "+\n",
        "+-2\n", "2\0x\n"s, "1 2\n", "2\r1 2\r\r", "2abc\n", "2e\n",
    };
    for (const std::string& line : refused) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(cutoffAnswer(line).has_value());
    }
}
