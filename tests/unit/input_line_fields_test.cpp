/*
 * Checks line reading, field splitting, blank trimming, path tails and packed genotypes against
 * small literal inputs. For the line tests, the same bytes go through two readers, a
 * buffer-filling function and LineReader, and both must give the same lines. The helpers turn raw
 * bytes into temporary files and copy each result into strings, so the tests can compare whole
 * vectors.
 */
#include "input/lineReader.h"
#include "support/classicLines.h"
#include "input/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace trevasc;

namespace {

FILE* streamOf(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Reading must start at the first byte, and C requires a repositioning between writing and
    // reading one stream.
    std::rewind(f);
    return f;
}

std::vector<std::string> linesByMyFgets(const std::string& bytes, int len = kLineBufferSize) {
    FILE* f = streamOf(bytes);
    std::vector<char> buf(static_cast<size_t>(len));
    std::vector<std::string> out;
    while (testing_support::readLineInto(buf.data(), len, f)) out.emplace_back(buf.data());
    std::fclose(f);
    return out;
}

std::vector<std::string> linesByReader(const std::string& bytes) {
    char name[] = "/tmp/lineioXXXXXX";
    int fd = mkstemp(name);
    // The stream takes over the descriptor, so the fclose below both flushes the bytes and closes
    // it before LineReader opens the file by name.
    FILE* f = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    LineReader r(name);
    std::vector<std::string> out;
    while (char* line = r.next()) out.emplace_back(line);
    std::remove(name);
    return out;
}

// The line comes by value because split works on a mutable buffer; the fields are copied out
// before that buffer goes away.
std::vector<std::string> fieldsOf(std::string line, const char* sep, int maxFields = kMaxFields) {
    std::vector<char*> fields(static_cast<size_t>(maxFields) + 1, nullptr);
    int n = split(line.data(), fields.data(), sep, maxFields);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(fields[static_cast<size_t>(i)]);
    return out;
}

}  // namespace

TEST(LineIo, AllLineEndsReadAlike) {
    // CR LF counts as one end and a lone CR as another, while LF LF leaves an empty line between c
    // and d. The final d needs no end.
    const std::string s = "a\r\nb\rc\n\nd";
    const std::vector<std::string> want = {"a", "b", "c", "", "d"};
    EXPECT_EQ(linesByMyFgets(s), want);
    EXPECT_EQ(linesByReader(s), want);
}

TEST(LineIo, LoneCarriageReturnOrEmptyStreamGivesNoLine) {
    for (const char* s : {"\r", ""}) {
        EXPECT_TRUE(linesByMyFgets(s).empty());
        EXPECT_TRUE(linesByReader(s).empty());
    }
}

TEST(LineIo, OverlongLineStopsTheReading) {
    // 9999 characters is the longest line accepted. One more ends the reading, so even the short z
    // after it is not returned.
    const std::string ok(9999, 'x');
    const std::string tooLong(10000, 'y');
    EXPECT_EQ(linesByMyFgets(ok + "\nz\n"), (std::vector<std::string>{ok, "z"}));
    EXPECT_EQ(linesByReader(ok + "\nz\n"), (std::vector<std::string>{ok, "z"}));
    EXPECT_EQ(linesByMyFgets("a\n" + tooLong + "\nz\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(linesByReader("a\n" + tooLong + "\nz\n"), (std::vector<std::string>{"a"}));
}

TEST(LineIo, ReaderMatchesMyFgetsAcrossBufferBoundaries) {
    std::string s;
    // The numbers and their ends come to 368,890 bytes, with the three kinds of line end taking
    // turns.
    for (int i = 0; i < 60000; ++i) {
        s += std::to_string(i);
        s += (i % 3 == 0) ? "\r\n" : (i % 3 == 1 ? "\r" : "\n");
    }
    EXPECT_EQ(linesByReader(s), linesByMyFgets(s));
}

TEST(Split, SeparatorMode) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    } cases[] = {
        {"x\t\ty", {"x", "", "y"}},
        {" 12 \t rs5 ", {"12", "rs5"}},
        {"a\t", {"a", ""}},
        {"a \t", {"a", ""}},
        {"", {""}},
        {"one", {"one"}},
    };
    for (const auto& c : cases) EXPECT_EQ(fieldsOf(c.line, "\t"), c.fields) << c.line;
}

// At the limit the last field keeps the rest of the line, separators included.
TEST(Split, SeparatorModeNeverWritesPastMaxFields) {
    EXPECT_EQ(fieldsOf("a\tb\tc\td", "\t", 2), (std::vector<std::string>{"a", "b\tc\td"}));
}

// Quotes protect a comma and are dropped. Unlike a trailing tab, a trailing comma adds no empty
// field.
TEST(Split, CommaMode) {
    EXPECT_EQ(fieldsOf("a,\"b,c\",d", ","), (std::vector<std::string>{"a", "b,c", "d"}));
    EXPECT_EQ(fieldsOf("a,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(fieldsOf("a,b,c", ",", 2), (std::vector<std::string>{"a", "b,c"}));
}

TEST(Strip, TrimsSpacesAndTabs) {
    std::string a = "\t x y \t";
    EXPECT_STREQ(strip(a.data()), "x y");
    std::string b = "   ";
    EXPECT_STREQ(strip(b.data()), "");
    EXPECT_EQ(strip(nullptr), nullptr);
}

// Only a forward slash separates, so a backslash path comes back whole.
TEST(FileNameBody, PartAfterLastSlash) {
    struct Case {
        const char* path;
        const char* body;
    } cases[] = {{"data/p1.txt", "p1.txt"}, {"/p1.txt", "p1.txt"}, {"p1.txt", "p1.txt"},
                 {"dir/", ""},             {"D:\\data\\p1.txt", "D:\\data\\p1.txt"}, {"", ""}};
    for (const auto& c : cases) {
        EXPECT_STREQ(fileNameBody(c.path), c.body);
        EXPECT_EQ(fileNameBody(std::string(c.path)), c.body);
    }
}

TEST(GenotypePacking, PutAndGet) {
    uint8_t bytes[2] = {0, 0};
    // Subject s takes two bits from bit 2s up: 1 + (2 << 2) + (3 << 4) = 0x39.
    const int codes[4] = {1, 2, 3, 0};
    for (unsigned s = 0; s < 4; ++s) setGenotype(bytes, s, codes[s]);
    EXPECT_EQ(bytes[0], 0x39);
    // Code 4 keeps just its low two bits, 0, which clears subject 1 and leaves its neighbours
    // alone: 0x39 becomes 0x31.
    setGenotype(bytes, 1, 4);
    EXPECT_EQ(bytes[0], 0x31);
    bytes[1] = 0x0c;  // bits 2 and 3 of byte 1: subject 5
    EXPECT_EQ(genotypeAt(bytes, 5), 3);
    EXPECT_EQ(genotypeAt(bytes, 4), 0);
}
