/*
 * Reads small analysis files and checks the settings they leave in a Store, the messages printed
 * and the text of fatal errors. A test joins labelled sections into one text; the fixture writes
 * it to a scratch folder, reads it with the options of the analysis or of the cutoff program, and
 * returns the fatal message, empty when there was none. The Store lives through a whole test, so
 * repeated runs start from what the last one left unless the test resets it. Messages also gather
 * until they are fetched, which is why some calls fetch them and drop the result.
 */
#include <filesystem>
#include <optional>
#include <string>

#include "input/analysisFile.h"
#include "input/lineReader.h"
#include "input/store.h"
#include "testkit.h"

using namespace trevasc;
using testkit::InputTest;

namespace {

class AnalysisFile : public InputTest {
protected:
    void SetUp() override {
        // The base class provides write() and path(), so its SetUp has to run before they are
        // used.
        InputTest::SetUp();
        write("annot.txt", "1\t1\t0.5\trs1\t0.1\n");
        // The genotype and area files stay empty: this stage takes their paths and does not need
        // their contents.
        write("p1.txt", "");
        write("my p 2.txt", "");
        write("c1.txt", "");
        write("excl.txt", "");
        write("target.txt", "");
        std::filesystem::create_directory(path("out"));
    }
    // Each call overwrites the same analysis.txt, and the result is the fatal message, or an empty
    // text when the reader finished. The settings go into the fixture's store, which is not
    // renewed here.
    std::string run(const std::string& text, const InputOptions& options = InputOptions::analysis()) {
        const std::string file = write("analysis.txt", text);
        return fatalOf([&] { readAnalysisFile(store, file, options); });
    }
    std::string p(const std::string& name) const { return path(name); }
};

}  // namespace

TEST_F(AnalysisFile, LabelsInAnyOrderWithFreeTextBetween) {
    // The line with a single colon closes the control pool, so the p1.txt after it is free text
    // and not a second control. Blanks around a path are dropped, but those inside my p 2.txt are
    // kept. The annotation section lists two paths and the first one counts.
    const std::string text = "some free text\n\n::output directory\n" + p("out/") + "\n" + "::control pool\n" +
                             p("c1.txt") + "\n:comment ends the section\n" + p("p1.txt") + "\n" +
                             "::patient pool\n   " + p("p1.txt") + "  \n\n\t" + p("my p 2.txt") + "\n" +
                             "::excluded area file\n\n::annotation file\n" + p("annot.txt") + "\n" + p("c1.txt") +
                             "\n::use large gap\nNOPE\n::suspected genotyping error rate\n0.01\n";
    EXPECT_EQ(run(text), "");
    EXPECT_EQ(store.settings.annotationPath, p("annot.txt"));
    EXPECT_EQ(store.settings.excludedAreaPath, "");
    EXPECT_EQ(store.settings.targetAreaPath, "");
    ASSERT_EQ(store.settings.poolSize[kPatients], 2);
    EXPECT_EQ(store.settings.genotypeFiles[kPatients][0], p("p1.txt"));
    EXPECT_EQ(store.settings.genotypeFiles[kPatients][1], p("my p 2.txt"));
    ASSERT_EQ(store.settings.poolSize[kControls], 1);
    EXPECT_EQ(store.settings.genotypeFiles[kControls][0], p("c1.txt"));
    // The trailing slash of the path in the file is dropped.
    EXPECT_EQ(store.settings.outputDir, p("out"));
    // NOPE counts as NO because only its first two characters are compared; the large gap then
    // becomes 900000000 instead of 300000.
    EXPECT_EQ(store.settings.largeGap, 900000000);
    EXPECT_FLOAT_EQ(static_cast<float>(store.settings.errorRate), 0.01f);
    EXPECT_EQ(store.settings.errorRate, static_cast<double>(0.01f));  // single precision
    // The messages come in a fixed order, whatever the order of the labels. An excluded area label
    // with nothing under it is reported as not set, the same as the missing target label.
    EXPECT_EQ(messages(), "Annotation file:\t" + p("annot.txt") +
                              "\nExcluded area file is not set.\nTarget area file is not set.\n"
                              "Patient pool:\ta total of 2 patients\n\t" +
                              p("p1.txt") + "\n\t" + p("my p 2.txt") +
                              "\nControl pool:\ta total of 1 subjects\n\t" + p("c1.txt") +
                              "\nOutput directory:\t" + p("out") + "\nSusected genotyping error rate:\t0.010\n");
    // No entry of this name may remain in the output directory once the file has been read.
    EXPECT_FALSE(std::filesystem::exists(p("out/____temp____")));
}

TEST_F(AnalysisFile, LabelsCompareOnlyTheirLeadingCharacters) {
    const std::string base = "::annotation file\n" + p("annot.txt") + "\n::patient pool\n" + p("p1.txt") +
                             "\n::control pool\n::output directory\n" + p("out") + "\n";
    // '::excluded area files' still matches; the excluded file wins over the target file.
    EXPECT_EQ(run(base + "::excluded area files\n" + p("excl.txt") + "\n::target area file\n" + p("target.txt") + "\n"),
              "");
    EXPECT_EQ(store.settings.excludedAreaPath, p("excl.txt"));
    EXPECT_EQ(store.settings.targetAreaPath, "");
    std::string m = messages();
    EXPECT_NE(m.find("Excluded area file:\t" + p("excl.txt") + "\n"), std::string::npos);
    // When an excluded file is given, the target file is not mentioned at all, not even as unset.
    EXPECT_EQ(m.find("Target area"), std::string::npos);
    EXPECT_NE(m.find("Control pool is not used.\n"), std::string::npos);
    EXPECT_EQ(store.settings.poolSize[kControls], 0);

    Store fresh;
    // Without a new Store the excluded path of the first run could still be there and hide the
    // target file. The copy also replaces err, so it must point to errFile again before messages()
    // is used.
    store = fresh;
    store.err = errFile;
    // An empty excluded section does not block the target file, and the label still matches with
    // its last two letters missing.
    EXPECT_EQ(run(base + "::excluded area file\n::target area fi\n" + p("target.txt") + "\n"), "");
    EXPECT_EQ(store.settings.targetAreaPath, p("target.txt"));
    EXPECT_NE(messages().find("Target area file:\t" + p("target.txt") + "\n"), std::string::npos);
}

TEST_F(AnalysisFile, SettingsTakeTheRawNextLine) {
    const std::string base = "::annotation file\n" + p("annot.txt") +
                             "\n::excluded area file\n::patient pool\n" + p("p1.txt") +
                             "\n::control pool\n::output directory\n" + p("out//") + "\n";
    // Each tail is appended to the same base text. The YES or NO must start in the first column in
    // capitals, so a leading blank or small letters leave the gap at 300000. The rate takes the
    // number at the start of its line, here 0.25, and text without a number gives 0. A label on
    // the last line has no next line and keeps the default.
    struct Case {
        std::string tail;
        int gap;
        double rate;
    } cases[] = {
        {"::use large gap\nNO\n", 900000000, 0},
        {"::use large gap\nno\n", 300000, 0},
        {"::use large gap\n NO\n", 300000, 0},
        {"::use large gap\nYES\n", 300000, 0},
        {"::use large gap\n\n", 300000, 0},
        {"::use large gap", 300000, 0},
        {"::suspected genotyping error rate\nabc\n", 300000, 0},
        {"::suspected genotyping error rate\n  0.25 per call\n", 300000, 0.25},
        {"::suspected genotyping error rate", 300000, 0},
    };
    // The store is not reset between the cases, so they also show that each run sets the gap and
    // the rate anew: the first leaves 900000000 and the second must bring back 300000.
    for (const Case& c : cases) {
        EXPECT_EQ(run(base + c.tail), "") << c.tail;
        EXPECT_EQ(store.settings.largeGap, c.gap) << c.tail;
        EXPECT_EQ(store.settings.errorRate, c.rate) << c.tail;
        // One slash is removed, not all of them: out// becomes out/.
        EXPECT_EQ(store.settings.outputDir, p("out/"));
    }
}

TEST_F(AnalysisFile, OnlyTheFirstLabelLineCounts) {
    // The second annotation label names a file that does not exist, so using it would show at
    // once. The indented patient label at the end has no files under it and must not disturb the
    // run either.
    const std::string text = "::annotation file\n" + p("annot.txt") + "\n::annotation file\n" + p("missing.txt") +
                             "\n::excluded area file\n::patient pool\n" + p("p1.txt") +
                             "\n::control pool\n::output directory\n" + p("out") + "\n  ::patient pool\n";
    EXPECT_EQ(run(text), "");
    EXPECT_EQ(store.settings.annotationPath, p("annot.txt"));
}

TEST_F(AnalysisFile, CutoffProgramReadsItsOwnLabels) {
    // No excluded-area or control-pool label: no matter for the cutoff program.
    const std::string text = "::annotation file\n" + p("annot.txt") + "\n::patient pool\n" + p("p1.txt") +
                             "\n::output directory\n" + p("out") + "\n::suspected genotyping error rate\n0.5\n" +
                             "::use large gap\nNO\n";
    // This program reads the gap label but not the error rate: the 0.5 in the file leaves the rate
    // at 0, and the messages say nothing of areas, controls or the rate.
    EXPECT_EQ(run(text, InputOptions::cutoffSweep()), "");
    EXPECT_EQ(store.settings.poolSize[kControls], 0);
    EXPECT_EQ(store.settings.errorRate, 0);
    EXPECT_EQ(store.settings.largeGap, 900000000);
    EXPECT_EQ(messages(), "Annotation file:\t" + p("annot.txt") + "\nPatient pool:\ta total of 1 patients\n\t" +
                              p("p1.txt") + "\nOutput directory:\t" + p("out") + "\n");
}

TEST_F(AnalysisFile, DirectoryNamedAsFileIsNotOpened) {
    // On Linux a directory can be opened for reading and fails only at the first read, so a
    // successful open alone does not prove that the path is a file.
    std::filesystem::create_directory(p("adir"));
    const std::string text = "::annotation file\n" + p("adir") + "\n";
    EXPECT_EQ(run(text), "ERROR: Cannot open annotation file.\n" + p("adir") + ": Is a directory\n");
    EXPECT_FALSE(canOpenForReading(p("adir")));
    // The reader is called directly because run() would write a regular file first. For the
    // analysis file itself the message gives no system reason.
    EXPECT_EQ(fatalOf([&] { readAnalysisFile(store, p("adir")); }), "ERROR: Analysis file is not found.\n");
}

TEST_F(AnalysisFile, ThreadsLabelTakesAWholeNumberFromOneTo1024) {
    const std::string base = "::annotation file\n" + p("annot.txt") + "\n::excluded area file\n::patient pool\n" +
                             p("p1.txt") + "\n::control pool\n::output directory\n" + p("out") + "\n";
    struct Case {
        const char* section;  // appended to the file; nullptr: no label
        int threads;          // the count afterwards (set to 5 before)
        const char* error;    // the fatal message, "" for none
    };
    // The whole trimmed line has to be digits, so a sign or a word after the number is refused.
    // The last row is larger than 64 bits can hold and must be an error, not a wrapped count.
    const Case cases[] = {
        {nullptr, 5, ""},
        {"::threads\n", 5, ""},  // an empty section leaves the count
        {"::threads\n  3  \n", 3, ""},
        {"::threads\n1\n", 1, ""},
        {"::threads\n1024\n", 1024, ""},
        {"::threads\n0\n", 5, "ERROR: '::threads' must be a whole number from 1 to 1024, not \"0\".\n"},
        {"::threads\n1025\n", 5, "ERROR: '::threads' must be a whole number from 1 to 1024, not \"1025\".\n"},
        {"::threads\n-2\n", 5, "ERROR: '::threads' must be a whole number from 1 to 1024, not \"-2\".\n"},
        {"::threads\n+2\n", 5, "ERROR: '::threads' must be a whole number from 1 to 1024, not \"+2\".\n"},
        {"::threads\n2 cores\n", 5, "ERROR: '::threads' must be a whole number from 1 to 1024, not \"2 cores\".\n"},
        {"::threads\nall\n", 5, "ERROR: '::threads' must be a whole number from 1 to 1024, not \"all\".\n"},
        {"::threads\n99999999999999999999\n", 5,
         "ERROR: '::threads' must be a whole number from 1 to 1024, not \"99999999999999999999\".\n"},
    };
    for (const Case& c : cases) {
        // Starting from 5 shows that a missing label, an empty section and a refused value all
        // leave the count alone.
        store.settings.threads = 5;
        // A null section must be replaced before it is joined to a std::string or printed, as
        // neither accepts a null pointer.
        EXPECT_EQ(run(base + (c.section != nullptr ? c.section : "")), c.error) << (c.section ? c.section : "none");
        EXPECT_EQ(store.settings.threads, c.threads) << (c.section ? c.section : "none");
        messages();
    }
    // pellun reads the label too.
    store.settings.threads = 5;
    EXPECT_EQ(run(base + "::threads\n2\n", InputOptions::cutoffSweep()), "");
    EXPECT_EQ(store.settings.threads, 2);
}

TEST_F(AnalysisFile, CrossGapsLabelIsYesOrNoInAnyCaseAndTheOptionTakesItsPlace) {
    const std::string base = "::annotation file\n" + p("annot.txt") + "\n::excluded area file\n::patient pool\n" +
                             p("p1.txt") + "\n::control pool\n::output directory\n" + p("out") + "\n";
    // Unlike the large gap label, this one ignores case and surrounding blanks, skips blank lines
    // before its value and refuses other words.
    struct Case {
        const char* section;  // appended to the file; nullptr: no label
        bool cross;           // the setting afterwards (set to the opposite before)
        const char* error;    // the fatal message, "" for none
    };
    const Case cases[] = {
        {nullptr, false, ""},
        {"::RHSs cross large gaps\n", false, ""},
        {"::RHSs cross large gaps\n\n", false, ""},
        {"::RHSs cross large gaps\nYES\n", true, ""},
        {"::RHSs cross large gaps\n  yes  \n", true, ""},
        {"::RHSs cross large gaps\nyEs", true, ""},
        {"::RHSs cross large gaps\nNO\n", false, ""},
        {"::RHSs cross large gaps\nNo\n", false, ""},
        // Blank lines before the value; only the section's first value counts.
        {"::RHSs cross large gaps\n\n\nYES\nNO\n", true, ""},
        {"::RHSs cross large gaps\nYES please\n", false, "ERROR: RHSs cross large gaps 'YES please' is neither YES nor NO.\n"},
        {"::RHSs cross large gaps\nnone\n", false, "ERROR: RHSs cross large gaps 'none' is neither YES nor NO.\n"},
    };
    // Each case runs from both earlier settings, so a missing label or an empty section must
    // actively set false, where the threads label would leave the old value.
    for (const Case& c : cases)
        for (bool before : {false, true}) {
            store.settings.rhsCrossLargeGaps = before;
            const std::string error = run(base + (c.section != nullptr ? c.section : ""));
            EXPECT_EQ(error, c.error) << (c.section ? c.section : "none");
            // After a fatal error the setting is not compared, so cross has no effect in the rows
            // that expect one.
            if (error.empty()) {
                EXPECT_EQ(store.settings.rhsCrossLargeGaps, c.cross) << (c.section ? c.section : "none");
            }
            messages();
        }
    // pellun reads the label too.
    EXPECT_EQ(run(base + "::RHSs cross large gaps\nyes\n", InputOptions::cutoffSweep()), "");
    EXPECT_TRUE(store.settings.rhsCrossLargeGaps);
    // The messages so far are dropped, because the loop below compares the whole text with the
    // notice or with nothing.
    messages();

    // The command line's value takes the place of the label's; the notice
    // shows only when runs cross.
    const char* notice = "RHSs cross large gaps:\tYES, their kb counted without the gaps\n";
    // An empty option means that the command line gave no value and the label's stands. That
    // differs from false, which turns a YES of the label off.
    struct Choice {
        bool label;
        std::optional<bool> option;
        bool cross;
    };
    for (const Choice& c : {Choice{true, std::nullopt, true}, Choice{true, false, false}, Choice{false, true, true},
                            Choice{false, std::nullopt, false}, Choice{false, false, false}}) {
        // The label's result is put straight into the setting, since setCrossGaps works on the
        // store after the file has been read.
        store.settings.rhsCrossLargeGaps = c.label;
        setCrossGaps(store, c.option);
        EXPECT_EQ(store.settings.rhsCrossLargeGaps, c.cross) << c.label;
        EXPECT_EQ(messages(), c.cross ? notice : "") << c.label;
    }
}
