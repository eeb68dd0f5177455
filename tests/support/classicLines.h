// The reference of the line rule of the analysis inputs, for the tests of the
// readers that must agree with it: one character at a time, as MyFgets reads.
// "\n", "\r\n" and "\r" each end a line; the last line needs no end; a line
// of `len` or more characters gives nullptr (its first len - 1 characters
// are stored); nothing left to read gives nullptr.
#pragma once

#include <cstdio>

namespace trevasc::testing_support {

inline char* readLineInto(char* buffer, int len, std::FILE* in) {
    int stored = 0;
    for (;;) {
        int ch = std::getc(in);
        if (ch == EOF) {
            if (stored == 0) return nullptr;
            buffer[stored] = '\0';
            return buffer;
        }
        if (ch == '\n') {
            buffer[stored] = '\0';
            return buffer;
        }
        if (ch == '\r') {
            int next = std::getc(in);
            if (next == EOF) {
                if (stored == 0) return nullptr;
            } else if (next != '\n') {
                std::ungetc(next, in);
            }
            buffer[stored] = '\0';
            return buffer;
        }
        buffer[stored++] = static_cast<char>(ch);
        if (stored >= len) {
            buffer[len - 1] = '\0';
            return nullptr;
        }
    }
}

}  // namespace trevasc::testing_support
