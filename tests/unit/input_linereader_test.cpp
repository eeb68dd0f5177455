// The buffered reader against MyFgets on streams that put line ends, NUL
// bytes and over-long lines across the reader's buffer boundaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/lineReader.h"

using namespace trevasc;

namespace {

std::string tempWith(const std::string& bytes) {
    char name[] = "/tmp/trevasc-reader-XXXXXX";
    int fd = mkstemp(name);
    FILE* f = fdopen(fd, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return name;
}

// Lines with their full length (NUL bytes kept), until the first no-line.
std::vector<std::string> byMyFgets(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> buf(kLineBufferSize);
    std::vector<std::string> out;
    for (;;) {
        // MyFgets gives no length: mark the buffer to find where the line ends.
        std::fill(buf.begin(), buf.end(), '\x7f');
        if (readLineInto(buf.data(), kLineBufferSize, f) == nullptr) break;
        size_t n = kLineBufferSize - 1;
        while (n > 0 && buf[n] == '\x7f') --n;  // the terminator is the last written byte
        out.emplace_back(buf.data(), n);
    }
    std::fclose(f);
    return out;
}

std::vector<std::string> byReader(const std::string& path) {
    LineReader r(path);
    std::vector<std::string> out;
    while (char* line = r.next()) {
        EXPECT_EQ(line[r.length()], '\0');
        out.emplace_back(line, r.length());
    }
    return out;
}

}  // namespace

TEST(LineReader, AgreesWithMyFgetsOnRandomStreams) {
    std::mt19937 rng(3);
    for (int round = 0; round < 6; ++round) {
        std::string s;
        const size_t size = 300000 + rng() % 400000;  // beyond one read block
        while (s.size() < size) {
            const unsigned r = rng() % 100;
            if (r < 70) s += static_cast<char>('a' + rng() % 3);
            else if (r < 82) s += '\n';
            else if (r < 94) s += '\r';
            else if (r < 97) s += std::string(1, '\0');
            else s += std::string(rng() % 400, 'x');
        }
        if (round % 3 == 0) s += "\r";
        if (round % 3 == 1) s += "tail";
        const std::string path = tempWith(s);
        EXPECT_EQ(byReader(path), byMyFgets(path)) << "round " << round;
        std::remove(path.c_str());
    }
}

TEST(LineReader, LineEndsAndLongLinesAtTheBlockBoundary) {
    const size_t block = 1 << 18;
    for (size_t shift = 0; shift < 4; ++shift) {
        for (const std::string& tail : {std::string("\r\nz\n"), std::string("\rz"), std::string("\r"),
                                        std::string(9999, 'y') + "\nz", std::string(10000, 'y') + "\nz"}) {
            std::string s(block - 2 - shift, 'a');
            s += "\n";
            s += std::string(shift, 'b');
            s += tail;
            const std::string path = tempWith(s);
            EXPECT_EQ(byReader(path), byMyFgets(path)) << shift << " " << tail.size();
            std::remove(path.c_str());
        }
    }
}

TEST(LineReader, RewindAndDirectories) {
    const std::string path = tempWith("a\nb");
    LineReader r(path);
    EXPECT_STREQ(r.next(), "a");
    EXPECT_STREQ(r.next(), "b");
    EXPECT_EQ(r.next(), nullptr);
    r.rewind();
    EXPECT_STREQ(r.next(), "a");
    std::remove(path.c_str());
    LineReader d;
    EXPECT_FALSE(d.open("/tmp"));
    EXPECT_FALSE(canOpenForReading("/tmp"));
    EXPECT_EQ(d.next(), nullptr);
}

TEST(LineReader, UnreadBytesAndConsume) {
    const std::string path = tempWith("a\r\nbc\nde\nf");
    LineReader r(path);
    size_t n = 99;
    r.unread(n);
    EXPECT_EQ(n, 0u);  // nothing read from the file yet
    EXPECT_STREQ(r.next(), "a");
    const char* p = r.unread(n);
    ASSERT_EQ(std::string(p, n), "bc\nde\nf");  // after the whole CR LF
    r.consume(3);
    EXPECT_STREQ(r.next(), "de");
    EXPECT_STREQ(r.next(), "f");
    EXPECT_EQ(r.next(), nullptr);
    r.close();
    r.unread(n);
    EXPECT_EQ(n, 0u);
    std::remove(path.c_str());
}

// Lines taken now by next(), now straight from the unread bytes (plain lines
// ending in "\n", as the genotype reader takes them), agree with MyFgets.
TEST(LineReader, NextAndConsumeMixedAgreeWithMyFgets) {
    std::mt19937 rng(9);
    for (int round = 0; round < 3; ++round) {
        std::string s;
        while (s.size() < 300000) {  // beyond one read block
            const unsigned r = rng() % 100;
            if (r < 60) s += static_cast<char>('a' + rng() % 3);
            else if (r < 80) s += '\n';
            else if (r < 88) s += "\r\n";
            else if (r < 94) s += '\r';
            else if (r < 96) s += std::string(1, '\0');
            else s += std::string(rng() % 90, 'x');
        }
        const std::string path = tempWith(s);
        const std::vector<std::string> want = byMyFgets(path);
        std::vector<std::string> got;
        LineReader r(path);
        for (;;) {
            if (rng() % 2 == 0) {
                size_t n;
                const char* p = r.unread(n);
                const size_t end = std::string_view(p, n).find_first_of("\r\n");
                if (end != std::string::npos && p[end] == '\n' && end < kLineBufferSize) {
                    got.emplace_back(p, end);
                    r.consume(end + 1);
                    continue;
                }
            }
            char* line = r.next();
            if (line == nullptr) break;
            got.emplace_back(line, r.length());
        }
        EXPECT_EQ(got, want) << "round " << round;
        std::remove(path.c_str());
    }
}

// One reader over several files keeps its buffer: the bytes a longer file
// left in it never show in a later, shorter one (without a final line end,
// ending in CR, or empty), read line by line or through unread().
TEST(LineReader, ReopenedReaderSeesOnlyTheNewFile) {
    std::string longFile;
    for (int i = 0; i < 40000; ++i) longFile += "rs" + std::to_string(i) + "\tAB\n";
    const std::string files[] = {longFile, "rs1\tAA\nrs2\tBB", "rs3\tAB\r", "", "x\n\n\ny", longFile.substr(0, 300000)};
    LineReader r;
    for (const std::string& bytes : files) {
        const std::string path = tempWith(bytes);
        ASSERT_TRUE(r.open(path));
        std::vector<std::string> got;
        while (char* line = r.next()) got.emplace_back(line, r.length());
        EXPECT_EQ(got, byMyFgets(path)) << bytes.size();
        ASSERT_TRUE(r.open(path));
        size_t n = 0;
        const char* p = r.unread(n);
        EXPECT_EQ(n, 0u);  // nothing is read before the first line is asked for
        ASSERT_NE(p, nullptr);
        if (!bytes.empty()) {
            // After the first line: a prefix of the rest of the file, all of it for a short file.
            ASSERT_NE(r.next(), nullptr);
            const std::string rest = bytes.substr(bytes.find_first_of("\r\n") + 1);
            p = r.unread(n);
            EXPECT_EQ(std::string(p, n), rest.substr(0, n));
            if (bytes.size() < 1000) {
                EXPECT_EQ(n, rest.size());
            }
        }
        r.close();
        std::remove(path.c_str());
    }
}
