// Interactive patient selections of a run without controls.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "input/removedCalls.h"
#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// One interactive selection of patients; returns 1 to be called again, 0 to
// stop.  The answer is read from `in`, or, when `answer` is given, taken from
// it and shown after the prompt as if it had been typed.
// `removed`: the calls the screening took out, read as no-calls.
int runSelection(const Store& store, Run& run, const RemovedCalls& removed, FILE* in,
                 const std::string* answer = nullptr);

// What one answer at the patient-selection prompt asks for.
struct Selection {
    enum Kind {
        end,         // empty line or end of input: the dialogue ends
        lone0,       // the line starts with a lone 0: the dialogue ends
        noDigit,     // no digit on the line
        outOfRange,  // a number below 1 or above the pool size
        downRange,   // a range whose second number is below its first ("5-3")
        chosen,      // patients chosen
    };
    Kind kind = end;
    std::string number;         // the number out of range, or the range going down, as printed
    std::vector<int> patients;  // chosen patient indexes, ascending, each once
};
// Reads one answer (the whole line as read, line end included or not);
// `atEnd` tells that the input ended before anything was read.  Any character
// other than a digit separates numbers, but a '-' between two numbers (with
// only blanks around it) that joins them into a range: "3-5" is 3, 4 and 5.
Selection parseSelection(const std::string& line, bool atEnd, int poolSize);

// Longest file name component that the selection files may have.
constexpr size_t kMaxFileNameLength = 255;
// Longest whole path.
constexpr size_t kMaxPathLength = 4095;

// Reads one raw line from the console, line end included when present.
// Returns false at the end of input when nothing was read.
bool readConsoleLine(FILE* in, std::string& line);

}  // namespace trevasc
