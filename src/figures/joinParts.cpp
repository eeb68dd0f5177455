// Joining of part files: the lines of a part appended to a combined file.
#include <cstdio>
#include <cstring>

#include "figures/outFile.h"

namespace trevasc {

// Copies the part while turning CR and CRLF line ends into LF. The static buffer is shared between
// calls, so calls must not overlap on several threads.
void appendLines(FILE* out, FILE* in) {
    static char block[1 << 16];
    bool pendingCR = false;
    int last = -1;
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) {
        const char* p = block;
        const char* end = block + got;
        // The previous block ended in a CR already written as a line end; an LF opening this block
        // belongs to it and would otherwise add an empty line.
        if (pendingCR) {
            pendingCR = false;
            if (*p == '\n') ++p;
        }
        while (p < end) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
            const char* stop = cr != nullptr ? cr : end;
            if (stop > p) {
                std::fwrite(p, 1, static_cast<size_t>(stop - p), out);
                last = static_cast<unsigned char>(stop[-1]);
            }
            if (cr == nullptr) break;
            std::fputc('\n', out);
            last = '\n';
            p = cr + 1;
            if (p == end)
                pendingCR = true;
            else if (*p == '\n')
                ++p;
        }
    }
    // Ends an unfinished last line so the next part starts on its own; an empty part leaves last
    // at -1 and adds nothing.
    if (last != -1 && last != '\n') std::fputc('\n', out);
}

// Returns false with nothing written when the part cannot be opened.
bool appendPartLines(FILE* out, const std::string& part) {
    FILE* in = std::fopen(part.c_str(), "rb");
    if (in == nullptr) return false;
    appendLines(out, in);
    std::fclose(in);
    return true;
}

}  // namespace trevasc
