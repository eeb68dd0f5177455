// Small shared pieces of trevasc-import: a text reader that takes plain or
// gzip-compressed files alike, field splitting and number parsing. Faults end
// the run through the suite's one fatal error (common/error.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace imp {

// Reads a text file line by line (plain, gzip or bgzip); a line ending "\r\n" loses its "\r".
class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
  bool open(const std::string& path);  // false when the file cannot be opened
  bool next(std::string_view& line);   // false at the end of the file
  long lineNumber() const { return lineNo_; }

 private:
  void* fp_ = nullptr;     // htsFile*
  char* buf_ = nullptr;    // kstring_t storage
  size_t len_ = 0, cap_ = 0;
  long lineNo_ = 0;
};

// Splits at runs of spaces and tabs; leading and trailing blanks give no field.
void splitBlanks(std::string_view line, std::vector<std::string_view>& fields);

// Whole-field parses: false when the field holds anything but the number.
bool parseInt64(std::string_view s, int64_t& value);
bool parseDouble(std::string_view s, double& value);

std::string_view trimBlanks(std::string_view s);
bool endsWith(std::string_view s, std::string_view tail);

}  // namespace imp
