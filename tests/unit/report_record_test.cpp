// The run record's JSON and the output journal that lets a run remove what an
// earlier (finished or killed) run wrote, and nothing else.
#include "report/runRecord.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace trevasc::report;
using trevasc::OutputFolder;

namespace {

// Hands out an empty directory under the test's temporary folder, so leftovers of an earlier test
// run cannot change the listings and counts below. The path goes to the shell within single
// quotes, so a name must not hold a single quote.
std::string freshDir(const std::string& name) {
    const std::string dir = testing::TempDir() + name;
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    return dir;
}

// Creates the file or replaces its content. The stream is a temporary that closes at the end of
// the statement, so the text is written out before the next step looks at the file.
void touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }

// stat follows links, so a link whose target is gone counts as absent.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The names come in the order ls gives them. The expected lists put capitals before small letters,
// as the C locale sorts. The -A brings in dot files but leaves out "." and "..", so an unexpected
// hidden file would show as well.
std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> out;
    FILE* p = popen(("ls -A '" + dir + "'").c_str(), "r");
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        // fgets keeps the line end, which has to go before names are compared.
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        out.push_back(s);
    }
    pclose(p);
    return out;
}

TEST(RunRecord, Json) {
    RunRecord r;
    r.program = "trevasc";
    r.version = "1.0";
    r.date = "2026-12-20T14:05:09Z";
    r.commandLine = {"trevasc", "analysis \"x\".txt"};
    r.settings = {RecordValue::str("annotation file", "ann.txt"), RecordValue::num("large gap bp", 300000LL),
                  RecordValue::num("suspected genotyping error rate", 0.01)};
    r.cutoff = 2.5;
    // The second size, -1, stands for an unknown one and must come out as null, not as a number.
    r.inputs = {{"annotation file", "ann.txt", 120}, {"genotypes", "gone.txt", -1}};
    // The 3 appears in the JSON under removed_calls of the screening, not in the pool's own entry,
    // whose size of 2 is the number of its samples.
    r.pools = {{"PatientPool", {"P1", "P2"}, 3}};
    r.screeningRate = 0.01;
    // One backslash in the name becomes two in the JSON; reading the record back has to turn them
    // into one again.
    r.files = {"a.txt", "b\\c"};
    EXPECT_EQ(recordJson(r),
              "{\n"
              "  \"program\": \"trevasc\",\n"
              "  \"version\": \"1.0\",\n"
              "  \"date\": \"2026-12-20T14:05:09Z\",\n"
              "  \"command_line\": [\n"
              "    \"trevasc\",\n"
              "    \"analysis \\\"x\\\".txt\"\n"
              "  ],\n"
              "  \"settings\": {\n"
              "    \"annotation file\": \"ann.txt\",\n"
              "    \"large gap bp\": 300000,\n"
              "    \"suspected genotyping error rate\": 0.01\n"
              "  },\n"
              "  \"cutoff_cM\": 2.5,\n"
              "  \"inputs\": [\n"
              "    {\n"
              "      \"role\": \"annotation file\",\n"
              "      \"path\": \"ann.txt\",\n"
              "      \"bytes\": 120\n"
              "    },\n"
              "    {\n"
              "      \"role\": \"genotypes\",\n"
              "      \"path\": \"gone.txt\",\n"
              "      \"bytes\": null\n"
              "    }\n"
              "  ],\n"
              "  \"pools\": [\n"
              "    {\n"
              "      \"name\": \"PatientPool\",\n"
              "      \"size\": 2,\n"
              "      \"samples\": [\n"
              "        \"P1\",\n"
              "        \"P2\"\n"
              "      ]\n"
              "    }\n"
              "  ],\n"
              "  \"screening\": {\n"
              "    \"suspected_error_rate\": 0.01,\n"
              "    \"screened\": true,\n"
              "    \"removed_calls\": {\n"
              "      \"PatientPool\": 3\n"
              "    }\n"
              "  },\n"
              "  \"warnings\": [],\n"
              "  \"files\": [\n"
              "    \"a.txt\",\n"
              "    \"b\\\\c\"\n"
              "  ]\n"
              "}\n");
    // The names must survive the round trip unchanged, since a later run removes files by what the
    // record says.
    EXPECT_EQ(recordedFiles(recordJson(r)), r.files);
}

TEST(OutputJournal, ASecondRunRemovesWhatTheFirstWroteAndNothingElse) {
    const std::string dir = freshDir("journal_rerun");
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir), 0);
    std::vector<std::string> warnings;
    touch(dir + "/mine.txt");  // the user's own file
    {
        // The block ends the first journal's life before a second one opens on the same folder, as
        // two runs in a row would.
        OutputJournal j;
        bool ok = false;
        // begin returns how many files it removed; a folder without record or journal gives 0, and
        // the user's file does not count.
        EXPECT_EQ(j.begin(folder, warnings, ok), 0u);
        ASSERT_TRUE(ok);
        for (const char* name : {"QZ_a.txt", "QZ_a_chr001.txt", "QZ_b.ps"}) {
            // A name is noted before its file is created, so a run killed between the two leaves a
            // name without a file rather than a file nobody knows of.
            ASSERT_TRUE(j.willCreate(name));
            touch(dir + "/" + name);
        }
        ASSERT_TRUE(j.willCreate("QZ_a.txt"));             // noted once
        std::remove((dir + "/QZ_a_chr001.txt").c_str());  // a part joined and removed
        EXPECT_EQ(j.existingFiles(), (std::vector<std::string>{"QZ_a.txt", "QZ_b.ps"}));
        RunRecord r;
        r.files = j.existingFiles();
        ASSERT_TRUE(j.finish(recordJson(r)));
    }
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"QZ_a.txt", "QZ_b.ps", "mine.txt", "trevasc_run.json"}));
    OutputJournal j;
    bool ok = false;
    // The two are QZ_a.txt and QZ_b.ps, taken from the record. The old record goes as well but is
    // not counted, and a new journal takes its place.
    EXPECT_EQ(j.begin(folder, warnings, ok), 2u);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"mine.txt", "trevasc_run.journal"}));
    j.abandon();  // nothing of it exists: the journal goes too
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"mine.txt"}));
    EXPECT_TRUE(warnings.empty());
}

TEST(OutputJournal, AKilledRunIsClearedByTheNext) {
    const std::string dir = freshDir("journal_killed");
    OutputFolder folder;
    ASSERT_EQ(folder.open(dir), 0);
    std::vector<std::string> warnings;
    {
        // A run that dies: its journal stays as the kill left it.
        OutputJournal j;
        bool ok = false;
        j.begin(folder, warnings, ok);
        ASSERT_TRUE(j.willCreate("tempFile000.txt"));
        touch(dir + "/tempFile000.txt");
        ASSERT_TRUE(j.willCreate("QZ_001_RHSdata_PatientPool_chr001.ps"));  // noted, not yet created
        j.markInterrupted(15);
    }
    // Created after the name was noted, so the next run finds it through the journal although the
    // first one never saw it exist.
    touch(dir + "/QZ_001_RHSdata_PatientPool_chr001.ps");
    // A record naming files outside the directory, links, names that are
    // not this program's or that hold a line end is not followed.
    touch(dir + "/trevasc_run.json",
          "{\"files\": [\"../outside.txt\", \"/etc/hostname\", \"..\", \"QZ_x.txt\", \"QZ_link.txt\", "
          "\"notes.txt\", \"QZ_a\\nnotes.txt\"]}");
    touch(dir + "/QZ_x.txt");
    touch(dir + "/notes.txt");
    // The link is named in the record and starts like the program's own files, so its being a link
    // is what must keep it in place.
    std::filesystem::create_symlink(dir + "/notes.txt", dir + "/QZ_link.txt");
    // Lies one level above the directory, just where "../outside.txt" in the record would lead.
    touch(testing::TempDir() + "outside.txt");
    OutputJournal j;
    bool ok = false;
    // Two files come from the journal, tempFile000.txt and the PatientPool one, and one from the
    // record, QZ_x.txt. Both sources must therefore be read, not just the first found.
    EXPECT_EQ(j.begin(folder, warnings, ok), 3u);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"QZ_link.txt", "notes.txt", "trevasc_run.journal"}));
    EXPECT_TRUE(exists(testing::TempDir() + "outside.txt"));
    ASSERT_TRUE(j.willCreate("QZ_new.txt"));
    touch(dir + "/QZ_new.txt");
    EXPECT_EQ(j.existingFiles(), std::vector<std::string>{"QZ_new.txt"});
    j.abandon();  // a failed run keeps its journal while its files exist
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"QZ_link.txt", "QZ_new.txt", "notes.txt", "trevasc_run.journal"}));
    // Names that are not followed are passed over silently.
    EXPECT_TRUE(warnings.empty());
}

// A record or journal that is a pipe, a link or too large is not read: a
// warning says so and nothing it names is removed.
TEST(OutputJournal, ARecordOrJournalThatIsNoSmallRegularFileIsNotRead) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> make;
        const char* warning;
    } cases[] = {
        {"pipe", [](const std::string& dir) { ASSERT_EQ(::mkfifo((dir + "/trevasc_run.journal").c_str(), 0600), 0); },
         "not a regular file"},
        {"link", [](const std::string& dir) {
             touch(dir + "/list", "QZ_a.txt\n");
             std::filesystem::create_symlink(dir + "/list", dir + "/trevasc_run.journal");
         }, "not a regular file"},
        {"large", [](const std::string& dir) {
             std::string text = "QZ_a.txt\n";
             // One byte over the limit. The first line still names QZ_a.txt, so reading even the
             // beginning of the journal could cost that file.
             text.resize(static_cast<size_t>(kMaxRecordBytes) + 1, 'x');
             touch(dir + "/trevasc_run.journal", text);
         }, "larger than 16 MB"},
    };
    // The pipe has no writer, so an ordinary blocking open for reading would hang the test instead
    // of failing it.
    for (const Case& c : cases) {
        const std::string dir = freshDir(std::string("journal_") + c.what);
        OutputFolder folder;
        ASSERT_EQ(folder.open(dir), 0);
        c.make(dir);
        // The link's and the large file's text name this file; it must exist for a wrong removal
        // to show.
        touch(dir + "/QZ_a.txt");
        std::vector<std::string> warnings;
        OutputJournal j;
        bool ok = false;
        EXPECT_EQ(j.begin(folder, warnings, ok), 0u) << c.what;
        // An unreadable old journal does not keep the new run from starting its own.
        EXPECT_TRUE(ok) << c.what;
        ASSERT_EQ(warnings.size(), 1u) << c.what;
        EXPECT_NE(warnings[0].find(dir + "/trevasc_run.journal is not read: it is " + c.warning), std::string::npos)
            << warnings[0];
        EXPECT_TRUE(exists(dir + "/QZ_a.txt")) << c.what;
        EXPECT_EQ(folder.entry("trevasc_run.journal"), OutputFolder::Entry::regular) << c.what;  // replaced
    }
}

TEST(OutputJournal, ProgramOutputNames) {
    for (const char* name : {"QZ_001_RHSdata_PatientPool.ps", "Probability_GeneIsInRegionFor_St001.ps", "report.html",
                             "candidate_regions.bed", "runs_PatientPool.tsv", "tempFileRepeat003.txt",
                             "trevasc_run.json.part", "GraphOfErrors.ps", "cutoff_sweep.tsv"})
        EXPECT_TRUE(isProgramOutputName(name)) << name;
    // The journal holds one name per line, so a name with a line end could pass for two. The last
    // name shows that containing report.html is not enough.
    for (const char* name : {"notes.txt", "QZ_a\nb", "QZ_a b", "../QZ_a", "QZ_/a", "", ".", "my_report.html"})
        EXPECT_FALSE(isProgramOutputName(name)) << name;
}

}  // namespace
