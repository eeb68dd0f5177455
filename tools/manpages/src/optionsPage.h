// The options reference of the user guide (docs/guide/options.md), made from
// the same listings as the manual pages: one section per program with its
// synopsis and description, one table per heading of its help (option, what it
// does), and the help after the options.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/optionTable.h"

namespace manpages {

// `text` as the text of a Markdown table cell: "|" escaped, line breaks as
// blanks, and backslashes, "*", "_", "<" and backquotes kept as typed.
std::string markdownCell(std::string_view text);

// The whole page for the programs given, in their order.
std::string optionsPage(std::span<const trevasc::cli::ProgramListing> programs);

}  // namespace manpages
