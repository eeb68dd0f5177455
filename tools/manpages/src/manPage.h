// The manual page of a program (roff, the man macros), made from its help: the
// name line from the rules' summary, the synopsis from the usage line, the
// description from the help before the options, every option of the table with
// its value name, help and heading, and the help after the options as notes.
#pragma once

#include <string>
#include <string_view>

#include "cli/optionTable.h"

namespace manpages {

// `text` as roff text: backslashes and hyphens escaped, and a line that would
// begin with a control character ('.' or '\'') protected.
std::string roffText(std::string_view text);

// The whole page; `version` goes into its title line, the other programs of
// the suite into SEE ALSO.
std::string manPage(const trevasc::cli::ProgramListing& program, std::string_view version);

}  // namespace manpages
