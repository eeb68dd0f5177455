// RHS summary table: reads back a pool's temporary RHS files, adds up every
// selected subject's figures over the chromosomes, prints one row per subject
// and keeps each subject's covered fraction of the analysed genetic length.
#include "rhs/summaryTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/numberFormat.h"
#include "input/lineReader.h"
#include "rhs/detection.h"
#include "rhs/tempFiles.h"
#include "rhs/tempRhsLine.h"

namespace trevasc {

namespace {

struct SubjectSums {
    std::string label;
    std::string fileName;
    double cM = 0;
    long snps = 0;
    double typeA = 0;
    double typeB = 0;
};

// Text of a field as the read-back sees it: surrounding spaces removed.
std::string trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    return text.substr(a, b - a);
}

[[noreturn]] void cannotOpen(const std::string& name) {
    fatal("ERROR: Cannot open temporary file %s.\n", name.c_str());
}

}  // namespace

void printRhsSummary(const RunInput& input, OutputFolder& folder, FILE* console, const RhsSummaryParts& parts,
                     int pool) {
    const int n = input.settings.poolSize[pool];
    const int analysed = input.snps.analysedChromosomes();
    const std::vector<uint8_t>& selected = parts.selected;
    auto isSelected = [&](int q) { return static_cast<size_t>(q) < selected.size() && selected[q] == 1; };

    // Every subject starts with the texts its lines would carry, so that a
    // pool whose chromosomes get no lines at all still shows its rows.
    std::vector<SubjectSums> sums(static_cast<size_t>(n));
    for (int q = 0; q < n; ++q) {
        char label[32];
        std::snprintf(label, sizeof label, "(%d)", q + 1);
        sums[q].label = label;
        if (static_cast<size_t>(q) < input.settings.genotypeFiles[pool].size())
            sums[q].fileName = trimmed(fileNameBody(input.settings.genotypeFiles[pool][q]));
    }
    std::string cutoffText;
    {
        char text[64];
        std::snprintf(text, sizeof text, "%9.2f", printableDouble(parts.cutoff));
        cutoffText = trimmed(text);
    }

    // Every temporary file must be readable before anything is printed.
    for (int c = 0; c < analysed; ++c) {
        if (input.snps.chrEmpty(c)) continue;
        const std::string name = tempFileName(input.settings, parts.tempFileStem, c);
        FILE* f = folder.openForReading(name);
        if (f == nullptr) cannotOpen(name);
        std::fclose(f);
    }

    std::fputs("(St1)\t'Cutoff(cM)'\t'File names'\t'cM conserved'\t 'Ratio'\t'No. SNP'\t'Type A FP'\t'Type B FP'\n",
               console);

    double G = 0;
    TempRhsFields fields;
    LineReader reader;
    for (int c = 0; c < analysed; ++c) {
        if (input.snps.chrEmpty(c)) continue;
        const double L = input.snps.chrSpan(c);
        G += L;
        // A chromosome of one SNP or of span 0 has no lines: it adds 0.
        if (!chrHasRhsLines(input.snps, c)) continue;
        const std::string name = tempFileName(input.settings, parts.tempFileStem, c);
        if (!reader.open(folder.openForReading(name), name)) cannotOpen(name);
        for (int q = 0; q < n; ++q) {
            if (!isSelected(q)) continue;
            const char* line = reader.next();
            if (line == nullptr || !readTempRhsLine(line, reader.length(), fields))
                fatal("ERROR: Inappropriate temporary file.\n");
            SubjectSums& s = sums[q];
            cutoffText = fields.cutoff.str();
            s.label = fields.label.str();
            s.fileName = fields.fileName.str();
            s.cM += fields.rhsCm.number();
            s.snps += fields.calledSnps.whole();
            s.typeA += fields.typeA.number() * L;
            s.typeB += fields.typeB.number() * L;
        }
        reader.close();
    }

    for (int q = 0; q < n; ++q) {
        if (!isSelected(q)) continue;
        const SubjectSums& s = sums[q];
        std::fprintf(console, "%s\t%s\t%s\t%.1f\t%.3f\t%ld\t%.3f\t%.3f\n", s.label.c_str(), cutoffText.c_str(),
                     s.fileName.c_str(), printableDouble(s.cM), printableDouble(s.cM / G), s.snps,
                     printableDouble(s.typeA / G), printableDouble(s.typeB / G));
    }

    // Covered fractions; with no analysed genetic length at all nothing is covered.
    std::vector<double>& covered = parts.coveredFraction;
    if (static_cast<int>(covered.size()) < n) covered.resize(static_cast<size_t>(n), 0.0);
    for (int q = 0; q < n; ++q) covered[q] = G > 0 ? sums[q].cM / G : 0.0;
}

}  // namespace trevasc
