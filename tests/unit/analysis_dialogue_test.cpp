// The patient-selection dialogue: answers that end it or are refused before
// any RHS scan.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/selections.h"

using namespace trevasc;
namespace fs = std::filesystem;

namespace {

// Each call of runSelection prints this first, so the expected texts below hold it once per call.
const std::string kPrompt =
    "\nInput the numbers for the subjects among whom you wish to obtain the RHSs (just hit return to exit) ";

// The stream is rewound so that the dialogue reads from the first byte. The caller closes it.
FILE* streamOf(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// Rewinds first, because the writer leaves the position at the end; the result is everything
// written so far, not just the latest part.
std::string readStream(FILE* f) {
    std::string text;
    std::rewind(f);
    int ch;
    while ((ch = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(ch));
    return text;
}

// Calls runSelection on a pool of 40 patients with typed answers, and compares its messages on
// store.err, the number of calls, the output folder and the selection flags.
class Dialogue : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/plotsdialogXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        store.settings.outputDir = dir;
        store.settings.poolSize[kPatients] = 40;
        store.snps.lastChromosome = 2;
        store.snps.chrStart = {0, 5, 6};
        store.snps.records.resize(6);
        run.selected[kPatients].assign(40, 0);
        run.coveredFraction[kPatients].assign(40, 0.0);
        run.maxOverlapOfChr.assign(1, 0);
        err = std::tmpfile();
        store.err = err;
    }
    void TearDown() override {
        std::fclose(err);
        // Removes root, not settings.outputDir, since LongPathIsRefused points the latter at a
        // folder deeper down.
        fs::remove_all(root);
    }
    // Runs the dialogue on `answers` until it ends; returns standard error.
    std::string dialogue(const std::string& answers, int& calls) {
        FILE* in = streamOf(answers);
        calls = 0;
        // A return of 0 ends the dialogue. The cap of 20 stops one that never ends, and the count
        // of calls then fails the test.
        while (calls < 20) {
            ++calls;
            if (runSelection(store, run, RemovedCalls{}, in) == 0) break;
        }
        std::fclose(in);
        return readStream(err);
    }
    std::vector<std::string> filesInOutput() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(store.settings.outputDir)) out.push_back(e.path().filename());
        return out;
    }

    std::string root;
    Store store;
    trevasc::Run run;
    FILE* err = nullptr;
};

std::string numbers(int from, int to) {
    std::string line;
    for (int i = from; i <= to; ++i) line += std::to_string(i) + " ";
    return line;
}

}  // namespace

TEST_F(Dialogue, AnswersThatEndOrAreRefusedBeforeAnyScan) {
    struct Case {
        std::string answers;
        int calls;
        std::string err;
    };
    // A blank line or the end of input ends the dialogue silently, so "2 7" after a blank line is
    // never read. A lone 0 ends it with "Completed.", whatever follows on the line, but "00" is a
    // refused patient number. One bad number refuses the whole line, as 99 does between 3 and 4.
    // Where two calls are expected and only one line is given, the second call meets the end of
    // input.
    const std::vector<Case> cases = {
        {"", 1, kPrompt},
        {"\n2 7\n", 1, kPrompt},
        {"\r\n", 1, kPrompt},
        {"0\n", 1, kPrompt + "Completed.\n"},
        {"0 3 5\n", 1, kPrompt + "Completed.\n"},
        {"41\n0\n", 2, kPrompt + "\nPatient No. 41 out of range\n" + kPrompt + "Completed.\n"},
        {"00\n", 2, kPrompt + "\nPatient No. 0 out of range\n" + kPrompt},
        {"3, 99, 4\n", 2, kPrompt + "\nPatient No. 99 out of range\n" + kPrompt},
        {"abc\n\n", 2, kPrompt + "\nThe patient number(s) is out of range\n" + kPrompt},
        {"99999999999\n", 2, kPrompt + "\nPatient No. 99999999999 out of range\n" + kPrompt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        // A new stream for each case, as dialogue() returns all that the stream holds.
        std::fclose(err);
        err = std::tmpfile();
        store.err = err;
        int calls = 0;
        EXPECT_EQ(dialogue(c.answers, calls), c.err);
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(filesInOutput().empty());
        // A refused line must leave no patient marked, not even the valid ones typed before the
        // bad number.
        for (uint8_t t : run.selected[kPatients]) ASSERT_EQ(t, 0);
    }
}

TEST_F(Dialogue, SelectionWithTooLongFileNamesIsRefused) {
    // 37 patients: the probability figure's name would be 35 + 6 * 37 = 257
    // characters.  Files already in the folder stay as they are.
    const std::string kept = store.settings.outPath("tempFile000.txt");
    std::ofstream(kept) << "(1)\tkept\n";
    int calls = 0;
    // Three calls: 37 patients, then 40 (35 + 6 * 40 = 275 characters), then the blank line that
    // ends the dialogue.
    const std::string text = dialogue(numbers(1, 37) + "\n" + numbers(1, 40) + "\n\n", calls);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(text, kPrompt +
                        "\nThe file names for these 37 patients would be too long (257 characters, at most 255); "
                        "please choose fewer patients\n" +
                        kPrompt +
                        "\nThe file names for these 40 patients would be too long (275 characters, at most 255); "
                        "please choose fewer patients\n" +
                        kPrompt);
    // The exact list shows both that no file was added and that the old one, named like a
    // temporary RHS file, was not removed.
    EXPECT_EQ(filesInOutput(), std::vector<std::string>{"tempFile000.txt"});
    std::ifstream in(kept);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "(1)\tkept\n");
    for (uint8_t t : run.selected[kPatients]) ASSERT_EQ(t, 0);
}

// For 14 patients the probability figure's name has 35 + 6 * 14 = 119 characters, well under 255,
// so only the length of the folder's path can cause the refusal.
TEST_F(Dialogue, LongPathIsRefused) {
    // The names fit one by one, but the whole path would pass the limit.
    fs::path deep = store.settings.outputDir;
    while (deep.string().size() < 4000) deep /= std::string(200, 'd');
    fs::create_directories(deep);
    store.settings.outputDir = deep.string();
    int calls = 0;
    const std::string text = dialogue("1 2 3 4 5 6 7 8 9 10 11 12 13 14\n\n", calls);
    EXPECT_EQ(calls, 2);
    // The length itself is not compared, only the text on either side of it.
    EXPECT_NE(text.find("\nThe file names for these 14 patients would be too long ("), std::string::npos) << text;
    EXPECT_NE(text.find(" characters, at most 4095); please choose fewer patients\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_empty(deep));
}
