// The element writer of the report page: the exact bytes of each call (the
// page's byte-for-byte goldens rest on them), escaping of attribute values
// and text, attributes in call order, the coordinate format of the shapes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "report/htmlWriter.h"

using trevasc::report::HtmlWriter;

namespace {

// Each case runs its calls on a fresh string and compares every byte, so a change of spacing,
// quoting or attribute order fails even where a browser would show the same picture.
TEST(HtmlWriter, WritesExactlyItsCalls) {
    struct Case {
        const char* what;
        // A callable instead of a fixed argument list, so that a case can chain any calls on the
        // writer it is given.
        std::function<void(HtmlWriter&)> write;
        std::string bytes;
    };
    // These must be constexpr: the lambdas below capture nothing, and may use a local variable
    // only as a constant.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"attributes in call order, none added or sorted",
         [](HtmlWriter& w) { w.tag("tr").attr("z", "1").attrInt("a", -7).flag("hidden").attr("m", "").open(); },
         "<tr z=\"1\" a=\"-7\" hidden m=\"\">"},
        {"attribute values escaped, quotes included",
         [](HtmlWriter& w) { w.tag("g").attr("data-chr", "a\"b' <c>&d").selfClosed(); },
         "<g data-chr=\"a&quot;b&#39; &lt;c&gt;&amp;d\"/>"},
        {"control characters of a value as U+FFFD, tabs kept",
         [](HtmlWriter& w) { w.tag("a").attr("title", std::string("x\0y\tz\x7f", 6)).open(); },
         "<a title=\"x\xEF\xBF\xBDy\tz\xEF\xBF\xBD\">"},
        {"an element's text escaped, raw markup as given",
         [](HtmlWriter& w) { w.element("td", "<b>&").raw("<br>").text("'").close("p"); },
         "<td>&lt;b&gt;&amp;</td><br>&#39;</p>"},
        {"a value written in pieces",
         [](HtmlWriter& w) { w.tag("a").attrBegin("href").raw("#region-").integer(12).attrEnd().open(); },
         "<a href=\"#region-12\">"},
        {"fixed decimals, damaged values as words",
         [](HtmlWriter& w) {
             // Not-finite numbers are written as the words NaN, Infinity and -Infinity, whatever
             // the number of decimals asked for.
             w.tag("td").attrFixed("data-v", 2.5, 6).attrFixed("a", nan, 2).attrFixed("b", -inf, 2).open();
             // 0.125 is exactly halfway in binary and becomes 0.12, so a tie here goes to the even
             // digit, unlike in coord, where 1.25 becomes 1.3.
             w.fixed(0.125, 2).raw(' ').fixed(inf, 1);
         },
         "<td data-v=\"2.500000\" a=\"NaN\" b=\"-Infinity\">0.12 Infinity"},
        {"coordinates at one decimal: no -0.0, not-finite as 0.0",
         [](HtmlWriter& w) {
             // -0.04 rounds to zero and must lose its sign, while -3.96 rounds to -4.0 and keeps
             // it.
             w.coord(-0.04).raw(' ').coord(1.25).raw(' ').coord(-3.96).raw(' ');
             // A coordinate has to remain a number for the shape to be drawn, so here not-finite
             // values become 0.0 and not words.
             w.coord(nan).raw(' ').coord(inf);
         },
         "0.0 1.3 -4.0 0.0 0.0"},
        {"positions with thousands separators",
         [](HtmlWriter& w) { w.bp(0).raw(' ').bp(999).raw(' ').bp(1000).raw(' ').bp(-1234567); },
         "0 999 1,000 -1,234,567"},
        {"text: class and anchor in that order, text escaped",
         [](HtmlWriter& w) { w.svgText(1.04, 2.06, "tick", "middle", "a<b"); },
         "<text x=\"1.0\" y=\"2.1\" class=\"tick\" text-anchor=\"middle\">a&lt;b</text>"},
        {"text without class or anchor",
         [](HtmlWriter& w) { w.svgText(0, -1, nullptr, nullptr, "chr1"); },
         "<text x=\"0.0\" y=\"-1.0\">chr1</text>"},
        {"rect: x, y, width, height, fill, then the opacity",
         [](HtmlWriter& w) { w.rect(1, 2, 3.33, 4.45, "#d62828", "0.35").rect(0, 0, 1, 1, "#fff"); },
         "<rect x=\"1.0\" y=\"2.0\" width=\"3.3\" height=\"4.5\" fill=\"#d62828\" fill-opacity=\"0.35\"/>"
         "<rect x=\"0.0\" y=\"0.0\" width=\"1.0\" height=\"1.0\" fill=\"#fff\"/>"},
        {"line: the two ends, then the class",
         [](HtmlWriter& w) { w.line(1, 2, 3, 4, "grid"); },
         "<line x1=\"1.0\" y1=\"2.0\" x2=\"3.0\" y2=\"4.0\" class=\"grid\"/>"},
        {"polygon points: x,y pairs between spaces",
         [](HtmlWriter& w) { w.tag("polygon").attrPoints("points", {{1, 2}, {3.06, -4}, {5, 6}}).selfClosed(); },
         "<polygon points=\"1.0,2.0 3.1,-4.0 5.0,6.0\"/>"},
        {"path data",
         [](HtmlWriter& w) {
             w.tag("path").attr("fill", "#1f5fa8").attrBegin("d");
             // Between attrBegin and attrEnd the path commands write straight into the open
             // attribute value, so attrEnd must come before the tag is closed. The vertical moves
             // are relative and the horizontal one absolute: from (10, 20) up 5.5 to y 14.5,
             // across to x 12, and down again to y 20, which outlines a bar 2 wide and 5.5 high.
             w.moveTo(10, 20).verticalBy(-5.5).horizontalTo(12).verticalBy(5.5).closePath().attrEnd().selfClosed();
         },
         "<path fill=\"#1f5fa8\" d=\"M10.0 20.0v-5.5H12.0v5.5Z\"/>"},
    };
    for (const Case& c : cases) {
        // The string is declared before the writer because the writer works on it by reference and
        // must not outlive it.
        std::string out;
        HtmlWriter w(out);
        c.write(w);
        EXPECT_EQ(out, c.bytes) << c.what;
    }
}

// A part writes into the page written so far (a thread's block, the page):
// the writer appends, it never starts the text afresh.
TEST(HtmlWriter, AppendsToTheTextItIsGiven) {
    std::string out = "<p>";
    HtmlWriter w(out);
    w.text("a&b");
    // A second writer on the same string carries on where the first stopped; the end of the text
    // is the only position they share.
    HtmlWriter second(out);
    second.close("p");
    EXPECT_EQ(out, "<p>a&amp;b</p>");
    // Comparing addresses shows that the writer holds the caller's own string and not a copy.
    EXPECT_EQ(&w.str(), &out);
}

}  // namespace
