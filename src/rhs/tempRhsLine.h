// The line a temporary RHS file holds for one subject on one chromosome,
// written and read back by this one piece of code:
//
//   (N)\tCUTOFF\tFILE\tCM\tRATIO\tSNPS\tTYPE_A\tTYPE_B\n
//
// in the widths "(%d)\t%9.2f\t%s\t%11.2f\t%9.4f\t%14ld\t%13.4f\t%13.4f\n":
// the subject's number (from 1), the cutoff in cM, the genotype file's name
// without its folder, the cM in RHSs, their share of the chromosome's span,
// the subject's called SNPs on the chromosome, and the Type A and Type B
// false-positive rates.
#pragma once

#include <cstddef>
#include <string>

namespace trevasc {

struct TempRhsLine {
    int subject = 0;            // from 0 (written from 1)
    double cutoff = 0;          // cM
    const char* fileName = "";  // without its folder
    double rhsCm = 0;           // cM in RHSs
    double spanShare = 0;       // rhsCm over the chromosome's span
    long calledSnps = 0;
    double typeA = 0;
    double typeB = 0;
};

// The line's text, ended by "\n", in place of `out`'s.
void writeTempRhsLine(const TempRhsLine& line, std::string& out);

// A field of a line read back: [text, text + size), trimmed of spaces.
struct TempRhsField {
    const char* text = nullptr;
    size_t size = 0;
    std::string str() const { return std::string(text, size); }
    // The leading number of the field as strtod reads it (0 without one).
    double number() const;
    // The leading whole number as strtol reads it (0 without one).
    long whole() const;
};

struct TempRhsFields {
    TempRhsField label, cutoff, fileName, rhsCm, spanShare, calledSnps, typeA, typeB;
};

// Cuts a line read back into its fields: at tabs, up to the first NUL byte,
// each field trimmed of spaces.  False when it has fewer than eight fields.
bool readTempRhsLine(const char* line, size_t length, TempRhsFields& fields);

}  // namespace trevasc
