// Fields and numbers of the blank-separated text tables (genetic maps, PLINK
// files, sample lists): field splitting and whole-field number parsing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace trevasc {

// Splits at runs of spaces and tabs; leading and trailing blanks give no field.
void splitBlanks(std::string_view line, std::vector<std::string_view>& fields);

// Whole-field parses: false when the field holds anything but the number.
bool parseInt64(std::string_view s, int64_t& value);
bool parseDouble(std::string_view s, double& value);

std::string_view trimBlanks(std::string_view s);
bool endsWith(std::string_view s, std::string_view tail);

}  // namespace trevasc
