// The options reference keeps every character of the help as written in a Markdown table: the
// characters Markdown would read ("|" ends a cell, "*" and backquotes mark up, "<" opens a tag,
// a backslash escapes) are escaped, and a heading of the help opens a table of its own.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "optionsPage.h"

namespace {

using trevasc::cli::OptionKind;
using trevasc::cli::OptionListing;
using trevasc::cli::Program;
using trevasc::cli::ProgramListing;

TEST(OptionsPage, MarkdownCellEscapesWhatMarkdownWouldRead) {
    struct Case {
        const char* text;
        const char* cell;
    };
    const std::array cases{
        Case{"plain words, --dashes and snake_case", "plain words, --dashes and snake_case"},
        Case{"YES|NO", "YES\\|NO"},                       // a bare "|" would end the cell
        Case{"runs_*.tsv", "runs_\\*.tsv"},               // emphasis
        Case{"`code`", "\\`code\\`"},                     // a code span
        Case{"<pool> names", "\\<pool> names"},           // an HTML tag
        Case{"C:\\maps", "C:\\\\maps"},                   // a backslash stays one
        Case{"two\nlines", "two lines"},                  // a line break would end the row
        Case{"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(manpages::markdownCell(c.text), c.cell) << c.text;
}

OptionListing option(const char* name, const char* valueName, const char* help, const char* heading = "") {
    OptionListing listing;
    listing.kind = valueName[0] == '\0' ? OptionKind::flag : OptionKind::value;
    listing.name = name;
    listing.valueName = valueName;
    listing.help = help;
    listing.heading = heading;
    return listing;
}

TEST(OptionsPage, OneSectionPerProgramAndOneTablePerHeading) {
    ProgramListing program;
    program.program = Program::trevascSim;
    program.summary = "a summary";
    program.usage = "trevasc-sim --out DIR [options]";
    program.description = "  trevasc-sim --help\n\nWrites a cohort.";
    program.closing = "Exit status: 0.";
    program.options = {option("--out", "DIR", "folder to write"),
                       option("--cross", "YES|NO", "a choice", "Genome:"),
                       option("--flag", "", "a flag")};
    const std::vector<ProgramListing> programs{program};
    const std::string page = manpages::optionsPage(programs);
    const std::string section = page.substr(page.find("- [trevasc-sim](#trevasc-sim)\n"));
    EXPECT_EQ(section,
              "- [trevasc-sim](#trevasc-sim)\n"
              "\n## trevasc-sim\n\n"
              "A summary.\n\n"
              "```text\ntrevasc-sim --out DIR [options]\ntrevasc-sim --help\n```\n"
              "\n```text\nWrites a cohort.\n```\n"
              "\n| Option | What it does |\n| --- | --- |\n"
              "| `--out DIR` | folder to write |\n"
              "\n### Genome\n\n| Option | What it does |\n| --- | --- |\n"
              "| `--cross YES\\|NO` | a choice |\n"
              "| `--flag` | a flag |\n"
              "\n```text\nExit status: 0.\n```\n");
}

}  // namespace
