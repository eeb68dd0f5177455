/*
 * Turns one subject's figures into a tab-separated line and cuts such a line back into fields. The
 * reader relies on position alone, so the order of the writes and the order table must change
 * together. Numbers come back as rounded in the text: the summary adds up cM values of two
 * decimals.
 */
#include "rhs/tempRhsLine.h"

#include <cstdlib>

#include "common/numberFormat.h"
#include "input/lineReader.h"
#include "input/plainDecimal.h"

namespace trevasc {

void writeTempRhsLine(const TempRhsLine& line, std::string& out) {
    // Number by number, with the fast formatters (equal to printf's).
    char text[5 * (kFixed6MaxLength + 16) + 64];
    char* p = text;
    *p++ = '(';
    p = appendLong(p, line.subject + 1);
    *p++ = ')';
    *p++ = '\t';
    p = appendFixedWidth(p, printableDouble(line.cutoff), 9, 2);
    *p++ = '\t';
    out.assign(text, static_cast<size_t>(p - text));
    out.append(line.fileName);
    // The buffer is reused for the second half; the file name, whose length has no bound here,
    // goes straight to `out` and never through it.
    p = text;
    *p++ = '\t';
    p = appendFixedWidth(p, printableDouble(line.rhsCm), 11, 2);
    *p++ = '\t';
    p = appendFixedWidth(p, printableDouble(line.spanShare), 9, 4);
    *p++ = '\t';
    p = appendLongWidth(p, line.calledSnps, 14);
    *p++ = '\t';
    p = appendFixedWidth(p, printableDouble(line.typeA), 13, 4);
    *p++ = '\t';
    p = appendFixedWidth(p, printableDouble(line.typeB), 13, 4);
    *p++ = '\n';
    out.append(text, static_cast<size_t>(p - text));
}

double TempRhsField::number() const {
    double v = 0;
    if (readPlainDecimal(text, size, v)) return v;  // the plain decimals the lines hold
    // The copy ends where the field does. strtod skips leading tabs, so on an empty field it could
    // otherwise run on into the next one.
    const std::string copy = str();
    return std::strtod(copy.c_str(), nullptr);
}

long TempRhsField::whole() const {
    const std::string copy = str();
    return std::strtol(copy.c_str(), nullptr, 10);
}

bool readTempRhsLine(const char* line, size_t length, TempRhsFields& fields) {
    TempRhsField* const order[] = {&fields.label,      &fields.cutoff,     &fields.fileName, &fields.rhsCm,
                                   &fields.spanShare, &fields.calledSnps, &fields.typeA,    &fields.typeB};
    constexpr int kFields = 8;
    const char* p = line;
    const char* const end = line + length;
    for (int k = 0; k < kFields; ++k) {
        const char* q = findTabOrNul(p, end);
        const bool last = q == end || *q == '\0';
        // Only the eighth field may end the line; text after a further tab is ignored.
        if (last && k + 1 < kFields) return false;
        const char* b = p;
        const char* e = q;
        while (b < e && *b == ' ') ++b;
        while (e > b && e[-1] == ' ') --e;
        *order[k] = TempRhsField{b, static_cast<size_t>(e - b)};
        p = q + 1;
    }
    return true;
}

}  // namespace trevasc
