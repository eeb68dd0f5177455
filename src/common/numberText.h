// Numbers given as text by the user: on the command line and at the prompts.
#pragma once

#include <optional>
#include <string_view>

namespace trevasc {

// A decimal number filling the whole text: an optional sign, digits with an
// optional point, an optional exponent.  Nothing else is accepted: no blanks,
// no hexadecimal, no "inf" or "nan", no number beyond the range of a double.
std::optional<double> finiteNumber(std::string_view text);

// A cutoff in cM: a finite number of at least 0 (--cutoff and the prompt
// take the same ones).
bool isCutoff(double cM);

// The answer at the cutoff prompt, a line as read (its line end included or
// not): a cutoff as --cutoff takes it, with blanks around it and the unit
// "cM" after it allowed ("  4 cM").  Anything else gives nothing.
std::optional<double> cutoffAnswer(std::string_view line);

}  // namespace trevasc
