// The console and the run's log: the log has every message whole and in the
// order written, quiet or not, the text written before its file existed
// first; a quiet console shows only the warnings; the summary reaches the
// log and standard output, and a reader gone from a pipe does not end the
// program; a log that cannot be written whole is reported at close.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/console.h"
#include "common/consoleLog.h"
#include "common/outputFolder.h"
#include "testkit.h"

using namespace trevasc;
using testkit::readFile;
using testkit::TempDir;

namespace {

// The whole content of a stream written so far.
std::string contentOf(FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int ch = std::fgetc(stream); ch != EOF; ch = std::fgetc(stream)) text += static_cast<char>(ch);
    return text;
}

}  // namespace

// Text written before the file exists is held and written first; the
// folder's observer may write to the log while the file is being created
// (the journal's removal line), and its text keeps its place.
TEST(ConsoleLog, HeldTextFirstThenAsItComes) {
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    ConsoleLog log;
    log.write("read the inputs\n");
    folder.setObserver([&](const std::string& name) {
        log.write("about to create " + name + "\n");
        return true;
    });
    ASSERT_EQ(log.open(folder, dir / "run.log"), 0);
    EXPECT_TRUE(log.isOpen());
    log.write("wrote the results\n");
    EXPECT_EQ(log.close(), 0);
    EXPECT_EQ(readFile(dir / "run.log"),
              "read the inputs\nabout to create run.log\nwrote the results\n");
}

// A folder in the way: the log is not created, the run ends naming it.
TEST(ConsoleLog, ALogThatCannotBeCreatedEndsTheRun) {
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    std::filesystem::create_directory(dir / "run.log");
    ConsoleLog log;
    log.write("held\n");
    EXPECT_EQ(testkit::fatalMessage([&] { openRunLog(log, folder, dir / "run.log"); }),
              "ERROR: Cannot write " + (dir / "run.log") + ": Is a directory\n");
    EXPECT_FALSE(log.isOpen());
}

// A write the disk does not take (a file size limit here) is found at close:
// told on the error stream when given, else only in the result.
TEST(ConsoleLog, AFailedWriteIsReportedAtClose) {
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 4;
    for (const bool told : {true, false}) {
        ConsoleLog log;
        ASSERT_EQ(log.open(folder, dir / "run.log"), 0);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        log.write("more than four bytes\n");
        char* told_text = nullptr;
        size_t told_size = 0;
        FILE* errors = open_memstream(&told_text, &told_size);
        const bool closed = closeRunLog(log, told ? errors : nullptr);
        setrlimit(RLIMIT_FSIZE, &before);
        std::fclose(errors);
        EXPECT_FALSE(closed);
        EXPECT_EQ(std::string(told_text, told_size),
                  told ? "ERROR: Cannot write " + (dir / "run.log") + ": File too large\n" : "");
        std::free(told_text);
    }
}

// Not quiet: every message on the stream and in the log, in one order.
TEST(Console, TheLogHearsEveryMessageInOrder) {
    FILE* stream = std::tmpfile();
    ConsoleLog log;
    {
        Console console(stream, false, &log);
        std::fputs("Cutoff is 2.00 cM\n", console.messages());
        std::fputs("WARNING: a warning\n", console.warnings());
        std::fputs("Writing ", console.messages());
        std::fputs("a file\n", console.messages());
        console.flush();
    }
    EXPECT_EQ(contentOf(stream), "Cutoff is 2.00 cM\nWARNING: a warning\nWriting a file\n");
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    ASSERT_EQ(log.open(folder, dir / "run.log"), 0);
    ASSERT_EQ(log.close(), 0);
    EXPECT_EQ(readFile(dir / "run.log"), "Cutoff is 2.00 cM\nWARNING: a warning\nWriting a file\n");
    std::fclose(stream);
}

// Quiet: the stream shows the warnings and the final line only; the log has
// the messages and warnings interleaved as written, and no final line.
TEST(Console, AQuietConsoleStillLogsEverything) {
    FILE* stream = std::tmpfile();
    ConsoleLog log;
    {
        Console console(stream, true, &log);
        EXPECT_TRUE(console.quiet());
        std::fputs("Annotation file:\ta.txt\n", console.messages());
        std::fputs("\nThe cutoff 'two' is refused", console.warnings());
        std::fputs("Input RHS cutoff in cM:  ", console.messages());
        std::fputs("ERROR: a message\n", console.warnings());
        std::fputs("\nCompleted!\n", console.messages());
        console.quietFinalLine("Completed!\n");
    }
    EXPECT_EQ(contentOf(stream), "\nThe cutoff 'two' is refusedERROR: a message\nCompleted!\n");
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    ASSERT_EQ(log.open(folder, dir / "run.log"), 0);
    ASSERT_EQ(log.close(), 0);
    EXPECT_EQ(readFile(dir / "run.log"),
              "Annotation file:\ta.txt\n\nThe cutoff 'two' is refusedInput RHS cutoff in cM:  ERROR: a message\n"
              "\nCompleted!\n");
    std::fclose(stream);
}

// The summary goes to its stream and to the end of the log; a pipe whose
// reader has gone takes nothing, and the program goes on (no SIGPIPE).
TEST(Console, TheSummaryReachesTheLogEvenWhenItsReaderHasGone) {
    FILE* stream = std::tmpfile();
    ConsoleLog log;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    FILE* gone = fdopen(ends[1], "w");
    ASSERT_NE(gone, nullptr);
    {
        Console console(stream, false, &log);
        std::fputs("\nCompleted!\n", console.messages());
        console.writeSummary(gone, "trevasc: finished analysis.txt\n");
        FILE* out = std::tmpfile();
        console.writeSummary(out, "log: out/trevasc.log\n");
        EXPECT_EQ(contentOf(out), "log: out/trevasc.log\n");
        std::fclose(out);
    }
    std::fclose(gone);
    EXPECT_EQ(contentOf(stream), "\nCompleted!\n");
    TempDir dir;
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir.path), 0);
    ASSERT_EQ(log.open(folder, dir / "run.log"), 0);
    ASSERT_EQ(log.close(), 0);
    EXPECT_EQ(readFile(dir / "run.log"), "\nCompleted!\ntrevasc: finished analysis.txt\nlog: out/trevasc.log\n");
    std::fclose(stream);
}
