// Fields and numbers of the blank-separated text tables (see textFields.h).
#include "input/textFields.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trevasc {

// Cuts table lines into fields and parses whole fields as numbers. The fields are views into the
// caller's line and last only as long as its text. The parsers copy a field to a stack buffer
// first, because strtoll and strtod need a closing NUL that a view lacks; on failure they leave
// value untouched.
void splitBlanks(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == n) break;
    size_t j = i;
    while (j < n && line[j] != ' ' && line[j] != '\t') ++j;
    fields.push_back(line.substr(i, j - i));
    i = j;
  }
}

bool parseInt64(std::string_view s, int64_t& value) {
  if (s.empty() || s.size() > 30) return false;
  char tmp[32];
  std::memcpy(tmp, s.data(), s.size());
  tmp[s.size()] = 0;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(tmp, &end, 10);
  // Overflow shows only in errno, which is why it is cleared before the call; the end check
  // refuses "12x".
  if (errno != 0 || *end != 0 || end == tmp) return false;
  value = v;
  return true;
}

bool parseDouble(std::string_view s, double& value) {
  if (s.empty() || s.size() > 60) return false;
  char tmp[64];
  std::memcpy(tmp, s.data(), s.size());
  tmp[s.size()] = 0;
  char* end = nullptr;
  double v = std::strtod(tmp, &end);
  if (*end != 0 || end == tmp) return false;
  // An overflowing number comes back as an infinity, so this bound catches it without errno.
  if (!(v == v) || v > 1e300 || v < -1e300) return false;  // NaN and infinities are no values
  value = v;
  return true;
}

std::string_view trimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace trevasc
