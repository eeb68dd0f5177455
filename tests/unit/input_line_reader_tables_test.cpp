// The line reader's rules for the text tables (the gene table, the genetic
// maps, the PLINK files and the sample lists): line ends, last lines, NUL bytes, binary files, over-long
// lines and damaged gzip streams, plain and gzip-compressed alike; and the
// field and number helpers of the blank-separated tables.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/textFields.h"
#include "input/lineReader.h"

using namespace trevasc;
using namespace std::string_literals;

namespace {

std::string gzipped(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size())) + 32;
    std::string out(size, '\0');
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string fileWith(const std::string& bytes, const std::string& name) {
    const std::string path = testing::TempDir() + "/text_reader_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct Outcome {
    bool opened = false;
    std::vector<std::string> lines;
    bool failed = false;
    bool tooLong = false;
    long lastNumber = 0;
};

Outcome readAll(const std::string& bytes, const TextRules& rules, const std::string& name) {
    Outcome o;
    LineReader in;
    const std::string path = fileWith(bytes, name);
    o.opened = in.openTable(path, rules);
    std::string_view line;
    while (o.opened && in.next(line)) o.lines.emplace_back(line);
    o.failed = in.failed();
    o.tooLong = in.tooLong();
    o.lastNumber = in.lineNumber();
    std::remove(path.c_str());
    return o;
}

using Lines = std::vector<std::string>;

TextRules geneTableRules(size_t maxLine) {
    TextRules r;
    r.crsBeforeLf = r.crsAtEndPlain = r.crsAtEndGzip = TextRules::kAll;
    r.refuseBinary = false;
    r.nulEndsLineText = true;
    r.maxLineBytes = maxLine;
    return r;
}

TextRules simulatorMapRules() {
    TextRules r;
    r.crsBeforeLf = 1;
    r.crsAtEndPlain = r.crsAtEndGzip = 0;
    r.refuseBinary = false;
    r.nulEndsLineText = true;
    return r;
}

}  // namespace

// Every case is read plain and gzip-compressed: the lines must be the same,
// unless the case says what the gzip-compressed file gives.
TEST(LineReaderTables, LineEndsLastLinesAndNulBytes) {
    const std::string past = std::string(1100, 'h') + "\n";  // the NUL bytes after the first 1,024
    struct Case {
        const char* what;
        std::string bytes;
        TextRules rules;
        Lines want;
        std::optional<Lines> wantGzip = std::nullopt;
    } cases[] = {
        {"CR LF", "a b\r\nc\n", {}, {"a b", "c"}},
        {"a lone CR is text", "a\rb\nc\r d\n", {}, {"a\rb", "c\r d"}},
        {"two CRs before LF", "a\r\r\nb\r\r\r\n", {}, {"a", "b\r"}},
        {"last line without end", "a\nb", {}, {"a", "b"}},
        {"one CR at the end of the file", "a\nb\r", {}, {"a", "b"}},
        {"two CRs at the end of the file", "a\nb\r\r", {}, {"a", "b\r"}, Lines{"a", "b"}},
        {"the gene table takes every CR", "a\r\r\r\nb\r\r", geneTableRules(0), {"a", "b"}},
        {"the simulator one before LF", "a\r\r\nb\r", simulatorMapRules(), {"a\r", "b\r"}},
        {"empty lines; no line after the last end", "a\n\n\nb\n", {}, {"a", "", "", "b"}},
        {"empty file", "", {}, {}},
        {"NUL bytes are text", past + "a\0b\n\0\n"s, {}, {past.substr(0, 1100), "a\0b"s, "\0"s}},
        {"a NUL ends the text and joins the next line", "ab\0cd\r\nef\r\ng\n"s, geneTableRules(0),
         {"abef", "g"}},
        {"a NUL in the last line", "a\nb\0c"s, geneTableRules(0), {"a", "b"}},
        {"a line of only its NUL at the end", "a\n\0\n"s, geneTableRules(0), {"a"}},
        {"a NUL line joins an empty line", "\0x\n\nz\n"s, simulatorMapRules(), {"", "z"}},
    };
    for (const Case& c : cases) {
        for (bool gz : {false, true}) {
            const Outcome o = readAll(gz ? gzipped(c.bytes) : c.bytes, c.rules, gz ? "case.gz" : "case.txt");
            const Lines& want = gz && c.wantGzip ? *c.wantGzip : c.want;
            EXPECT_TRUE(o.opened) << c.what << (gz ? " (gzip)" : "");
            EXPECT_EQ(o.lines, want) << c.what << (gz ? " (gzip)" : "");
            EXPECT_FALSE(o.failed || o.tooLong) << c.what;
            EXPECT_EQ(o.lastNumber, static_cast<long>(want.size())) << c.what;
        }
    }
}

// Lines across the reader's buffer (256 KiB, grown for longer lines, refilled
// behind the unread bytes) come out whole: long ones, and short ones whose
// ends fall just behind a refill.
TEST(LineReaderTables, LongLinesAcrossTheBuffer) {
    std::string text;
    Lines want;
    for (int k = 0; k < 30000; ++k) {
        want.push_back("short line " + std::to_string(k));
        text += want.back() + "\n";
    }
    for (size_t length : {10u, 300000u, 7u, 1200000u, 0u, 262143u, 262144u, 5u}) {
        want.push_back(std::string(length, static_cast<char>('a' + want.size() % 26)));
        text += want.back() + (want.size() % 2 ? "\r\n" : "\n");
    }
    for (bool gz : {false, true}) {
        const Outcome o = readAll(gz ? gzipped(text) : text, TextRules(), "long");
        EXPECT_EQ(o.lines, want) << gz;
    }
}

// The importer's files: one whose first 1,024 bytes hold a control character
// other than tab, LF and CR is refused, as is a folder.
TEST(LineReaderTables, BinaryFilesAndFoldersAreRefused) {
    struct Case {
        std::string bytes;
        bool opens;
    } cases[] = {
        {"pos\tchr\tcM\r\n1\t1\t0.5\n", true},
        {"\x7f\x80\xff text\n", true},
        {"BCF\2\2", false},
        {"a\0b"s, false},
        {std::string(1023, 'x') + "\x01", false},
        {std::string(1024, 'x') + "\x01\n", true},
        {"x\x0b", false},
        {"x\x0c", false},
        {"x\x1f", false},
    };
    for (const Case& c : cases) {
        for (bool gz : {false, true}) {
            const Outcome o = readAll(gz ? gzipped(c.bytes) : c.bytes, TextRules(), "binary");
            EXPECT_EQ(o.opened, c.opens) << testing::PrintToString(c.bytes) << gz;
        }
    }
    TextRules anything;
    anything.refuseBinary = false;
    EXPECT_TRUE(readAll("BCF\2\2", anything, "binary").opened);
    LineReader in;
    EXPECT_FALSE(in.openTable(testing::TempDir()));
    EXPECT_FALSE(in.openTable(testing::TempDir() + "/no_such_text_reader_file"));
}

// The gene table's limit: a line of more than maxLineBytes before its LF stops the reading
// after the lines before it, wherever it lies in the buffer.
TEST(LineReaderTables, OverlongLineStopsTheReading) {
    struct Case {
        std::string bytes;
        Lines want;
        bool tooLong;
    } cases[] = {
        {"abcd\nab\n", {"abcd", "ab"}, false},
        {"abc\r\n", {"abc"}, false},
        {"abcde\nx\n", {}, true},
        {"ab\ncdefg", {"ab"}, true},
        {"ab\ncd\0xy\nefg\n"s, {"ab"}, true},
        {"ab\n" + std::string(600000, 'q') + "\n", {"ab"}, true},
    };
    for (const Case& c : cases) {
        for (bool gz : {false, true}) {
            const Outcome o = readAll(gz ? gzipped(c.bytes) : c.bytes, geneTableRules(4), "limit");
            EXPECT_EQ(o.lines, c.want) << testing::PrintToString(c.bytes);
            EXPECT_EQ(o.tooLong, c.tooLong) << testing::PrintToString(c.bytes);
        }
    }
}

// A cut or damaged gzip stream: the whole lines before the damage, then failed().
TEST(LineReaderTables, TruncatedGzipFails) {
    std::string text;
    for (int k = 0; k < 20000; ++k) text += "line " + std::to_string(k) + " of the map\n";
    const std::string gz = gzipped(text);
    for (const std::string& damaged : {gz.substr(0, gz.size() / 2), gz.substr(0, gz.size() - 4),
                                       gz.substr(0, gz.size() - 8) + "\1\2\3\4" + gz.substr(gz.size() - 4)}) {
        const Outcome o = readAll(damaged, TextRules(), "damaged.gz");
        EXPECT_TRUE(o.opened);
        EXPECT_TRUE(o.failed);
        EXPECT_FALSE(o.tooLong);
        ASSERT_LT(o.lines.size(), 20001u);
        for (size_t k = 0; k < o.lines.size(); ++k)
            ASSERT_EQ(o.lines[k], "line " + std::to_string(k) + " of the map") << k;
    }
    const Outcome whole = readAll(gz, TextRules(), "whole.gz");
    EXPECT_FALSE(whole.failed);
    EXPECT_EQ(whole.lines.size(), 20000u);
}

TEST(LineReaderTables, ReadsCrLfAndBlanks) {
    std::string path = testing::TempDir() + "/import_textreader.txt";
    {
        std::ofstream f(path, std::ios::binary);
        f << "a b\r\n\tc\t d \n";
    }
    LineReader in;
    ASSERT_TRUE(in.openTable(path));
    std::string_view line;
    std::vector<std::string_view> fields;
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line, "a b");
    ASSERT_TRUE(in.next(line));
    splitBlanks(line, fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"c", "d"}));
    EXPECT_FALSE(in.next(line));
    std::remove(path.c_str());
}

// One reader goes from a text table to an analysis input and back: a long
// line of the table grows the buffer, the analysis file's lone CR still ends
// a line, its CR LF one line, and a compressed table read after it and again
// from the top gives the same lines.
TEST(LineReaderTables, OneReaderTakesBothRulesInTurn) {
    const std::string longLine(300000, 'g');
    const std::string table = fileWith(gzipped("a\t1\r\n" + longLine + "\nb\t2\n"), "both_rules.gz");
    const std::string classic = fileWith("x\ry\r\nz", "both_rules.txt");
    LineReader in;
    std::string_view line;
    Lines got;
    ASSERT_TRUE(in.openTable(table));
    while (in.next(line)) got.emplace_back(line);
    EXPECT_EQ(got, (Lines{"a\t1", longLine, "b\t2"}));
    ASSERT_TRUE(in.open(classic));
    got.clear();
    while (const char* l = in.next()) got.emplace_back(l);
    EXPECT_EQ(got, (Lines{"x", "y", "z"}));
    EXPECT_EQ(in.lineNumber(), 3);
    ASSERT_TRUE(in.openTable(table));
    ASSERT_TRUE(in.next(line));
    in.rewind();
    got.clear();
    while (in.next(line)) got.emplace_back(line);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "a\t1");
    EXPECT_FALSE(in.failed());
    std::remove(table.c_str());
    std::remove(classic.c_str());
}

TEST(Numbers, WholeFieldParses) {
    int64_t i;
    double d;
    EXPECT_TRUE(parseInt64("123", i));
    EXPECT_EQ(i, 123);
    EXPECT_FALSE(parseInt64("12x", i));
    EXPECT_FALSE(parseInt64("", i));
    EXPECT_FALSE(parseInt64("pos", i));
    EXPECT_TRUE(parseDouble("0.5", d));
    EXPECT_TRUE(parseDouble("1e-3", d));
    EXPECT_FALSE(parseDouble("cM", d));
    EXPECT_FALSE(parseDouble("nan", d));
}
