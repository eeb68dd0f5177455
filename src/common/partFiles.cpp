/*
 * Copies text between streams with uniform line ends, and builds a combined file from its parts.
 * joinParts passes each part through appendLines and then removes it, while appendPartLines copies
 * a single part and leaves it in place.
 */
#include "common/partFiles.h"

#include <cstring>
#include <memory>

#include "common/numberFormat.h"
#include "common/outputFile.h"

namespace trevasc {

void appendLines(FILE* out, FILE* in) {
    std::vector<char> block(size_t{1} << 16);
    // Set when a block ends in "\r", whose line end is already written; a "\n" opening the next
    // block is then its second half and is skipped.
    bool pendingCR = false;
    // The last byte written, or -1 while there is none, so that empty input adds no line end.
    int last = -1;
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
        const char* p = block.data();
        const char* end = p + got;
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
            // Only "\r" is searched for, as a lone "\n" is copied with the text around it.
            // "a\r\nb" writes "a", this line end, then "b", and the final check ends the last
            // line.
            std::fputc('\n', out);
            last = '\n';
            p = cr + 1;
            if (p == end)
                pendingCR = true;
            else if (*p == '\n')
                ++p;
        }
    }
    if (last != -1 && last != '\n') std::fputc('\n', out);
}

bool appendPartLines(const OutputFolder& folder, FILE* out, const std::string& part) {
    FILE* in = folder.openForReading(part);
    if (in == nullptr) return false;
    appendLines(out, in);
    std::fclose(in);
    return true;
}

void joinParts(OutputFolder& folder, FILE* console, const std::string& combined, const std::vector<std::string>& parts,
               const std::vector<uint8_t>& written, const PartsPrologue& prologue) {
    // Stays null until a part opens, so the message and the prologue come once, before the first
    // part's lines.
    std::unique_ptr<OutputFile> file;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        // Parts beyond the end of `written` count as not written.
        if (k >= written.size() || !written[k]) {
            folder.remove(part);
            continue;
        }
        FILE* in = folder.openForReading(part);
        if (in == nullptr) continue;
        if (!file) {
            try {
                file = std::make_unique<OutputFile>(folder, combined, formatText("ERROR: Can't output %s\n", combined.c_str()));
            } catch (...) {
                // `in` is a plain FILE pointer that nothing else closes if creating the output
                // throws.
                std::fclose(in);
                throw;
            }
            if (!folder.discards(combined)) std::fprintf(console, "Writing %s\n", combined.c_str());
            if (prologue) prologue(file->get());
        }
        appendLines(file->get(), in);
        std::fclose(in);
        folder.remove(part);
    }
    if (file) file->close();
}

}  // namespace trevasc
