// The one command-line parser, help layout and error lines of every program,
// made from its option table (see optionTable.h).
#include "cli/optionTable.h"

#include <algorithm>

#include "buildInfo.h"  // TREVASC_VERSION, TREVASC_BUILD

namespace trevasc::cli {

namespace {

using Action = ParsedArguments::Action;

std::string quoted(std::string_view value) {
    std::string text(1, '\'');
    text.append(value);
    text.push_back('\'');
    return text;
}

// A fault that the parser itself finds; `sentence` begins with a capital.
ParsedArguments failure(const CommandLineRules& rules, std::string sentence) {
    // Only an ASCII capital at the front changes, so "Unknown option" becomes "unknown option".
    // The error line of a store never passes through here, so a store has to word its own line in
    // the program's style.
    if (rules.lowerCaseErrors && sentence[0] >= 'A' && sentence[0] <= 'Z') sentence[0] = char(sentence[0] - 'A' + 'a');
    ParsedArguments result;
    result.action = Action::error;
    result.text = commandLineError(rules, sentence);
    return result;
}

// The option named by `name` (a long name) or by the whole argument (a short
// name); the end of the options is no option here.
const OptionEntry* findOption(std::span<const OptionEntry> options, std::string_view name, bool isLong) {
    // The entry is returned by address, and parseArguments subtracts the table's start from it, so
    // this loop has to go by reference and not over copies. If two entries share a name, the first
    // one wins.
    for (const OptionEntry& option : options) {
        // An argument such as "--=x" is cut at its equals sign to the name "--". Without this skip
        // it would match the table's "--" entry and be answered as an option that takes no value,
        // not as an unknown one.
        if (option.kind == OptionKind::endOfOptions) continue;
        const char* own = isLong ? option.name : option.shortName;
        if (own != nullptr && name == own) return &option;
    }
    return nullptr;
}

bool listedFor(const OptionEntry& option, Program program) { return option.programs.contains(program); }

// The reason is tested as well as the program because a default Refusal names trevasc: an entry
// without a refusal would otherwise count as refused by it.
bool refusedBy(const OptionEntry& option, Program program) {
    return option.refusal.reason != nullptr && option.refusal.program == program;
}

std::string helpOf(const OptionEntry& option, Program program) {
    std::string help = option.help;
    if (option.helpAddition.text != nullptr && option.helpAddition.program == program)
        help += option.helpAddition.text;
    return help;
}

// The help as lines: those written, each wrapped to `room` characters (0: as written).
std::vector<std::string> helpLines(std::string_view help, size_t room) {
    std::vector<std::string> lines;
    // The loop ends only after the line that reaches the end of the help, so an empty help still
    // gives one empty line. optionHelp needs that line for the line break after the names.
    for (size_t start = 0;;) {
        const size_t end = std::min(help.find('\n', start), help.size());
        const std::string_view written = help.substr(start, end - start);
        if (room == 0) {
            lines.emplace_back(written);
        } else {
            std::string line;
            for (size_t word = 0; word < written.size();) {
                const size_t wordEnd = std::min(written.find(' ', word), written.size());
                // Two spaces in a row give an empty word, which is passed over, so wrapped text
                // has single spaces between its words.
                if (wordEnd > word) {
                    const std::string_view text = written.substr(word, wordEnd - word);
                    // The 1 is the space before the word. With room 10, "one two three" first
                    // fills "one two" (7); 7 + 1 + 5 = 13 is too much, so "three" opens the next
                    // line. A word longer than the room stands uncut on a line of its own, since
                    // an empty line takes any word.
                    if (!line.empty() && line.size() + 1 + text.size() > room) {
                        lines.push_back(std::move(line));
                        line.clear();
                    }
                    if (!line.empty()) line.push_back(' ');
                    line.append(text);
                }
                word = wordEnd + 1;
            }
            lines.push_back(std::move(line));
        }
        if (end == help.size()) break;
        start = end + 1;
    }
    return lines;
}

// "  -h, --help", "      --cutoff CM", "  --".
std::string namesOf(const HelpLayout& layout, const OptionEntry& option) {
    std::string names(layout.indent, ' ');
    if (option.kind == OptionKind::endOfOptions) return names + option.name;
    if (option.shortName != nullptr)
        names.append(option.shortName).append(", ");
    else if (layout.alignLongNames)
        names.append(std::string_view("-h, ").size(), ' ');
    names.append(option.name);
    if (option.valueName != nullptr) names.append(" ").append(option.valueName);
    return names;
}

std::string optionHelp(const HelpLayout& layout, const OptionEntry& option, Program program) {
    // The width counts the whole line, so the help gets what lies right of its column: 80 - 22 =
    // 58 characters. A width other than 0 has to exceed helpColumn, as the unsigned difference
    // would wrap round.
    const size_t room = layout.width == 0 ? 0 : layout.width - layout.helpColumn;
    const std::vector<std::string> lines = helpLines(helpOf(option, program), room);
    const std::string margin(layout.helpColumn, ' ');
    std::string text = namesOf(layout, option);
    // At least two spaces part the names from the help. With column 22, "      --bfile PREFIX" has
    // 20 characters and just fits, while "      --output-dir DIR" has 22 and does not.
    if (text.size() + 2 <= layout.helpColumn)
        text.resize(layout.helpColumn, ' ');
    else if (layout.gapAfterLongNames > 0)
        text.append(layout.gapAfterLongNames, ' ');
    else
        text.append("\n").append(margin);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text.append(margin);
        text.append(lines[k]).push_back('\n');
    }
    return text;
}

// `text` without the line breaks at its two ends.
std::string trimmedLines(std::string_view text) {
    // Only line breaks are cut, so the spaces that indent a first line, such as a second usage
    // line in listProgram, stay.
    const size_t first = text.find_first_not_of('\n');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of('\n') - first + 1));
}

}  // namespace

const char* programName(Program program) {
    switch (program) {
        case Program::trevasc:
            return "trevasc";
        case Program::pellun:
            return "pellun";
        case Program::trevascImport:
            return "trevasc-import";
        case Program::trevascSim:
            return "trevasc-sim";
    }
    return "trevasc";
}

std::string commandLineError(const CommandLineRules& rules, std::string_view sentence) {
    std::string line = rules.errorPrefix;
    line.append(sentence).append("; see '").append(programName(rules.program)).append(" --help'\n");
    return line;
}

// Values are stored as the arguments are read, so when a later argument is faulty or asks for the
// help, the earlier ones are already in the target. A caller that wants none of them has to reset
// it, as parseCommandLine does.
ParsedArguments parseArguments(const CommandLineRules& rules, std::span<const OptionEntry> options, int argc,
                               const char* const* argv, const StoreValue& store) {
    const Program program = rules.program;
    ParsedArguments result;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // This comes before the test for "--", so a second "--" is an operand. The size test also
        // sends an empty argument this way and makes sure that arg[1] exists below.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (!rules.takesOperands) return failure(rules, "Unexpected argument " + quoted(arg));
            result.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const bool isLong = arg[1] == '-';
        // Only a long name is cut: "--cutoff=2" gives "--cutoff" and "2", and a value such as
        // "a=b" keeps its own equals sign. "-h=1" is looked up uncut and is unknown.
        const size_t equals = isLong ? arg.find('=') : std::string_view::npos;
        const std::string_view name = arg.substr(0, equals);
        const bool hasValue = equals != std::string_view::npos;
        const OptionEntry* option = findOption(options, name, isLong);
        if (option == nullptr || !(listedFor(*option, program) || refusedBy(*option, program)))
            return failure(rules, "Unknown option " + quoted(arg));
        if (!listedFor(*option, program))
            return failure(rules, "Option " + quoted(name) + " does not apply to " + programName(program) + " (" +
                                      option->refusal.reason + ")");
        if (option->kind != OptionKind::value && hasValue)
            return failure(rules, "Option " + quoted(name) + " takes no value");
        // Returning at once leaves later faults unreported. It also means that the stores of help
        // and version entries are never called, so a table may hold nullptr for them.
        if (option->kind == OptionKind::help || option->kind == OptionKind::version) {
            result.action = option->kind == OptionKind::help ? Action::help : Action::version;
            result.text = option->kind == OptionKind::help ? helpText(rules, options) : versionText(program);
            return result;
        }
        std::string_view value;
        if (option->kind == OptionKind::value) {
            if (hasValue)
                value = arg.substr(equals + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return failure(rules, "Option " + quoted(name) + " needs a value");
            if (value.empty() && option->emptyIsMissing)
                return failure(rules, "Option " + quoted(name) + " needs a value");
        }
        // The distance from the table's start is the index under which OptionTable finds the
        // store, so its entries and its stores must keep the same order.
        std::string problem = store(static_cast<size_t>(option - options.data()), value);
        if (!problem.empty()) {
            result.action = Action::error;
            result.text = std::move(problem);
            return result;
        }
    }
    return result;
}

std::string helpText(const CommandLineRules& rules, std::span<const OptionEntry> options) {
    std::string text = rules.helpIntro;
    for (const OptionEntry& option : options) {
        // An option that is passed over takes its heading with it, so a heading belongs on an
        // option that every program with that section lists.
        if (!listedFor(option, rules.program)) continue;
        if (option.heading != nullptr) text += option.heading;
        text += optionHelp(rules.layout, option, rules.program);
    }
    return text + rules.helpEnd;
}

std::string versionText(Program program) {
    return std::string(programName(program)) + " " + TREVASC_VERSION + "\n" + "build: " + TREVASC_BUILD + "\n";
}

std::vector<OptionListing> listOptions(Program program, std::span<const OptionEntry> options) {
    std::vector<OptionListing> listing;
    for (const OptionEntry& option : options) {
        if (!listedFor(option, program)) continue;
        OptionListing entry;
        entry.kind = option.kind;
        entry.name = option.name;
        if (option.shortName != nullptr) entry.shortName = option.shortName;
        if (option.valueName != nullptr) entry.valueName = option.valueName;
        entry.help = helpOf(option, program);
        std::replace(entry.help.begin(), entry.help.end(), '\n', ' ');
        if (option.heading != nullptr) entry.heading = trimmedLines(option.heading);
        listing.push_back(std::move(entry));
    }
    return listing;
}

ProgramListing listProgram(const CommandLineRules& rules, std::span<const OptionEntry> options) {
    ProgramListing listing;
    listing.program = rules.program;
    listing.summary = rules.summary;
    const std::string_view intro = rules.helpIntro;
    // An intro without a line break is all usage: usageEnd is then its size, and the description
    // stays empty.
    const size_t usageEnd = std::min(intro.find('\n'), intro.size());
    std::string_view usage = intro.substr(0, usageEnd);
    if (usage.starts_with("Usage: ")) usage.remove_prefix(std::string_view("Usage: ").size());
    listing.usage = usage;
    listing.description = trimmedLines(intro.substr(usageEnd));
    listing.closing = trimmedLines(rules.helpEnd);
    listing.takesOperands = rules.takesOperands;
    listing.options = listOptions(rules.program, options);
    return listing;
}

}  // namespace trevasc::cli
