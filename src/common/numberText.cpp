/*
 * Parses numbers typed by the user and refuses whatever is not wholly a finite decimal number. The
 * prompt's answer is first stripped of blanks and its unit, then goes through the same parser and
 * range test.
 */
#include "common/numberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace trevasc {

std::optional<double> finiteNumber(std::string_view text) {
    // from_chars takes no leading plus, so it is dropped here; "+-5" keeps its plus and fails the
    // next test.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty() || !(text[0] == '-' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // "-inf" passes the first-character test and is refused here, as is "4x", where parsing stops
    // early.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool isCutoff(double cM) { return std::isfinite(cM) && cM >= 0; }

std::optional<double> cutoffAnswer(std::string_view line) {
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    // "  4 cM" has become "4 cM" by now and ends as "4"; a bare "cM" keeps its text and fails the
    // parse.
    if (line.size() > 2 && line.substr(line.size() - 2) == "cM") {
        line.remove_suffix(2);
        while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    }
    const std::optional<double> value = finiteNumber(line);
    if (!value || !isCutoff(*value)) return std::nullopt;
    return value;
}

}  // namespace trevasc
