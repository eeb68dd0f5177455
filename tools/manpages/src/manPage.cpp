// The manual page of a program (see manPage.h).
#include "manPage.h"

#include <array>
#include <cctype>

namespace manpages {

namespace cli = trevasc::cli;

namespace {

// Turns a program's listing into the roff source of its manual page, section by section in a fixed
// order. Text from the listing goes through roffText on its way into the page, with paragraphs
// handling blocks of several lines and optionTag the names of an option. This array sets which
// programs SEE ALSO can name, and in what order.
constexpr std::array kSuite{cli::Program::trevasc, cli::Program::pellun, cli::Program::trevascImport,
                            cli::Program::trevascSim};

// The help's lines as roff text lines; a blank line starts a new paragraph.
std::string paragraphs(std::string_view text) {
    std::string roff;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        // The request is added without roffText, which would protect its dot and print it as text.
        // "a\n\nb" becomes the lines a, .PP and b.
        roff += line.find_first_not_of(' ') == std::string_view::npos ? std::string(".PP") : roffText(line);
        roff += '\n';
        start = end + 1;
    }
    return roff;
}

// The names of an option as the tag of its paragraph: "\-h, \-\-help",
// "\-\-cutoff \fICM\fR" (names bold, the value name italic).
std::string optionTag(const cli::OptionListing& option) {
    std::string tag = "\\fB";
    if (!option.shortName.empty()) tag += roffText(option.shortName) + "\\fR, \\fB";
    tag += roffText(option.name) + "\\fR";
    if (!option.valueName.empty()) tag += " \\fI" + roffText(option.valueName) + "\\fR";
    return tag;
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

std::string roffText(std::string_view text) {
    std::string roff;
    // "\&" prints nothing but keeps the dot from beginning the line. Only the first character of
    // the text is checked, so paragraphs has to split at line breaks before calling.
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) roff += "\\&";
    for (const char c : text) {
        if (c == '\\') roff += "\\e";
        else if (c == '-') roff += "\\-";
        else roff += c;
    }
    return roff;
}

std::string manPage(const cli::ProgramListing& program, std::string_view version) {
    const std::string name = cli::programName(program.program);
    std::string page = ".\\\" The manual page of " + name + ", made from its option table at build time.\n";
    // Upper case comes before escaping, as the other order would also change the letter of an
    // escape such as "\e".
    page += ".TH " + roffText(upperCase(name)) + " 1 \"\" \"" + roffText(name) + " " + roffText(version) +
            "\" \"User Commands\"\n";
    page += ".SH NAME\n" + roffText(name) + " \\- " + roffText(program.summary) + "\n";

    std::string_view usage = program.usage;
    // .B already prints the name in bold, so "trevasc-sim --out DIR" leaves "--out DIR" for the
    // line below it; a usage of just the name adds no line.
    if (usage.starts_with(name)) usage.remove_prefix(name.size());
    page += ".SH SYNOPSIS\n.B " + roffText(name) + "\n";
    if (usage.find_first_not_of(' ') != std::string_view::npos)
        page += roffText(usage.substr(usage.find_first_not_of(' '))) + "\n";

    if (!program.description.empty()) page += ".SH DESCRIPTION\n" + paragraphs(program.description);

    page += ".SH OPTIONS\n";
    for (const cli::OptionListing& option : program.options) {
        // A heading as a subsection, without its colon; "Options:" only repeats the section's name.
        std::string_view heading = option.heading;
        if (heading.ends_with(':')) heading.remove_suffix(1);
        if (!heading.empty() && heading != "Options") page += ".SS " + roffText(heading) + "\n";
        // .TP takes the next line as the tag and what follows as the indented text, so the tag
        // must stay on one line.
        page += ".TP\n" + optionTag(option) + "\n" + roffText(option.help) + "\n";
    }

    if (!program.closing.empty()) page += ".SH NOTES\n" + paragraphs(program.closing);

    page += ".SH SEE ALSO\n";
    std::string others;
    for (const cli::Program other : kSuite) {
        if (other == program.program) continue;
        // The comma lands at the end of the previous entry's line, as in "(1),", so the last entry
        // has none.
        if (!others.empty()) others += ",\n";
        others += ".BR " + roffText(cli::programName(other)) + " (1)";
    }
    return page + others + "\n";
}

}  // namespace manpages
