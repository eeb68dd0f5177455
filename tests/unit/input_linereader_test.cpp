// The buffered reader against MyFgets on streams that put line ends, NUL
// bytes and over-long lines across the reader's buffer boundaries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/error.h"
#include "input/lineReader.h"
#include "support/classicLines.h"

using namespace trevasc;
using namespace std::string_literals;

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
// A random text of at least `size` bytes: short lines of letters ended by LF,
// CR or nothing, NUL bytes and long runs of one letter; by `round`, a final
// CR, a last line without an end, or neither.
std::string randomStream(std::mt19937& rng, size_t size, int round) {
    std::string s;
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
    return s;
}

std::vector<std::string> byMyFgets(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> buf(kLineBufferSize);
    std::vector<std::string> out;
    for (;;) {
        // MyFgets gives no length: mark the buffer to find where the line ends.
        std::fill(buf.begin(), buf.end(), '\x7f');
        if (testing_support::readLineInto(buf.data(), kLineBufferSize, f) == nullptr) break;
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
        std::string s = randomStream(rng, 300000 + rng() % 400000, round);  // beyond one read block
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
    r.consume(3, 1);
    EXPECT_STREQ(r.next(), "de");
    EXPECT_STREQ(r.next(), "f");
    EXPECT_EQ(r.next(), nullptr);
    EXPECT_EQ(r.lineNumber(), 4);  // the line consumed counts
    EXPECT_FALSE(r.overlong());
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
                    r.consume(end + 1, 1);
                    continue;
                }
            }
            char* line = r.next();
            if (line == nullptr) break;
            got.emplace_back(line, r.length());
        }
        EXPECT_EQ(got, want) << "round " << round;
        EXPECT_EQ(r.lineNumber(), static_cast<long>(want.size())) << "round " << round;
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

namespace {

// The lines of a file cut in `parts` chunks, joined in chunk order up to the
// chunk that ends the input.  Each chunk is first stepped through, then cut:
// both find the same lines, and stepping writes nothing.
std::vector<std::string> byChunks(const std::string& path, int parts) {
    FileBytes file;
    WorkerPool pool(3);
    EXPECT_TRUE(readWholeFile(path, file, pool));
    char* data = file.data.get();
    const size_t size = file.size;
    const std::vector<size_t> starts = LineCutter::chunkStarts(data, size, parts);
    std::vector<std::string> out;
    for (size_t c = 0; c + 1 < starts.size(); ++c) {
        if (size > 0) {
            EXPECT_LT(starts[c], starts[c + 1]) << "empty chunk " << c;
        }
        const std::string before(data + starts[c], starts[c + 1] - starts[c]);
        std::vector<std::string> stepped;
        LineCutter stepper(data, size, starts[c], starts[c + 1]);
        while (stepper.step()) stepped.emplace_back(data + stepper.offset(), stepper.length());
        EXPECT_EQ(std::string(data + starts[c], starts[c + 1] - starts[c]), before);
        std::vector<std::string> cut;
        LineCutter cutter(data, size, starts[c], starts[c + 1]);
        while (char* line = cutter.next()) {
            EXPECT_EQ(line[cutter.length()], '\0');
            EXPECT_EQ(cutter.offset(), static_cast<size_t>(line - data));
            cut.emplace_back(line, cutter.length());
        }
        EXPECT_EQ(stepped, cut);
        EXPECT_EQ(stepper.stopped(), cutter.stopped());
        out.insert(out.end(), cut.begin(), cut.end());
        if (cutter.stopped()) break;
    }
    EXPECT_EQ(starts.back(), size);
    return out;
}

}  // namespace

// With as many parts as bytes, a chunk boundary is tried at every byte: on a
// CR, on an LF, between the CR and the LF of a CR LF, inside a line.
TEST(LineCutter, ChunksAgreeWithTheReaderWhereverTheyAreCut) {
    const std::string longLine(kLineBufferSize, 'L');
    const std::vector<std::string> inputs = {
        "",
        "\n",
        "\r",
        "\r\n",
        "\n\r",
        "a",
        "ab\ncd\n",
        "ab\ncd",
        "ab\rcd\r",
        "ab\r\ncd\r\n",
        "ab\r\n\r\ncd",
        "a\r\r\n\n\rb\r",
        "a\n\n\n",
        "x\0y\nz\0\n\0"s,
        "  \t\n\t\r\n",
        "a\n" + std::string(kLineBufferSize - 1, 'm') + "\r\nb",
        "a\n" + longLine + "\nb\nc\n",
        "a\r\n" + longLine,
        longLine + "\n",
    };
    for (const std::string& s : inputs) {
        const std::string path = tempWith(s);
        const std::vector<std::string> expected = byReader(path);
        std::vector<int> counts;
        for (int parts = 1; parts <= std::min<int>(static_cast<int>(s.size()) + 2, 40); ++parts) counts.push_back(parts);
        counts.push_back(static_cast<int>(s.size()));
        counts.push_back(static_cast<int>(s.size()) + 1);
        for (int parts : counts)
            EXPECT_EQ(byChunks(path, parts), expected) << "input " << testing::PrintToString(s).substr(0, 60)
                                                       << " parts " << parts;
        std::remove(path.c_str());
    }
}

TEST(LineCutter, ChunksAgreeWithTheReaderOnRandomStreams) {
    std::mt19937 rng(11);
    for (int round = 0; round < 6; ++round) {
        std::string s = randomStream(rng, 50000 + rng() % 300000, round);
        if (round == 5) s.insert(s.size() / 2, std::string(kLineBufferSize + 5, 'y'));
        const std::string path = tempWith(s);
        const std::vector<std::string> expected = byReader(path);
        for (int parts : {1, 2, 3, 7, 16, 61, 1000})
            EXPECT_EQ(byChunks(path, parts), expected) << "round " << round << " parts " << parts;
        std::remove(path.c_str());
    }
}

TEST(LineCutter, WholeFileReadingRefusesWhatCannotBeRead) {
    FileBytes file;
    WorkerPool pool;
    EXPECT_FALSE(readWholeFile("/tmp", file, pool));
    EXPECT_FALSE(readWholeFile("/tmp/trevasc-no-such-file-here", file, pool));
    const std::string path = tempWith(std::string("a\0b", 3));
    ASSERT_TRUE(readWholeFile(path, file, pool));
    EXPECT_EQ(std::string(file.data.get(), file.size + LineReader::kPad),
              std::string("a\0b", 3) + std::string(LineReader::kPad, '\0'));
    std::remove(path.c_str());
}

// A file of several slices read on threads, an empty file, and a pipe (read
// in order): every byte as written, then the zeroed pad.
TEST(LineCutter, WholeFileReadingOnThreadsKeepsEveryByte) {
    std::mt19937 rng(3);
    std::string big(3 * (1 << 20) + 12345, '\0');
    for (char& c : big) c = static_cast<char>(rng());
    for (const std::string& s : {big, std::string()}) {
        const std::string path = tempWith(s);
        for (int threads : {1, 4}) {
            FileBytes file;
            WorkerPool pool(threads);
            ASSERT_TRUE(readWholeFile(path, file, pool));
            ASSERT_EQ(file.size, s.size());
            EXPECT_TRUE(std::string(file.data.get(), file.size) == s) << threads << " threads";
            EXPECT_EQ(std::string(file.data.get() + file.size, LineReader::kPad), std::string(LineReader::kPad, '\0'));
        }
        std::remove(path.c_str());
    }
    const std::string fifo = testing::TempDir() + "trevasc-whole-file-fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        FILE* f = std::fopen(fifo.c_str(), "wb");
        std::fwrite(big.data(), 1, big.size(), f);
        std::fclose(f);
    });
    FileBytes file;
    WorkerPool pool(4);
    ASSERT_TRUE(readWholeFile(fifo, file, pool));
    writer.join();
    EXPECT_TRUE(std::string(file.data.get(), file.size) == big);
    std::remove(fifo.c_str());
}

// A line of 10,000 characters or more is told apart from the end of the
// input: nextChecked() ends the run naming the file and the line's number
// (lines counted as the reader cuts them, those consumed included), while a
// line of 9,999 characters is read.
TEST(LineReader, OverlongLineIsAnErrorNamingFileAndLine) {
    const std::string longest(kLineBufferSize - 1, 'm');
    const std::string tooLong(kLineBufferSize, 'y');
    struct Case {
        std::string bytes;
        size_t consumed;  // bytes of the first line(s) taken by consume(), as the genotype reader does
        size_t overlongLine;  // 0: read to the end
    };
    const Case cases[] = {
        {tooLong + "\nz\n", 0, 1},
        {"a\r\nb\n" + tooLong + "\nz", 0, 3},
        {"a\rb\r\r" + tooLong, 0, 4},
        {"a\nb\nc\n" + tooLong + "\n", 4, 4},
        {"a\n" + longest + "\nz", 0, 0},
        {"a\n" + longest, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = tempWith(c.bytes);
        LineReader r(path);
        if (c.consumed > 0) {
            size_t n = 0;
            ASSERT_NE(r.next(), nullptr);  // fills the buffer
            r.unread(n);
            ASSERT_GE(n, c.consumed);
            r.consume(c.consumed, 2);
        }
        std::string message;
        size_t lines = 0;
        try {
            while (r.nextChecked() != nullptr) ++lines;
        } catch (const FatalError& e) {
            message = e.message();
        }
        if (c.overlongLine == 0) {
            EXPECT_EQ(message, "");
            EXPECT_FALSE(r.overlong());
            EXPECT_EQ(lines, 3u - (c.bytes.back() == 'z' ? 0u : 1u));
        } else {
            EXPECT_EQ(message, "ERROR: Line " + std::to_string(c.overlongLine) + " of " + path +
                                   " is longer than 9,999 characters.\n");
            EXPECT_TRUE(r.overlong());
        }
        // The next file opened with the same reader counts from 1 again.
        const std::string next = tempWith("x\n" + tooLong);
        ASSERT_TRUE(r.open(next));
        EXPECT_FALSE(r.overlong());
        try {
            while (r.nextChecked() != nullptr) {
            }
            ADD_FAILURE() << "no error for " << next;
        } catch (const FatalError& e) {
            EXPECT_EQ(e.message(), "ERROR: Line 2 of " + next + " is longer than 9,999 characters.\n");
        }
        std::remove(next.c_str());
        std::remove(path.c_str());
    }
}

// A chunk that stops at an over-long line says so; one that reaches the end
// of the input does not.
TEST(LineCutter, OverlongLineIsToldApartFromTheEnd) {
    for (const auto& [bytes, overlong] : {std::pair{"a\nb\n" + std::string(kLineBufferSize, 'y') + "\nc\n", true},
                                          std::pair{"a\nb\n" + std::string(kLineBufferSize - 1, 'y') + "\nc\n", false}}) {
        std::string text = bytes;
        LineCutter cutter(text.data(), text.size(), 0, text.size());
        while (cutter.step()) {
        }
        EXPECT_TRUE(cutter.stopped());
        EXPECT_EQ(cutter.overlong(), overlong);
    }
}
