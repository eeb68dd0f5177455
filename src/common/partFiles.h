// Part files: pieces written one chromosome at a time and joined in
// chromosome order into one combined file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/outputFolder.h"

namespace trevasc {

// Appends the lines of the open stream `in`, read to its end, to `out`, each
// ended by "\n" ("\r\n" and "\r" read as line ends; a last line without one
// gets one).  Lines of any length are copied whole.
void appendLines(FILE* out, FILE* in);
// The same from the file `part`; false when it cannot be opened.
bool appendPartLines(const OutputFolder& folder, FILE* out, const std::string& part);

// Writes the opening of a combined file before its first part.
using PartsPrologue = std::function<void(FILE* out)>;

// Joins the parts (in the given order) into `combined` and removes them.  The
// combined file is created at the first part that exists, announced on
// `console` as "Writing <name>" and opened by `prologue` when given; with no
// part at all it is not created.  Only the parts marked in `written` are
// joined: a file of the same name left by an earlier, interrupted run is
// removed unread.  A combined file that cannot be written ends the run with
// "ERROR: Can't output <name>".
void joinParts(OutputFolder& folder, FILE* console, const std::string& combined, const std::vector<std::string>& parts,
               const std::vector<uint8_t>& written, const PartsPrologue& prologue = {});

}  // namespace trevasc
