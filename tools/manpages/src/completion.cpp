// The bash completion of a program (see completion.h).
#include "completion.h"

#include <string_view>
#include <vector>

namespace manpages {

namespace cli = trevasc::cli;

namespace {

// Builds the text of a bash script that completes one program's command line. The loop in
// bashCompletion turns the option listing into a list of names and one case arm per option that
// takes a value, and fixed script text is then wrapped around these pieces. When run, the script
// works out which option the typed word follows, then looks for an earlier "--", and only then
// picks that option's arm or falls back to option names and operands.
enum class ValueCompletion { files, folders, words, none };

// What an option's value is completed with, by its value name.
ValueCompletion valueCompletion(const std::string& valueName) {
    // Names are compared whole and before the search for "|", so FILE|DIR is a choice of two
    // words, not a file; CM or an empty name gives none.
    if (valueName == "FILE" || valueName == "MAP" || valueName == "PREFIX") return ValueCompletion::files;
    if (valueName == "DIR") return ValueCompletion::folders;
    if (valueName.find('|') != std::string::npos) return ValueCompletion::words;
    return ValueCompletion::none;
}

// compgen -W splits its list at blanks, so YES|NO must become YES NO to give two candidates.
std::string wordsOf(const std::string& valueName) {
    std::string words = valueName;
    for (char& c : words)
        if (c == '|') c = ' ';
    return words;
}

// A bash function name for the program: "_trevasc_import".
std::string functionName(const std::string& program) {
    std::string name = "_" + program;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += separator;
        text += word;
    }
    return text;
}

// The lines that complete an operand, indented by `indent` spaces.
std::string operandLines(bool takesOperands, size_t indent) {
    const std::string margin(indent, ' ');
    if (!takesOperands) return margin + "COMPREPLY=()\n";
    // mapfile -t takes one candidate per line, so a file name with blanks stays whole; compopt has
    // readline treat the candidates as file names, for instance adding a slash after a folder.
    return margin + "compopt -o filenames 2>/dev/null\n" + margin + "mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n";
}

}  // namespace

std::string bashCompletion(const cli::ProgramListing& program) {
    const std::string name = cli::programName(program.program);
    std::vector<std::string> names, takingValues;
    std::string valueCases;
    for (const cli::OptionListing& option : program.options) {
        if (!option.shortName.empty()) names.push_back(option.shortName);
        names.push_back(option.name);
        // A flag's names are still offered, but the word after it falls to the script's last arm
        // like any other.
        if (option.kind != cli::OptionKind::value) continue;
        // These names form the arm that steps over a value: if --map takes one, the "--" in "--map
        // -- x" is its value and does not end the options. With no names the arm is left out,
        // since bash rejects a case arm without a pattern.
        takingValues.push_back(option.name);
        valueCases += "        " + option.name + ")\n";
        switch (valueCompletion(option.valueName)) {
            case ValueCompletion::files:
                valueCases += "            compopt -o filenames 2>/dev/null\n"
                              "            mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n";
                break;
            case ValueCompletion::folders:
                valueCases += "            compopt -o filenames 2>/dev/null\n"
                              "            mapfile -t COMPREPLY < <(compgen -d -- \"$cur\") ;;\n";
                break;
            case ValueCompletion::words:
                valueCases += "            mapfile -t COMPREPLY < <(compgen -W \"" + wordsOf(option.valueName) +
                              "\" -- \"$cur\") ;;\n";
                break;
            case ValueCompletion::none:
                // The arm is needed even with nothing to offer: without it the value would reach
                // the last arm and get option names or operands.
                valueCases += "            COMPREPLY=() ;;\n";
                break;
        }
    }
    // Words that skip the word after them: the options that take a value as the next word.
    const std::string skipValues = takingValues.empty() ? std::string()
                                                        : "            " + joined(takingValues, "|") +
                                                              ")\n"
                                                              "                [[ ${COMP_WORDS[i + 1]} != = ]] && (( i++ )) ;;\n";
    const std::string function = functionName(name);
    // bash runs the first arm that matches, so the value arms must come before "*)". "--map=ma"
    // arrives as three words, which puts the option two words back; right after the "=" it is one
    // word back, and cur is emptied so that it filters nothing out.
    return "# bash completion of " + name + ", made from its option table at build time.\n" +
           function + "() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} option=\"\" i\n"
           "    COMPREPLY=()\n"
           "    # The option whose value is being typed: the word before, or, for\n"
           "    # --name=VALUE (bash cuts the word at \"=\"), the word before the \"=\".\n"
           "    if [[ $cur == = ]]; then\n"
           "        option=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "        cur=\"\"\n"
           "    elif (( COMP_CWORD > 1 )) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then\n"
           "        option=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    elif (( COMP_CWORD > 0 )); then\n"
           "        option=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    fi\n"
           "    # Words after \"--\" are operands; a value is never an option.\n"
           "    for (( i = 1; i < COMP_CWORD; i++ )); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "            --)\n" +
           operandLines(program.takesOperands, 16) +
           "                return ;;\n" +
           skipValues +
           "        esac\n"
           "    done\n"
           "    case $option in\n" +
           valueCases +
           "        *)\n"
           "            if [[ $cur == -* ]]; then\n"
           "                mapfile -t COMPREPLY < <(compgen -W \"" + joined(names, " ") + "\" -- \"$cur\")\n"
           "            else\n" +
           operandLines(program.takesOperands, 16) +
           "            fi ;;\n"
           "    esac\n"
           "}\n"
           "complete -F " + function + " " + name + "\n";
}

}  // namespace manpages
