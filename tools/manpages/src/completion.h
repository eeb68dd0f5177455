// The bash completion of a program, made from its help: the names of its
// options after a dash, the values an option takes after it (files for a FILE,
// MAP or PREFIX, folders for a DIR, the words of a value such as YES|NO,
// nothing for a number or a list), and files as operands for a program that
// takes them.  A value given as --name=VALUE is completed too; after "--"
// every word is an operand.
#pragma once

#include <string>

#include "cli/optionTable.h"

namespace manpages {

// The completion script of the program, to be read by bash (the file under
// bash-completion's completions folder named after the program).
std::string bashCompletion(const trevasc::cli::ProgramListing& program);

}  // namespace manpages
