// A small writer of HTML and SVG elements into a string, for the parts of the
// report page: start tags with attributes in the order they are given,
// escaped text, end tags, and the SVG shapes of the pictures with their
// coordinates at one decimal (page::appendCoord).  It adds no whitespace,
// reorders nothing and checks no nesting: the bytes are exactly the calls, so
// a part written through it reads as the page it writes.
//
//   w.tag("td").attr("class", "n").attrInt("data-v", rank).open();
//   w.integer(rank);
//   w.close("td");                        // <td class="n" data-v="3">3</td>
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "report/htmlReport.h"
#include "report/pageText.h"

namespace trevasc::report {

// A point of an SVG polygon.
struct SvgPoint {
    double x = 0;
    double y = 0;
};

class HtmlWriter {
public:
    explicit HtmlWriter(std::string& out) : out_(out) {}

    // The text written so far.
    std::string& str() { return out_; }

    // Start tags: tag(name) writes "<name", the attributes follow, and
    // open() (">", content follows) or selfClosed() ("/>") ends the tag.
    HtmlWriter& tag(std::string_view name) {
        out_ += '<';
        out_ += name;
        return *this;
    }
    // name="value", the value escaped.
    HtmlWriter& attr(std::string_view name, std::string_view value) {
        attrBegin(name);
        appendEscaped(out_, value);
        return attrEnd();
    }
    HtmlWriter& attrInt(std::string_view name, long long value) {
        attrBegin(name);
        page::appendInt(out_, value);
        return attrEnd();
    }
    // A number with a fixed count of decimals (NaN and infinities as words).
    HtmlWriter& attrFixed(std::string_view name, double value, int decimals) {
        attrBegin(name);
        page::appendFixed(out_, value, decimals);
        return attrEnd();
    }
    // A drawing coordinate: one decimal.
    HtmlWriter& attrCoord(std::string_view name, double value) {
        attrBegin(name);
        page::appendCoord(out_, value);
        return attrEnd();
    }
    // An attribute without a value, such as hidden.
    HtmlWriter& flag(std::string_view name) {
        out_ += ' ';
        out_ += name;
        return *this;
    }
    // An attribute whose value is written piece by piece between the two:
    // name=" ... ".  The pieces go through text(), raw() or the numbers.
    HtmlWriter& attrBegin(std::string_view name) {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        return *this;
    }
    HtmlWriter& attrEnd() {
        out_ += '"';
        return *this;
    }
    HtmlWriter& open() {
        out_ += '>';
        return *this;
    }
    HtmlWriter& selfClosed() {
        out_ += "/>";
        return *this;
    }
    // "</name>".
    HtmlWriter& close(std::string_view name) {
        out_ += "</";
        out_ += name;
        out_ += '>';
        return *this;
    }
    // <name>text</name>, the text escaped.
    HtmlWriter& element(std::string_view name, std::string_view text) {
        tag(name).open();
        appendEscaped(out_, text);
        return close(name);
    }

    // Content.  text() escapes; raw() writes markup or constant text as given.
    HtmlWriter& text(std::string_view text) {
        appendEscaped(out_, text);
        return *this;
    }
    HtmlWriter& raw(std::string_view markup) {
        out_ += markup;
        return *this;
    }
    HtmlWriter& raw(char c) {
        out_ += c;
        return *this;
    }
    HtmlWriter& integer(long long value) {
        page::appendInt(out_, value);
        return *this;
    }
    HtmlWriter& fixed(double value, int decimals) {
        page::appendFixed(out_, value, decimals);
        return *this;
    }
    // A position in bp with thousands separators.
    HtmlWriter& bp(long long value) {
        page::appendBp(out_, value);
        return *this;
    }
    HtmlWriter& coord(double value) {
        page::appendCoord(out_, value);
        return *this;
    }

    // SVG shapes.  A null class or anchor leaves its attribute out.
    // <text x y class text-anchor>text</text>
    HtmlWriter& svgText(double x, double y, const char* cls, const char* anchor, std::string_view text);
    // <rect x y width height fill fill-opacity/>; a null opacity leaves it out.
    HtmlWriter& rect(double x, double y, double width, double height, const char* fill,
                     const char* opacity = nullptr);
    // <line x1 y1 x2 y2 class/>
    HtmlWriter& line(double x1, double y1, double x2, double y2, const char* cls);
    // name="x,y x,y ..."
    HtmlWriter& attrPoints(std::string_view name, std::initializer_list<SvgPoint> points);

    // Path data inside a d="..." attribute: "Mx y", "Hx", "vdy", "Z".
    HtmlWriter& moveTo(double x, double y) {
        out_ += 'M';
        page::appendCoord(out_, x);
        out_ += ' ';
        page::appendCoord(out_, y);
        return *this;
    }
    HtmlWriter& horizontalTo(double x) {
        out_ += 'H';
        page::appendCoord(out_, x);
        return *this;
    }
    HtmlWriter& verticalBy(double dy) {
        out_ += 'v';
        page::appendCoord(out_, dy);
        return *this;
    }
    HtmlWriter& closePath() {
        out_ += 'Z';
        return *this;
    }

private:
    std::string& out_;
};

}  // namespace trevasc::report
