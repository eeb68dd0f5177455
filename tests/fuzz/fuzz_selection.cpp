// Fuzzes the reading of one answer at the patient-selection prompt.  The first
// byte picks the pool size (0 to 255); the rest is the line as typed.  Besides
// crashes it checks what every answer must give: chosen patients in range,
// ascending and each once; an out-of-range number printed as a bare decimal;
// a range going down printed as its two numbers in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/selections.h"

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int poolSize = data[0];
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool atEnd = line.empty() && (data[0] & 1);
    const trevasc::Selection s = trevasc::parseSelection(line, atEnd, poolSize);
    bool anyDigit = false;
    for (char c : line) anyDigit = anyDigit || isDigit(c);
    switch (s.kind) {
        case trevasc::Selection::end:
            if (!(atEnd || line.empty() || line[0] == '\n' || line[0] == '\r')) std::abort();
            break;
        case trevasc::Selection::lone0:
            if (line[0] != '0') std::abort();
            break;
        case trevasc::Selection::noDigit:
            if (anyDigit) std::abort();
            break;
        case trevasc::Selection::outOfRange: {
            if (s.number.empty() || !s.patients.empty()) std::abort();
            for (char c : s.number)
                if (!isDigit(c)) std::abort();
            if (s.number.size() > 1 && s.number[0] == '0') std::abort();
            if (s.number.size() < 10) {
                const long v = std::stol(s.number);
                if (v >= 1 && v <= poolSize) std::abort();
            }
            break;
        }
        case trevasc::Selection::downRange: {
            // "A-B" with B below A, both in range, as bare decimals.
            const size_t dash = s.number.find('-');
            if (dash == std::string::npos || dash == 0 || dash + 1 == s.number.size() || !s.patients.empty())
                std::abort();
            const long a = std::stol(s.number.substr(0, dash)), b = std::stol(s.number.substr(dash + 1));
            if (!(b < a) || b < 1 || a > poolSize) std::abort();
            break;
        }
        case trevasc::Selection::chosen:
            if (s.patients.empty()) std::abort();
            for (size_t i = 0; i < s.patients.size(); ++i) {
                if (s.patients[i] < 0 || s.patients[i] >= poolSize) std::abort();
                if (i > 0 && s.patients[i] <= s.patients[i - 1]) std::abort();
            }
            break;
    }
    return 0;
}
