// The manual page keeps every character of the help as written: roff's own characters
// (backslashes, a dot or an apostrophe that begins a line, hyphens) are escaped, and the page of
// a listing that holds them renders without a warning to the same words.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "manPage.h"

namespace {

using trevasc::cli::OptionKind;
using trevasc::cli::OptionListing;
using trevasc::cli::Program;
using trevasc::cli::ProgramListing;

TEST(ManPage, RoffTextEscapesWhatRoffWouldRead) {
    struct Case {
        const char* text;
        const char* roff;
    };
    const std::array cases{
        Case{"plain words", "plain words"},
        Case{"--min-snps", "\\-\\-min\\-snps"},
        Case{"C:\\maps", "C:\\emaps"},
        Case{".bim and .fam", "\\&.bim and .fam"},      // a leading dot would be a request
        Case{"'rs' IDs", "\\&'rs' IDs"},                // and so would a leading apostrophe
        Case{"a.b 'c'", "a.b 'c'"},                     // only at the beginning of a line
        Case{"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(manpages::roffText(c.text), c.roff) << c.text;
}

// The rendering of `page` by groff (plain text without bold or underlining, no adjusting, no
// hyphenation), its warnings in `warnings`; empty when groff is not there.
std::string rendered(const std::string& page, std::string& warnings) {
    const std::string dir = ::testing::TempDir();
    const std::string source = dir + "/manpage_test.1", text = dir + "/manpage_test.txt", log = dir + "/manpage_test.log";
    std::ofstream(source) << page;
    const std::string command = "groff -man -Tascii -P-cbou -ww -rHY=0 -dAD=l " + source + " >" + text + " 2>" + log;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(text), err(log);
    warnings.assign(std::istreambuf_iterator<char>(err), {});
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ManPage, APageOfRoffCharactersRendersAsWritten) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
    ProgramListing listing;
    listing.program = Program::trevascSim;
    listing.summary = "a summary";
    listing.usage = "trevasc-sim --out DIR [options]";
    listing.description = ".dots and 'quotes' at line starts\n\nC:\\path\\to and --dashes";
    listing.closing = "'last' words";
    OptionListing option;
    option.kind = OptionKind::value;
    option.name = "--map";
    option.valueName = "MAP";
    option.help = ".map files with a \\ in them";
    option.heading = "Genetic map:";
    listing.options.push_back(option);

    std::string warnings;
    const std::string text = rendered(manpages::manPage(listing, "9.9"), warnings);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(warnings, "");
    for (const char* words : {".dots and 'quotes' at line starts", "C:\\path\\to and --dashes", "'last' words",
                              "--map MAP", ".map files with a \\ in them", "Genetic map", "trevasc-sim - a summary",
                              "trevasc-sim --out DIR [options]"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

}  // namespace
