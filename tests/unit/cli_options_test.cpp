// The command-line parser of trevasc and pellun: where options may stand,
// how values are checked, and which result wins when several arguments
// would end the parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

using namespace trevasc::cli;
using Action = ParseResult::Action;

namespace {

// Puts the program name in front, as main receives it. No null pointer closes the list, so the
// count alone tells the parser where it ends.
ParseResult parse(Program program, std::initializer_list<const char*> args) {
    std::vector<const char*> argv{programName(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return parseCommandLine(program, static_cast<int>(argv.size()), argv.data());
}

ParseResult parseTrevasc(std::initializer_list<const char*> args) { return parse(Program::trevasc, args); }
ParseResult parsePellun(std::initializer_list<const char*> args) { return parse(Program::pellun, args); }

}  // namespace

TEST(CliOptions, OptionsBeforeAfterAndAroundTheFileGiveTheSameRun) {
    // The orders also mix the two ways to give a value, as the next argument and after =, and put
    // -- directly before the file, where it must change nothing.
    const std::vector<ParseResult> orders = {
        parseTrevasc({"--cutoff", "2.5", "--quiet", "--select", "2 7", "a.txt"}),
        parseTrevasc({"a.txt", "--select", "2 7", "--quiet", "--cutoff", "2.5"}),
        parseTrevasc({"--quiet", "a.txt", "--cutoff=2.5", "--select=2 7"}),
        parseTrevasc({"--select", "2 7", "--cutoff", "2.5", "--quiet", "--", "a.txt"}),
        parseTrevasc({"--quiet", "--cutoff", "2.5", "--select", "2 7", "--", "a.txt"}),
    };
    for (const ParseResult& r : orders) {
        ASSERT_EQ(r.action, Action::run) << r.text;
        EXPECT_EQ(r.options.analysisFile, "a.txt");
        EXPECT_EQ(r.options.cutoff, 2.5);
        EXPECT_EQ(r.options.selections, std::vector<std::string>{"2 7"});
        EXPECT_TRUE(r.options.quiet);
        // outputDir is an optional; when the option is not given it stays empty, which differs
        // from a given value.
        EXPECT_FALSE(r.options.outputDir);
    }
}

TEST(CliOptions, EveryValueIsStoredInItsField) {
    const ParseResult r = parseTrevasc({"--output-dir", "res", "--genes=genes.tsv", "--min-snps", "25", "--min-kb",
                                   "500", "--het-calls", "2", "--het-margin=15", "--threads", "4", "a.txt"});
    ASSERT_EQ(r.action, Action::run) << r.text;
    // An empty optional compares unequal to a value, so this fails as well when the option was
    // read but not stored.
    EXPECT_EQ(r.options.outputDir, "res");
    EXPECT_EQ(r.options.genesPath, "genes.tsv");
    EXPECT_EQ(r.options.minSnps, 25);
    EXPECT_EQ(r.options.minKb, 500.0);
    EXPECT_EQ(r.options.hetCalls, 2);
    EXPECT_EQ(r.options.hetMargin, 15);
    EXPECT_EQ(r.options.threads, 4);
    EXPECT_FALSE(r.options.cutoff);
    EXPECT_TRUE(r.options.selections.empty());
    EXPECT_FALSE(r.options.quiet);
}

TEST(CliOptions, PlainFileNameIsAClassicRun) {
    const ParseResult r = parseTrevasc({"analysis.txt"});
    ASSERT_EQ(r.action, Action::run);
    EXPECT_EQ(r.options.analysisFile, "analysis.txt");
    EXPECT_FALSE(r.options.cutoff);
    EXPECT_FALSE(r.options.quiet);
}

// --select appends and --cutoff overwrites, and both work on either side of the file name. The
// answers are kept as typed: 2-4 is not expanded here.
TEST(CliOptions, SelectionsKeepTheirOrderAndALaterValueReplacesAnEarlierOne) {
    const ParseResult r = parseTrevasc({"--select", "3,5", "--cutoff", "1", "a.txt", "--select", "1", "--cutoff", "2",
                                   "--select", "2-4"});
    ASSERT_EQ(r.action, Action::run) << r.text;
    EXPECT_EQ(r.options.selections, (std::vector<std::string>{"3,5", "1", "2-4"}));
    EXPECT_EQ(r.options.cutoff, 2.0);
}

TEST(CliOptions, DoubleDashEndsTheOptions) {
    // After "--" a leading dash is part of a file name.
    ParseResult r = parseTrevasc({"--quiet", "--", "--cutoff"});
    ASSERT_EQ(r.action, Action::run) << r.text;
    EXPECT_EQ(r.options.analysisFile, "--cutoff");
    // After -- the name of an option neither sets it nor asks for a value.
    EXPECT_FALSE(r.options.cutoff);

    r = parseTrevasc({"--", "-x.txt"});
    ASSERT_EQ(r.action, Action::run);
    EXPECT_EQ(r.options.analysisFile, "-x.txt");

    // A lone dash is a file name too; a second "--" is one.
    r = parseTrevasc({"-"});
    ASSERT_EQ(r.action, Action::run);
    EXPECT_EQ(r.options.analysisFile, "-");
}

TEST(CliOptions, NotExactlyOneFileLeavesTheFileEmpty) {
    // The program then ends with its usage message.
    for (const ParseResult& r : {parseTrevasc({}), parseTrevasc({"a.txt", "b.txt"}), parseTrevasc({"--quiet"}),
                                 parseTrevasc({"--cutoff", "2"}), parseTrevasc({"a.txt", "--", "b.txt"}),
                                 parseTrevasc({"--", "--", "a.txt"})}) {
        // This is no error of the parse: the action stays run and the empty file name is the sign.
        // --cutoff 2 has no file because 2 is the value, and the second of two -- counts as a file
        // name, which with a.txt makes two.
        EXPECT_EQ(r.action, Action::run);
        EXPECT_EQ(r.options.analysisFile, "");
    }
}

TEST(CliOptions, CutoffValues) {
    // A row has one of three outcomes: accepted with a value, refused as below 0, or refused as no
    // finite number.
    struct Case {
        const char* value;
        std::optional<double> cutoff;  // empty: refused
        bool negative = false;         // refused as a number below 0
    };
    // A negative cutoff is refused (it was taken: "-1" ran at -1 cM).
    const Case cases[] = {
        {"2", 2.0},     {"2.5", 2.5},   {"-1", {}, true}, {"+2", 2.0},     {".5", 0.5},     {"5.", 5.0},
        {"1e-1", 0.1},  {"0", 0.0},     {"abc", {}},      {"2cM", {}},     {" 2", {}},      {"2 ", {}},
        {"nan", {}},    {"inf", {}},    {"-inf", {}},     {"1e999", {}},   {"0x10", {}},    {"", {}},
        {"+", {}},      {"-", {}},      {"+-2", {}},      {"2,5", {}},     {"--quiet", {}}, {"1e", {}},
        {"-0", -0.0},   {"-1e-300", {}, true},
    };
    // Refused rows include forms that strtod alone would take, such as a leading blank, 0x10, nan
    // and inf. -inf is reported as not finite and not as below 0, so the finite check has to win.
    // -1e-300 shows that the limit is exactly 0, with no tolerance. --quiet is taken as the value
    // and fails as one.
    for (const Case& c : cases) {
        const ParseResult r = parseTrevasc({"--cutoff", c.value, "a.txt"});
        if (c.cutoff) {
            ASSERT_EQ(r.action, Action::run) << c.value << ": " << r.text;
            // -0.0 == 0.0 holds, so for the -0 row this accepts either sign of zero.
            EXPECT_EQ(r.options.cutoff, *c.cutoff) << c.value;
        } else if (c.negative) {
            ASSERT_EQ(r.action, Action::error) << c.value;
            EXPECT_EQ(r.text, std::string("ERROR: --cutoff '") + c.value + "' is below 0 cM; a cutoff is at least 0\n");
        } else {
            ASSERT_EQ(r.action, Action::error) << c.value;
            EXPECT_EQ(r.text, std::string("ERROR: --cutoff '") + c.value + "' is not a finite number of cM\n");
        }
    }
}

TEST(CliOptions, CountsAndLengthsMustBeInRange) {
    struct Case {
        const char* option;
        const char* value;
        const char* error;  // nullptr: accepted
    };
    // The whole message is compared, so a row also fixes which complaint is made. For --threads,
    // 2147483648 does not fit an int yet is reported as too many, +0001025 is judged without its
    // sign and zeros, and -2000 and 0000 count as below 1. --min-snps has no upper limit in its
    // message, so 99999999999999999999 is refused as no whole number.
    const Case cases[] = {
        {"--min-snps", "1", nullptr},
        {"--min-snps", "+30", nullptr},
        {"--min-snps", "0", "ERROR: --min-snps '0' is not a whole number of at least 1\n"},
        {"--min-snps", "-5", "ERROR: --min-snps '-5' is not a whole number of at least 1\n"},
        {"--min-snps", "2.5", "ERROR: --min-snps '2.5' is not a whole number of at least 1\n"},
        {"--min-snps", "99999999999999999999",
         "ERROR: --min-snps '99999999999999999999' is not a whole number of at least 1\n"},
        {"--min-kb", "0", nullptr},
        {"--min-kb", "-0", nullptr},
        {"--min-kb", "1500.5", nullptr},
        {"--min-kb", "-0.1", "ERROR: --min-kb '-0.1' is not a finite number of at least 0\n"},
        {"--min-kb", "inf", "ERROR: --min-kb 'inf' is not a finite number of at least 0\n"},
        {"--min-kb", "1kb", "ERROR: --min-kb '1kb' is not a finite number of at least 0\n"},
        {"--pass-kb", "0", nullptr},
        {"--pass-kb", "3000", nullptr},
        {"--pass-kb", "-1", "ERROR: --pass-kb '-1' is not a finite number of at least 0\n"},
        {"--pass-kb", "nan", "ERROR: --pass-kb 'nan' is not a finite number of at least 0\n"},
        {"--pass-kb", "3 Mb", "ERROR: --pass-kb '3 Mb' is not a finite number of at least 0\n"},
        {"--het-calls", "0", nullptr},
        {"--het-calls", "3", nullptr},
        {"--het-calls", "-1", "ERROR: --het-calls '-1' is not a whole number of at least 0\n"},
        {"--het-calls", "1.5", "ERROR: --het-calls '1.5' is not a whole number of at least 0\n"},
        {"--het-calls", "", "ERROR: --het-calls '' is not a whole number of at least 0\n"},
        {"--het-margin", "1", nullptr},
        {"--het-margin", "0", "ERROR: --het-margin '0' is not a whole number of at least 1\n"},
        {"--het-margin", "20 SNPs", "ERROR: --het-margin '20 SNPs' is not a whole number of at least 1\n"},
        {"--cross-gaps", "yes", nullptr},
        {"--cross-gaps", "No", nullptr},
        {"--cross-gaps", "maybe", "ERROR: --cross-gaps 'maybe' is neither yes nor no\n"},
        {"--cross-gaps", "", "ERROR: --cross-gaps '' is neither yes nor no\n"},
        {"--cross-gaps", "yess", "ERROR: --cross-gaps 'yess' is neither yes nor no\n"},
        {"--threads", "1", nullptr},
        {"--threads", "0", "ERROR: --threads '0' is not a whole number of at least 1\n"},
        {"--threads", "1024", nullptr},
        {"--threads", "1025", "ERROR: --threads '1025' is more than 1024, the most threads a run uses\n"},
        {"--threads", "2147483647", "ERROR: --threads '2147483647' is more than 1024, the most threads a run uses\n"},
        {"--threads", "2147483648", "ERROR: --threads '2147483648' is more than 1024, the most threads a run uses\n"},
        {"--threads", "+0001025", "ERROR: --threads '+0001025' is more than 1024, the most threads a run uses\n"},
        {"--threads", "0000", "ERROR: --threads '0000' is not a whole number of at least 1\n"},
        {"--threads", "-2000", "ERROR: --threads '-2000' is not a whole number of at least 1\n"},
        {"--threads", "four", "ERROR: --threads 'four' is not a whole number of at least 1\n"},
        {"--threads", "", "ERROR: --threads '' is not a whole number of at least 1\n"},
        {"--select", "0", nullptr},
        {"--select", "patients 2 and 7", nullptr},
        {"--select", "two", "ERROR: --select 'two' names no patient number\n"},
        {"--select", "", "ERROR: --select '' names no patient number\n"},
        {"--select", "2\n7", "ERROR: --select holds a line break; give each answer its own --select\n"},
        {"--output-dir", "", "ERROR: Option '--output-dir' needs a value; see 'trevasc --help'\n"},
        {"--genes", "", "ERROR: Option '--genes' needs a value; see 'trevasc --help'\n"},
    };
    for (const Case& c : cases) {
        // The file comes first here, so the option and its value are the last two arguments; an
        // empty value is still an argument of its own.
        const ParseResult r = parseTrevasc({"a.txt", c.option, c.value});
        if (c.error == nullptr) {
            EXPECT_EQ(r.action, Action::run) << c.option << " " << c.value << ": " << r.text;
        } else {
            EXPECT_EQ(r.action, Action::error) << c.option << " " << c.value;
            EXPECT_EQ(r.text, c.error);
        }
    }
    // Upper and lower case are read alike: No and YES work like no and yes. Both programs are
    // tried because the option belongs to each.
    EXPECT_EQ(parseTrevasc({"a.txt", "--cross-gaps", "yes"}).options.crossGaps, true);
    EXPECT_EQ(parseTrevasc({"a.txt", "--cross-gaps=No"}).options.crossGaps, false);
    EXPECT_EQ(parsePellun({"a.txt", "--cross-gaps", "YES"}).options.crossGaps, true);
    EXPECT_FALSE(parseTrevasc({"a.txt"}).options.crossGaps);
    // 0.0 equals -0.0, so this line can't tell the sign; the next one checks that the minus was
    // dropped.
    EXPECT_EQ(parseTrevasc({"a.txt", "--min-kb", "-0"}).options.minKb, 0.0);
    EXPECT_FALSE(std::signbit(*parseTrevasc({"a.txt", "--min-kb", "-0"}).options.minKb));
}

TEST(CliOptions, FaultyArgumentsGiveOneLineNamingThem) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    // Rows that look alike can end differently. --genes= complains that a value is needed, while
    // --cutoff= reads the empty text as a bad number. --version= is refused although nothing
    // follows the =, since the = itself counts as giving a value.
    const Case cases[] = {
        {{"--cutof", "2", "a.txt"}, "ERROR: Unknown option '--cutof'; see 'trevasc --help'\n"},
        {{"a.txt", "-q"}, "ERROR: Unknown option '-q'; see 'trevasc --help'\n"},
        {{"a.txt", "--foo=bar"}, "ERROR: Unknown option '--foo=bar'; see 'trevasc --help'\n"},
        {{"a.txt", "---quiet"}, "ERROR: Unknown option '---quiet'; see 'trevasc --help'\n"},
        {{"a.txt", "--cutoff"}, "ERROR: Option '--cutoff' needs a value; see 'trevasc --help'\n"},
        {{"a.txt", "--output-dir"}, "ERROR: Option '--output-dir' needs a value; see 'trevasc --help'\n"},
        {{"a.txt", "--quiet=yes"}, "ERROR: Option '--quiet' takes no value; see 'trevasc --help'\n"},
        {{"a.txt", "--help=all"}, "ERROR: Option '--help' takes no value; see 'trevasc --help'\n"},
        // The value is the next argument, whatever it looks like.
        {{"--cutoff", "--quiet", "a.txt"}, "ERROR: --cutoff '--quiet' is not a finite number of cM\n"},
        // Only a long option has a value after "="; the first "=" ends its name.
        {{"a.txt", "--=x"}, "ERROR: Unknown option '--=x'; see 'trevasc --help'\n"},
        {{"a.txt", "-h=1"}, "ERROR: Unknown option '-h=1'; see 'trevasc --help'\n"},
        {{"a.txt", "--version="}, "ERROR: Option '--version' takes no value; see 'trevasc --help'\n"},
        {{"a.txt", "--cutoff=1=2"}, "ERROR: --cutoff '1=2' is not a finite number of cM\n"},
        {{"a.txt", "--cutoff="}, "ERROR: --cutoff '' is not a finite number of cM\n"},
        {{"a.txt", "--genes="}, "ERROR: Option '--genes' needs a value; see 'trevasc --help'\n"},
        // A bad value ends the parse before a later unknown option is read.
        {{"--min-snps", "0", "--bogus", "a.txt"}, "ERROR: --min-snps '0' is not a whole number of at least 1\n"},
    };
    for (const Case& c : cases) {
        // Built by hand because parse takes an initializer_list, which can't be made from the
        // vector of a row.
        std::vector<const char*> argv{"trevasc"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ParseResult r = parseCommandLine(Program::trevasc, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(r.action, Action::error) << c.error;
        EXPECT_EQ(r.text, c.error);
    }
}

TEST(CliOptions, PellunRefusesTheOptionsOfTheAnalysisOnly) {
    // The reason in brackets differs by option, and the hint names pellun --help where the other
    // tests expect trevasc --help.
    EXPECT_EQ(parsePellun({"--cutoff", "2", "a.txt"}).text,
              "ERROR: Option '--cutoff' does not apply to pellun (its cutoffs are fixed); see 'pellun --help'\n");
    EXPECT_EQ(parsePellun({"a.txt", "--select=1"}).text,
              "ERROR: Option '--select' does not apply to pellun (it has no selections dialogue); "
              "see 'pellun --help'\n");
    EXPECT_EQ(parsePellun({"a.txt", "--genes", "g.tsv"}).text,
              "ERROR: Option '--genes' does not apply to pellun (it writes no gene table); see 'pellun --help'\n");
    EXPECT_EQ(parsePellun({"a.txt", "--bogus"}).text, "ERROR: Unknown option '--bogus'; see 'pellun --help'\n");
    // Refused before its value is looked for.
    EXPECT_EQ(parsePellun({"a.txt", "--cutoff"}).text,
              "ERROR: Option '--cutoff' does not apply to pellun (its cutoffs are fixed); see 'pellun --help'\n");
    // An empty value doesn't bring up the message about a needed value either; the refusal comes
    // first.
    EXPECT_EQ(parsePellun({"a.txt", "--genes="}).text,
              "ERROR: Option '--genes' does not apply to pellun (it writes no gene table); see 'pellun --help'\n");

    // Options that trevasc has too must still work here, with the value in either form.
    const ParseResult r =
        parsePellun({"--quiet", "a.txt", "--output-dir", "o", "--min-snps=10", "--min-kb", "100", "--het-calls", "1",
                     "--het-margin", "8", "--threads", "2", "--pass-kb=2500"});
    ASSERT_EQ(r.action, Action::run) << r.text;
    EXPECT_TRUE(r.options.quiet);
    EXPECT_EQ(r.options.outputDir, "o");
    EXPECT_EQ(r.options.minSnps, 10);
    EXPECT_EQ(r.options.minKb, 100.0);
    EXPECT_EQ(r.options.hetCalls, 1);
    EXPECT_EQ(r.options.hetMargin, 8);
    EXPECT_EQ(r.options.threads, 2);
    EXPECT_EQ(r.options.passKb, 2500.0);
}

TEST(CliOptions, TheFirstArgumentThatEndsTheParseDecides) {
    // --help ends the parse at once, so --bogus after it is not reported.
    EXPECT_EQ(parseTrevasc({"--help", "--bogus"}).action, Action::help);
    EXPECT_EQ(parseTrevasc({"-h"}).action, Action::help);
    // Two file names do not end the parse, so --version behind them is still reached.
    EXPECT_EQ(parseTrevasc({"a.txt", "b.txt", "--version"}).action, Action::version);
    EXPECT_EQ(parseTrevasc({"--version", "--help"}).action, Action::version);
    EXPECT_EQ(parseTrevasc({"--bogus", "--help"}).action, Action::error);
    // x is refused as soon as it is read, before --version is reached.
    EXPECT_EQ(parseTrevasc({"--cutoff", "x", "--version"}).action, Action::error);
    // After "--" they are file names.
    EXPECT_EQ(parseTrevasc({"--", "--help"}).options.analysisFile, "--help");
}

TEST(CliOptions, HelpNamesEveryOptionOfItsProgram) {
    const std::string t = helpText(Program::trevasc);
    const std::string p = helpText(Program::pellun);
    // rfind with position 0 matches at the very start or not at all, so the usage line must come
    // first.
    EXPECT_EQ(t.rfind("Usage: trevasc [OPTIONS] ANALYSIS_FILE\n", 0), 0u);
    EXPECT_EQ(p.rfind("Usage: pellun [OPTIONS] ANALYSIS_FILE\n", 0), 0u);
    // Names are looked for together with their value names. The end marker is searched with blanks
    // on both sides, because a bare -- occurs in each long option.
    for (const char* option : {"--help", "--version", "--cutoff CM", "--select LIST", "--quiet", "--output-dir DIR",
                               "--genes FILE", "--min-snps N", "--min-kb KB", "--pass-kb KB", "--het-calls N",
                               "--het-margin N", "--cross-gaps YES|NO", "--threads N", "  --  "})
        EXPECT_NE(t.find(option), std::string::npos) << option;
    for (const char* option :
         {"--help", "--version", "--quiet", "--output-dir DIR", "--min-snps N", "--min-kb KB", "--pass-kb KB",
          "--het-calls N", "--het-margin N", "--cross-gaps YES|NO", "--threads N"})
        EXPECT_NE(p.find(option), std::string::npos) << option;
    EXPECT_EQ(p.find("--cutoff CM"), std::string::npos);
    // Walks from line end to line end; the newline is not counted, so 80 characters pass and 81
    // fail.
    for (const std::string& text : {t, p})
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
}

namespace {

// The options of a help text as it lays them out: each option's line (names
// before the help column), its help words joined by single spaces.
std::vector<OptionListing> optionsOfHelp(const std::string& text, size_t helpColumn) {
    std::vector<OptionListing> options;
    std::istringstream lines(text);
    // True while lines at the help column still belong to the last option; a blank line or other
    // text ends that.
    bool inOption = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            inOption = false;
            continue;
        }
        std::string help;
        // An option line starts with a dash to the left of the help column. Help words that begin
        // with a dash at the column itself don't pass for a new option.
        if (first < helpColumn && line[first] == '-') {
            OptionListing option;
            // The names end at two spaces, or with the line when the help begins on the next.
            const size_t namesEnd = std::min(line.find("  ", first), line.size());
            std::istringstream names(line.substr(first, namesEnd - first));
            std::string word;
            names >> word;
            // A three-character word ending in a comma is a short name: from "-h, --help" the
            // first word gives -h, and the second becomes the name.
            if (word.size() == 3 && word.back() == ',') {
                option.shortName = word.substr(0, 2);
                names >> word;
            }
            option.name = word;
            // One more word before the help is the value name, such as CM after --cutoff.
            if (names >> word) option.valueName = word;
            options.push_back(option);
            inOption = true;
            // Empty when the names fill the line; the help then starts on the next line at the
            // help column.
            help = namesEnd < line.size() ? line.substr(namesEnd) : "";
        } else if (inOption && first == helpColumn) {
            help = line.substr(helpColumn);
        } else {
            // Text at another indent, such as a heading, closes the option, so later lines at the
            // help column are not added to it.
            inOption = false;
            continue;
        }
        std::istringstream words(help);
        // Splitting into words drops the padding and line breaks of the layout, so wrapped help
        // can equal the table's single string. back() exists here, since both branches that get
        // this far have an option pushed.
        for (std::string word; words >> word;)
            options.back().help += (options.back().help.empty() ? "" : " ") + word;
    }
    return options;
}

// Gives an empty string for a file that can't be opened, which the ASSERT_FALSE of the test below
// catches.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The table is the one source of the help (and of the pages made later): every
// option of the hand-checked help text is in the program's table with the same
// names, value name and help, in the same order, and the table has no other.
TEST(CliOptions, EveryOptionOfTheHelpTextIsInTheTable) {
    for (const Program program : {Program::trevasc, Program::pellun}) {
        const std::string name = programName(program);
        // The reference is a stored text and not the output of helpText, so a wrong entry in the
        // table can't change both sides. The macro has to give the path of the test data as a
        // string.
        const std::string help = readText(std::string(TREVASC_TEST_DATA) + "/cli/" + name + "_help.txt");
        ASSERT_FALSE(help.empty()) << name;
        // 22 is the column where the help words begin, counted from 0.
        const std::vector<OptionListing> inHelp = optionsOfHelp(help, 22);
        const std::vector<OptionListing> inTable = optionListing(program);
        // Stops on unequal sizes, because the loop indexes both lists with k.
        ASSERT_EQ(inHelp.size(), inTable.size()) << name;
        for (size_t k = 0; k < inHelp.size(); ++k) {
            EXPECT_EQ(inTable[k].name, inHelp[k].name) << name;
            EXPECT_EQ(inTable[k].shortName, inHelp[k].shortName) << inHelp[k].name;
            EXPECT_EQ(inTable[k].valueName, inHelp[k].valueName) << inHelp[k].name;
            EXPECT_EQ(inTable[k].help, inHelp[k].help) << inHelp[k].name;
        }
    }
    // The listing names what each option is.
    const std::vector<OptionListing> pellun = optionListing(Program::pellun);
    // The order is checked at its two ends: help first and the end marker last.
    EXPECT_EQ(pellun.front().kind, OptionKind::help);
    EXPECT_EQ(pellun.back().kind, OptionKind::endOfOptions);
}
