// The option table: every option of a program declared once, and the one
// parser, help text and error lines made from it for trevasc, pellun,
// trevasc-import and trevasc-sim.
//
// An option is declared once, with its names, its value name, its help, the
// programs it belongs to and how its value is checked and stored.  Options
// that two programs share (trevasc and pellun) are one entry of one table.
//
// The parser reads argv[1] .. argv[argc - 1] against a program's table, in
// order, the same way for every program:
//   --name VALUE, --name=VALUE  a long option's name ends at its first "="; its
//                               value is the next argument, whatever it looks like
//   -h                          a short name, only as the whole argument
//   --                          ends the options
//   an operand                  an argument that does not begin with "-", "-"
//                               alone, or any argument after "--"
//   an option given again       its store is called again (a store that keeps
//                               one value keeps the last)
// The first argument that ends the parse decides the result: --help,
// --version, or the first fault (an unknown option, a missing value, a value
// that its store refuses, an operand of a program that takes none).  The
// parser only reads: printing and exiting are left to the program.
//
// The same table lists every option of a program with its value name and
// help (listOptions), for the pages and completions made from it.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevasc::cli {

enum class Program { trevasc, pellun, trevascImport, trevascSim };

// Name of the program as typed on the command line.
const char* programName(Program program);

// A set of programs.
class Programs {
public:
    constexpr Programs() = default;
    constexpr Programs(std::initializer_list<Program> programs) {
        for (const Program program : programs) bits_ |= bit(program);
    }
    constexpr bool contains(Program program) const { return (bits_ & bit(program)) != 0; }

private:
    static constexpr unsigned bit(Program program) { return 1u << static_cast<unsigned>(program); }
    unsigned bits_ = 0;
};

enum class OptionKind {
    value,         // takes a value: --name VALUE or --name=VALUE
    flag,          // takes no value
    help,          // prints the help text
    version,       // prints the version and the build
    endOfOptions,  // "--", listed in the help; the parser ends the options there for every program
};

// Help words that one program adds to an option's help.
struct HelpAddition {
    Program program = Program::trevasc;
    const char* text = nullptr;  // nullptr: none
};

// Why a program of the table refuses an option of the others, in place of
// calling it unknown: "Option '--cutoff' does not apply to pellun (REASON)".
struct Refusal {
    Program program = Program::trevasc;
    const char* reason = nullptr;  // nullptr: no program refuses it
};

// What a table says of an option, whatever it stores into.
struct OptionEntry {
    OptionKind kind = OptionKind::value;
    const char* name = "";            // the long name with its dashes ("--cutoff"); "--" ends the options
    const char* shortName = nullptr;  // "-h"; nullptr: none
    const char* valueName = nullptr;  // the value in the help ("CM"); nullptr for options without a value
    // The help: words wrapped to the program's width, or, for a program whose
    // help keeps the lines as written, lines separated by "\n".
    const char* help = "";
    HelpAddition helpAddition{};
    Programs programs{};
    Refusal refusal{};
    bool emptyIsMissing = false;  // an empty value is "needs a value"; otherwise the store checks it
    const char* heading = nullptr;  // printed in the help before this option (a line such as "Genome:\n")
};

// An option of a table whose programs store their choices into a Target.
template <typename Target>
struct Option : OptionEntry {
    // Stores the value (empty for a flag) of the option `name`; returns the
    // whole error line of a bad value, or an empty text.  It may also end the
    // run by a FatalError (common/error.h).
    using Store = std::string (*)(Target& target, std::string_view name, std::string_view value);
    Store store = nullptr;
};

// How a program lays out its help.
struct HelpLayout {
    size_t indent = 2;            // before every option
    bool alignLongNames = false;  // room for "-h, " before a long name without a short one
    size_t helpColumn = 22;       // where the help of every option begins
    size_t width = 0;             // the help wrapped to lines of at most this width; 0: lines as written
    // An option whose names reach the help column: its help this many spaces
    // after them; 0: on the next line, at the help column.
    size_t gapAfterLongNames = 0;
};

// How one program reads its arguments and words its help and errors.
struct CommandLineRules {
    Program program = Program::trevasc;
    const char* summary = "";    // what the program does, in a few words (the manual page's name line)
    const char* helpIntro = "";  // the help before the options
    const char* helpEnd = "";    // the help after them
    HelpLayout layout{};
    const char* errorPrefix = "ERROR: ";  // begins every error line of the parser
    bool lowerCaseErrors = false;         // "unknown option ..." in place of "Unknown option ..."
    bool takesOperands = true;            // otherwise an operand is an unexpected argument
};

struct ParsedArguments {
    enum class Action {
        run,      // go on with the stored options and `operands`
        help,     // print `text` on standard output, status 0
        version,  // print `text` on standard output, status 0
        error,    // print `text` (one line) on standard error, status 1
    };
    Action action = Action::run;
    std::string text;
    std::vector<std::string> operands;
};

// Stores the value of options[index]; returns the error line or an empty text.
using StoreValue = std::function<std::string(size_t index, std::string_view value)>;

// The parser (see the top of this file).
ParsedArguments parseArguments(const CommandLineRules& rules, std::span<const OptionEntry> options, int argc,
                               const char* const* argv, const StoreValue& store);

// The help text: the intro, each option of the program with its heading, the end.
std::string helpText(const CommandLineRules& rules, std::span<const OptionEntry> options);

// "PROGRAM VERSION\nbuild: BUILD\n".
std::string versionText(Program program);

// An error line of the program's command line as the parser words its own:
// the prefix, `sentence`, and where to look ("; see 'PROGRAM --help'").
std::string commandLineError(const CommandLineRules& rules, std::string_view sentence);

// One option of a program as its help describes it.
struct OptionListing {
    OptionKind kind = OptionKind::value;
    std::string name;       // "--cutoff", or "--" for the end of the options
    std::string shortName;  // "-h", or empty
    std::string valueName;  // "CM", or empty
    std::string help;       // one paragraph, with the program's own additions
    std::string heading;    // the help's heading before the option without its line breaks ("Input (one of):"), or empty
};

// Every option of `program` in the table, in the order of its help.
std::vector<OptionListing> listOptions(Program program, std::span<const OptionEntry> options);

// A program's help in the parts its manual page and its shell completion are
// made of.
struct ProgramListing {
    Program program = Program::trevasc;
    std::string summary;       // the rules' summary
    std::string usage;         // the help's first line without "Usage: "
    std::string description;   // the rest of the help before the options, blank lines between paragraphs
    std::string closing;       // the help after the options
    bool takesOperands = true;  // words that are no option are operands (file names)
    std::vector<OptionListing> options;  // listOptions
};

ProgramListing listProgram(const CommandLineRules& rules, std::span<const OptionEntry> options);

// A table of options that store into a Target.
template <typename Target>
class OptionTable {
public:
    OptionTable(std::initializer_list<Option<Target>> options) : options_(options), entries_(options.begin(), options.end()) {}

    std::span<const OptionEntry> entries() const { return entries_; }

    ParsedArguments parse(const CommandLineRules& rules, Target& target, int argc, const char* const* argv) const {
        return parseArguments(rules, entries_, argc, argv, [&](size_t index, std::string_view value) {
            const Option<Target>& option = options_[index];
            return option.store(target, option.name, value);
        });
    }

    std::string helpText(const CommandLineRules& rules) const { return cli::helpText(rules, entries_); }
    std::vector<OptionListing> list(Program program) const { return listOptions(program, entries_); }
    ProgramListing listing(const CommandLineRules& rules) const { return listProgram(rules, entries_); }

private:
    std::vector<Option<Target>> options_;
    std::vector<OptionEntry> entries_;  // the same options without their stores
};

}  // namespace trevasc::cli
