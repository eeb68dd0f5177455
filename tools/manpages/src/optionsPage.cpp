// The options reference of the user guide (see optionsPage.h).
#include "optionsPage.h"

#include <algorithm>
#include <cctype>

namespace manpages {

namespace cli = trevasc::cli;

namespace {

// The names of an option as its help shows them, in code: "`-h`, `--help`", "`--cutoff CM`".
// A "|" in a value name (YES|NO) is escaped, as a table cell needs it even in code.
std::string optionNames(const cli::OptionListing& option) {
    std::string names;
    if (!option.shortName.empty()) names += "`" + option.shortName + "`, ";
    names += "`" + option.name;
    if (!option.valueName.empty()) names += " " + option.valueName;
    names += "`";
    std::string cell;
    for (const char c : names) cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

// The synopsis: the usage line and the further usage lines that open the description (indented
// lines); `description` is left with the rest.
std::string synopsis(std::string_view usage, std::string_view& description) {
    std::string block = "```text\n" + std::string(usage) + "\n";
    while (description.starts_with(' ')) {
        const size_t end = std::min(description.find('\n'), description.size());
        const std::string_view line = description.substr(0, end);
        block += line.substr(line.find_first_not_of(' '));
        block += '\n';
        description.remove_prefix(std::min(end + 1, description.size()));
    }
    while (description.starts_with('\n')) description.remove_prefix(1);
    return block + "```\n";
}

// A block of help text shown as written (its lines and blank lines kept).
std::string shownAsWritten(std::string_view text) {
    std::string block = "```text\n";
    block += text;
    if (!text.ends_with('\n')) block += '\n';
    return block + "```\n";
}

}  // namespace

std::string markdownCell(std::string_view text) {
    std::string cell;
    for (const char c : text) {
        if (c == '|') cell += "\\|";
        else if (c == '\n') cell += ' ';
        else if (c == '\\' || c == '*' || c == '<' || c == '`') {
            cell += '\\';
            cell += c;
        } else cell += c;
    }
    return cell;
}

std::string optionsPage(std::span<const cli::ProgramListing> programs) {
    std::string page =
        "# Every option\n\n"
        "<!-- Written by trevasc-manpages --options-page from the programs' option table; do not edit:\n"
        "     run tests/e2e/scripts/options_page.py --update after changing an option. -->\n\n"
        "The options of the four programs, as their `--help` and manual pages (`man trevasc`) list\n"
        "them. What the options do together is told in the pages of the [user guide](README.md).\n";
    page += "\n";
    for (const cli::ProgramListing& program : programs) {
        const std::string name = cli::programName(program.program);
        page += "- [" + name + "](#" + name + ")\n";
    }
    for (const cli::ProgramListing& program : programs) {
        const std::string name = cli::programName(program.program);
        page += "\n## " + name + "\n\n";
        std::string summary = markdownCell(program.summary);  // the manual page's name line, as a sentence
        if (!summary.empty()) summary[0] = char(std::toupper(static_cast<unsigned char>(summary[0])));
        page += summary + ".\n\n";
        std::string_view description = program.description;
        page += synopsis(program.usage, description);
        if (!description.empty()) page.append("\n").append(shownAsWritten(description));
        bool tableOpen = false;
        for (const cli::OptionListing& option : program.options) {
            // A heading of the help begins a table of its own; the options before the first heading form one too.
            if (!tableOpen || !option.heading.empty()) {
                std::string_view title = option.heading;
                if (title.ends_with(':')) title.remove_suffix(1);
                page += "\n";
                if (!title.empty() && title != "Options") page += "### " + markdownCell(title) + "\n\n";
                page += "| Option | What it does |\n| --- | --- |\n";
                tableOpen = true;
            }
            page += "| " + optionNames(option) + " | " + markdownCell(option.help) + " |\n";
        }
        if (!program.closing.empty()) page.append("\n").append(shownAsWritten(program.closing));
    }
    return page;
}

}  // namespace manpages
