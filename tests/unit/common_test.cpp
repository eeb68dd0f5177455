// The shared pieces at the bottom of the code: the fatal error, the output
// file owner, the part joiner and the allocation helper.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "common/allocate.h"
#include "common/error.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/partFiles.h"
#include "testkit.h"

using namespace trevasc;
using testkit::readFile;
using testkit::TempDir;

namespace {

// The message of the fatal error `body` raises; empty when it raises none.
template <class F>
std::string fatalMessage(F&& body) {
    // Only FatalError is caught here. Anything else the body throws, such as std::bad_alloc,
    // leaves the helper and fails the calling test. Since no raise gives an empty string,
    // comparing with a non-empty message also proves that the error was raised.
    try {
        body();
    } catch (const FatalError& e) {
        return e.message();
    }
    return "";
}

void writeText(const std::string& path, const std::string& text) {
    // Binary mode keeps the bytes as given, so the "\r\n" of the joiner test reaches the file
    // unchanged.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(Fatal, FormatsItsMessageExactly) {
    // The argument holds a "%s" of its own, which must come out as text and not be taken as a
    // second conversion.
    EXPECT_EQ(fatalMessage([] { fatal("ERROR: Patient file %s is not found.\n", "a%sb.txt"); }),
              "ERROR: Patient file a%sb.txt is not found.\n");
    // Longer than any first guess at the room a message needs.
    const std::string path(5000, 'p');
    EXPECT_EQ(fatalMessage([&] { fatal("Cannot open %s\n", path.c_str()); }), "Cannot open " + path + "\n");
    EXPECT_EQ(formatText("%s/QZ_%03ld_RHSdata_%s_chr%03d.ps", "out", 7L, "PatientPool", 12),
              "out/QZ_007_RHSdata_PatientPool_chr012.ps");
}

TEST(Fatal, ProgramBodyPrintsTheMessageAndGivesStatusOne) {
    // The bodies capture nothing, which is what lets a lambda convert to a plain function pointer.
    // The reserve case asks for more than max_size(), so it throws std::length_error and not
    // std::bad_alloc; both must end in the same message and status.
    struct Case {
        void (*body)();
        std::string printed;
        int status;
    } cases[] = {
        {[] { fatal("ERROR: Output directory does not exist.\n"); }, "ERROR: Output directory does not exist.\n", 1},
        {[] { throw std::bad_alloc(); }, "ERROR: Failed to allocate memory\n", 1},
        {[] { std::vector<int>().reserve(std::numeric_limits<size_t>::max()); }, "ERROR: Failed to allocate memory\n", 1},
        {[] {}, "", 0},
    };
    for (const Case& c : cases) {
        std::FILE* err = std::tmpfile();
        EXPECT_EQ(runProgram(err, c.body), c.status);
        std::rewind(err);
        // The buffer is cut to the count read, so a body that prints nothing compares equal to "".
        std::string printed(256, '\0');
        printed.resize(std::fread(printed.data(), 1, printed.size(), err));
        EXPECT_EQ(printed, c.printed);
        std::fclose(err);
    }
}

TEST(Allocation, FailureEndsTheRunWithTheCallersMessage) {
    std::vector<uint8_t> v;
    // The size is above the vector's max_size(), so the request fails at once without using up
    // real memory.
    EXPECT_EQ(fatalMessage([&] { assignOr(v, std::numeric_limits<size_t>::max(), uint8_t{0}, "ERROR: Cannot allocate memory.\n"); }),
              "ERROR: Cannot allocate memory.\n");
    assignOr(v, 3, uint8_t{7}, "unused");
    EXPECT_EQ(v, (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(allocateOr("unused", [] { return 5; }), 5);
}

TEST(OutputFile, CreatesAppendsAndEndsTheRunOnFailure) {
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    const std::string path = dir / "f.txt";
    {
        OutputFile f(folder, path, "no");
        std::fputs("one\n", f.get());
        f.close();
        f.close();  // closing twice does nothing
    }
    {
        // The first file was closed before this one opens, so its line is already in the file and
        // the append lands after it.
        OutputFile f(folder, path, "no", OutputFile::Mode::append, 0);
        std::fputs("two\n", f.get());
        f.close();
    }
    EXPECT_EQ(readFile(path), "one\ntwo\n");
    {
        // No close() here: the file's scope just ends, and the old two lines must be gone.
        OutputFile f(folder, path, "no");  // create replaces
    }
    EXPECT_EQ(readFile(path), "");

    // A message that names the file stays as it is; one that does not is
    // followed by the path and the reason.
    const std::string missing = dir.path + "/missing/f.txt";
    EXPECT_EQ(fatalMessage([&] { OutputFile f(folder, missing, "ERROR: Can't output " + missing + "\n"); }),
              "ERROR: Can't output " + missing + "\n");
    EXPECT_EQ(fatalMessage([&] { OutputFile f(folder, missing, "ERROR: Cannot open temporary file.\n"); }),
              "ERROR: Cannot open temporary file.\n" + missing + ": No such file or directory\n");
    // A device under the name is never written through (nor removed).
    OutputFolder elsewhere;
    // The message holds "x" but not the path /dev/null, so the path and the reason are added.
    EXPECT_EQ(fatalMessage([&] { OutputFile f(elsewhere, "/dev/null", "ERROR: Can't output\"x\"\n"); }),
              "ERROR: Can't output\"x\"\n/dev/null: File exists\n");
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A write that cannot reach the disk (a file size limit here) is found at
// close, not lost.
TEST(OutputFile, AFailedWriteEndsTheRunAtClose) {
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    // By default SIGXFSZ kills the process. Ignored, it lets the write fail with EFBIG, the "File
    // too large" expected below.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = fatalMessage([&] {
        OutputFile f(folder, dir / "big.txt", "full disk\n");
        // The text is 21 bytes against a limit of 4. stdio may hold it in its buffer, so the error
        // need not show before the flush at close.
        std::fputs("more than four bytes\n", f.get());
        f.close();
    });
    // The limit holds for the whole process, so it is lifted before any expectation can fail and
    // print.
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(message, "full disk\nERROR: " + (dir / "big.txt") + ": File too large\n");
    EXPECT_EQ(fatalMessage([&] {
                  OutputFile f(folder, dir / "x.txt", "ERROR: failed " + (dir / "x.txt") + "\n");
                  f.fail();
              }),
              "ERROR: failed " + (dir / "x.txt") + "\n");
}

TEST(PartJoiner, JoinsTheWrittenPartsInOrderAndRemovesEveryPart) {
    TempDir dir;
    OutputFolder folder;
    const std::vector<std::string> parts = {dir / "p1", dir / "p2", dir / "p3", dir / "p4"};
    writeText(parts[0], "a\r\nb");
    writeText(parts[1], "left by an earlier run\n");
    // parts[2] was never written (the part's chromosome had no segment).
    writeText(parts[3], "c\n");
    std::FILE* console = std::tmpfile();
    const std::string combined = dir / "all.ps";
    // The flags select parts 1, 3 and 4. Part 2 exists but has flag 0, so its text is left out;
    // part 3 is flagged but absent and adds nothing.
    joinParts(folder, console, combined, parts, {1, 0, 1, 1}, [](FILE* out) { std::fputs("%!prologue\n", out); });
    // "a\r\nb" becomes "a\nb\n": the carriage return is dropped and the unended last line gets its
    // newline, so "c" starts on its own line.
    EXPECT_EQ(readFile(combined), "%!prologue\na\nb\nc\n");
    // Part 2 must be gone too, although it was not joined.
    for (const std::string& p : parts) EXPECT_FALSE(std::filesystem::exists(p)) << p;
    std::rewind(console);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, console), nullptr);
    EXPECT_EQ(std::string(line), "Writing " + combined + "\n");
    std::fclose(console);
}

TEST(PartJoiner, NoPartGivesNoFileAndAnUnwritableFileEndsTheRun) {
    TempDir dir;
    OutputFolder folder;
    std::FILE* console = std::tmpfile();
    writeText(dir / "old", "stale\n");
    // The existing part has flag 0 and the flagged one does not exist, so nothing is left to join.
    // The combined file is not created, yet the stale part is still removed.
    joinParts(folder, console, dir / "none.txt", {dir / "old", dir / "never"}, {0, 1});
    EXPECT_FALSE(std::filesystem::exists(dir / "none.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "old"));

    writeText(dir / "p", "x\n");
    const std::string combined = dir.path + "/missing/all.txt";
    // The message already names the combined file, so no path or reason follows it.
    EXPECT_EQ(fatalMessage([&] { joinParts(folder, console, combined, {dir / "p"}, {1}); }),
              "ERROR: Can't output " + combined + "\n");
    std::fclose(console);
}
