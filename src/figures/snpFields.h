// The fields that open the lines of the segment texts, and the text of a
// "%s", written into a ByteBlock with the fast number formatters.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/numberFormat.h"
#include "common/parallel.h"
#include "input/snpTable.h"

namespace trevasc {

// A string literal without its NUL.
template <size_t N>
inline void appendLiteral(ByteBlock& out, const char (&text)[N]) {
    out.write(text, N - 1);
}

// printf "%s" of a string: up to its first NUL.
inline void appendPrinted(ByteBlock& out, const std::string& s) { out.write(s.c_str(), std::strlen(s.c_str())); }

// printf "%d\t%ld\t%f\t%s\t" of a SNP: chromosome, position, genetic
// position, rs ID.
inline void appendSnpFields(ByteBlock& out, const SnpRecord& s) {
    char* p = out.reserve(kFixed6MaxLength + 48);
    p = appendLong(p, s.chr);
    *p++ = '\t';
    p = appendLong(p, s.pos);
    *p++ = '\t';
    p = appendFixed6(p, s.genMap);
    *p++ = '\t';
    out.commit(p);
    appendPrinted(out, s.rsId);
    appendLiteral(out, "\t");
}

// printf "%f" of a double.
inline void appendFixed(ByteBlock& out, double x) {
    char* p = out.reserve(kFixed6MaxLength);
    out.commit(appendFixed6(p, x));
}

// printf "%ld" of a whole number.
inline void appendWhole(ByteBlock& out, long long v) {
    char* p = out.reserve(24);
    out.commit(appendLong(p, v));
}

// Writes the block to the stream.
inline void putBlock(FILE* out, const ByteBlock& block) {
    if (block.size() > 0) std::fwrite(block.data(), 1, block.size(), out);
}

}  // namespace trevasc
