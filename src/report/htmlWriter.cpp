// The element writer of the report page, and the escaping of text that every
// page uses.
#include "report/htmlWriter.h"

namespace trevasc::report {

// Copies text in stretches: `plain` is the start of the part not yet written, flushed only when a
// character needs replacing. For a<b, i = 1 appends "a" and then the reference, `plain` becomes 2,
// and the append after the loop writes "b".
void appendEscaped(std::string& out, std::string_view text) {
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed the bytes of multi-byte UTF-8 characters would be
        // negative, pass the test below 0x20 and be replaced one by one.
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        const char* ref = nullptr;
        switch (ch) {
            case '&': ref = "&amp;"; break;
            case '<': ref = "&lt;"; break;
            case '>': ref = "&gt;"; break;
            case '"': ref = "&quot;"; break;
            case '\'': ref = "&#39;"; break;
            default:
                if ((ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') || ch == 0x7f) ref = "\xEF\xBF\xBD";
                break;
        }
        if (ref == nullptr) continue;
        out.append(text.data() + plain, i - plain);
        out += ref;
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    // A lower bound only: each replacement is longer than the character it stands for, so the
    // string may still grow.
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

HtmlWriter& HtmlWriter::svgText(double x, double y, const char* cls, const char* anchor, std::string_view text) {
    tag("text").attrCoord("x", x).attrCoord("y", y);
    if (cls != nullptr) attr("class", cls);
    if (anchor != nullptr) attr("text-anchor", anchor);
    open();
    appendEscaped(out_, text);
    return close("text");
}

// `fill` must not be null, unlike `opacity`: it is turned into a string_view, which reads up to
// the terminating zero.
HtmlWriter& HtmlWriter::rect(double x, double y, double width, double height, const char* fill,
                             const char* opacity) {
    tag("rect").attrCoord("x", x).attrCoord("y", y).attrCoord("width", width).attrCoord("height", height);
    attr("fill", fill);
    if (opacity != nullptr) attr("fill-opacity", opacity);
    return selfClosed();
}

// `cls` is written unconditionally and so must not be null, unlike in svgText.
HtmlWriter& HtmlWriter::line(double x1, double y1, double x2, double y2, const char* cls) {
    tag("line").attrCoord("x1", x1).attrCoord("y1", y1).attrCoord("x2", x2).attrCoord("y2", y2);
    return attr("class", cls).selfClosed();
}

HtmlWriter& HtmlWriter::attrPoints(std::string_view name, std::initializer_list<SvgPoint> points) {
    attrBegin(name);
    bool first = true;
    for (const SvgPoint& p : points) {
        // The space goes before each point but the first, so an empty list gives an empty
        // attribute value.
        if (!first) out_ += ' ';
        first = false;
        page::appendCoord(out_, p.x);
        out_ += ',';
        page::appendCoord(out_, p.y);
    }
    return attrEnd();
}

}  // namespace trevasc::report
