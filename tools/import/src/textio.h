// Small shared pieces of trevasc-import: the fatal error, a text reader that
// takes plain or gzip-compressed files alike, field splitting and number parsing.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace imp {

// Ends the run: main prints the message verbatim to standard error and returns 1.
struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
