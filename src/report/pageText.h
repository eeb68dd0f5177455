// Small writers of page text shared by the report pages: numbers formatted
// with to_chars (no printf per value) and the few SVG elements they draw.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/htmlReport.h"

namespace trevasc::report::page {

inline void appendInt(std::string& out, long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A number with a fixed count of decimals; not-a-number and infinities as
// words, so a damaged value shows as such.
inline void appendFixed(std::string& out, double v, int decimals) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

// A drawing coordinate: one decimal, finite values only.
inline void appendCoord(std::string& out, double v) {
    if (!std::isfinite(v)) v = 0;
    const double r = std::round(v * 10) / 10;
    appendFixed(out, r == 0 ? 0.0 : r, 1);
}

// A position in bp with thousands separators, as people read it.
inline void appendBp(std::string& out, long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
    const int digits = static_cast<int>(r.ptr - buf);
    if (v < 0) out += '-';
    for (int i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += buf[i];
    }
}


inline double mb(int64_t bp) { return static_cast<double>(bp) / 1e6; }

inline void svgText(std::string& out, double x, double y, const char* cls, const char* anchor, std::string_view text) {
    out += "<text x=\"";
    appendCoord(out, x);
    out += "\" y=\"";
    appendCoord(out, y);
    out += '"';
    if (cls != nullptr) {
        out += " class=\"";
        out += cls;
        out += '"';
    }
    if (anchor != nullptr) {
        out += " text-anchor=\"";
        out += anchor;
        out += '"';
    }
    out += '>';
    appendEscaped(out, text);
    out += "</text>";
}

inline void svgRect(std::string& out, double x, double y, double w, double h, const char* fill, const char* extra = nullptr) {
    out += "<rect x=\"";
    appendCoord(out, x);
    out += "\" y=\"";
    appendCoord(out, y);
    out += "\" width=\"";
    appendCoord(out, w);
    out += "\" height=\"";
    appendCoord(out, h);
    out += "\" fill=\"";
    out += fill;
    out += '"';
    if (extra != nullptr) {
        out += ' ';
        out += extra;
    }
    out += "/>";
}

// A <line> up to the closing quote of its last coordinate; the caller adds
// the other attributes and "/>".
inline void svgLineStart(std::string& out, double x1, double y1, double x2, double y2) {
    out += "<line x1=\"";
    appendCoord(out, x1);
    out += "\" y1=\"";
    appendCoord(out, y1);
    out += "\" x2=\"";
    appendCoord(out, x2);
    out += "\" y2=\"";
    appendCoord(out, y2);
    out += '"';
}

inline void svgLine(std::string& out, double x1, double y1, double x2, double y2, const char* cls) {
    svgLineStart(out, x1, y1, x2, y2);
    out += " class=\"";
    out += cls;
    out += "\"/>";
}

}  // namespace trevasc::report::page
