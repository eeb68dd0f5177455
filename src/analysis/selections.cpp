// Interactive patient selections of a run without controls: the user names a
// set of patients at the prompt; their RHSs are found again, the segments all
// of them share are written as one figure and one report, their RHS summary
// table is printed and their gene-location figure drawn.
#include "analysis/selections.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/geneLocation.h"
#include "common/numberFormat.h"
#include "common/outputNames.h"
#include "common/partFiles.h"
#include "figures/chromosomeParts.h"
#include "figures/genomeFigure.h"
#include "figures/levelText.h"
#include "figures/segments.h"
#include "input/lineReader.h"
#include "rhs/sharedScan.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace trevasc {

namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Length of the last path component of a name built in the output folder.
size_t componentLength(const Store& store, const std::string& name) {
    return name.size() - store.settings.outputDir.size() - 1;
}

}  // namespace

bool readConsoleLine(FILE* in, std::string& line) {
    line.clear();
    int ch;
    while ((ch = std::getc(in)) != EOF) {
        line.push_back(static_cast<char>(ch));
        if (ch == '\n') break;
    }
    return !line.empty();
}

Selection parseSelection(const std::string& line, bool atEnd, int poolSize) {
    Selection result;
    if (atEnd || line.empty() || line[0] == '\n' || line[0] == '\r') return result;

    bool anyDigit = false;
    for (char ch : line)
        if (isDigit(ch)) anyDigit = true;
    if (!anyDigit) {
        result.kind = Selection::noDigit;
        return result;
    }

    std::vector<char> marked(static_cast<size_t>(poolSize > 0 ? poolSize : 0), 0);
    bool firstRun = true;
    long previous = 0;      // the number before, 0 for none
    size_t previousEnd = 0;  // where its digits end
    size_t i = 0;
    while (i < line.size()) {
        if (!isDigit(line[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        // A range: one '-' between this number and the one before, with
        // only blanks around it ("3-5", "3 - 5").
        bool range = false;
        if (previous > 0) {
            size_t k = previousEnd;
            while (k < start && (line[k] == ' ' || line[k] == '\t')) ++k;
            if (k < start && line[k] == '-') {
                ++k;
                while (k < start && (line[k] == ' ' || line[k] == '\t')) ++k;
                range = k == start;
            }
        }
        while (i < line.size() && isDigit(line[i])) ++i;
        if (firstRun && line[0] == '0' && (line.size() < 2 || !isDigit(line[1]))) {
            result.kind = Selection::lone0;
            return result;
        }
        firstRun = false;

        // The number without its leading zeros; one of more than nine digits
        // is beyond any pool and is shown as typed.
        size_t lead = start;
        while (lead + 1 < i && line[lead] == '0') ++lead;
        const std::string digits = line.substr(lead, i - lead);
        long value = digits.size() > 9 ? -1 : std::stol(digits);
        if (value < 1 || value > poolSize) {
            result.kind = Selection::outOfRange;
            result.number = digits;
            result.patients.clear();
            return result;
        }
        if (range && value < previous) {
            result.kind = Selection::downRange;
            result.number = std::to_string(previous) + "-" + std::to_string(value);
            result.patients.clear();
            return result;
        }
        for (long v = range ? previous : value; v <= value; ++v) marked[static_cast<size_t>(v - 1)] = 1;
        previous = value;
        previousEnd = i;
    }
    result.kind = Selection::chosen;
    for (int s = 0; s < poolSize; ++s)
        if (marked[static_cast<size_t>(s)]) result.patients.push_back(s);
    return result;
}

int runSelection(const Store& store, Run& run, const RemovedCalls& removed, FILE* in, const std::string* answer) {
    FILE* err = store.err;
    const int n = store.settings.poolSize[kPatients];
    std::vector<uint8_t>& target = run.selected[kPatients];
    target.assign(static_cast<size_t>(n), 0);

    std::fputs("\nInput the numbers for the subjects among whom you wish to obtain the RHSs (just hit return to exit) ",
               err);
    std::string line;
    bool atEnd = false;
    if (answer != nullptr) {
        // The dialogue's next message starts with a line end, which ends the
        // answer's line as the typed line end would.
        line = *answer;
        std::fputs(line.c_str(), err);
    } else {
        std::fflush(err);
        atEnd = !readConsoleLine(in, line);
    }

    const Selection selection = parseSelection(line, atEnd, n);
    switch (selection.kind) {
        case Selection::end:
            return 0;
        case Selection::lone0:
            std::fputs("Completed.\n", err);
            return 0;
        case Selection::noDigit:
            std::fputs("\nThe patient number(s) is out of range\n", err);
            return 1;
        case Selection::outOfRange:
            std::fprintf(err, "\nPatient No. %s out of range\n", selection.number.c_str());
            return 1;
        case Selection::downRange:
            std::fprintf(err, "\nThe range %s goes down: give its lower number first\n", selection.number.c_str());
            return 1;
        case Selection::chosen:
            break;
    }

    const unsigned chosenCount = static_cast<unsigned>(selection.patients.size());
    std::string suffixes;
    for (int s : selection.patients) suffixes += formatText("_st%03d", s + 1);
    const std::string figureName = store.settings.outPath(outputNames::selectionFile(chosenCount, suffixes, "ps"));
    const std::string reportName = store.settings.outPath(outputNames::selectionFile(chosenCount, suffixes, "txt"));
    const std::string probabilityName = store.settings.outPath(outputNames::selectionGeneLocation(chosenCount, suffixes));
    const int analysed = store.snps.analysedChromosomes();
    auto partName = [&](int c) { return outputNames::chromosomePart(figureName, c + 1); };

    // A selection whose names the file system would refuse is turned down
    // before anything is opened, so nothing written earlier is touched.
    const std::string longest = partName(analysed > 0 ? analysed - 1 : 0);
    const size_t nameLength = std::max(componentLength(store, longest), componentLength(store, probabilityName));
    const size_t pathLength = std::max(longest.size(), probabilityName.size());
    if (nameLength > kMaxFileNameLength || pathLength > kMaxPathLength) {
        std::fprintf(store.warnings(),
                     "\nThe file names for these %u patients would be too long (%zu characters, at most %zu); "
                     "please choose fewer patients\n",
                     chosenCount, nameLength > kMaxFileNameLength ? nameLength : pathLength,
                     nameLength > kMaxFileNameLength ? kMaxFileNameLength : kMaxPathLength);
        return 1;
    }
    for (int s : selection.patients) target[static_cast<size_t>(s)] = 1;
    run.answeredSelections.push_back(selection.patients);

    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) run.maxOverlapOfChr[static_cast<size_t>(c)] = 0;
    openTempFiles(store, store.output, run.tempFileStem, run.tempFiles);
    run.levelTextStarted.assign(chosenCount + 1, 0);

    // The figure parts this selection writes: only these are joined, so a
    // part of the same name left by an interrupted earlier run never reaches
    // the figure.
    std::vector<uint8_t> written(static_cast<size_t>(analysed > 0 ? analysed : 0), 0);
    const PoolScan scan = run.poolScan(kPatients, store.warnings());
    for (int c = 0; c < analysed; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        loadChromosome(store, store.workers, run.work, kPatients, n, c, true, &removed);
        scanSharedRhs(store, store.workers, scan, kPatients, n, c, nullptr);
        if (markSegments(store.snps, store.regions, store.settings.largeGap, chosenCount, SegmentLevel::reached,
                         run.overlaps.of(kPatients), run.marks, c)) {
            writeChromosomeFigurePart(store.output, store.snps, store.regions, run.marks, partName(c), c);
            written[static_cast<size_t>(c)] = 1;
            const ChrWork& w = run.work;
            const RhsCoverage coverage{w.inRHS.empty() ? nullptr : w.inRHS.data(), w.first, w.count, w.subjects};
            writeLevelText(store.output, store.snps, store.regions, run.marks, store.settings.genotypeFiles[kPatients],
                           coverage, run.levelTextStarted, reportName, n, static_cast<int>(chosenCount), c);
        }
        releaseChromosome(run.work);
    }

    updateMaxOverlap(store.snps, run.maxOverlapOfChr, run.maxOverlap);

    if (run.maxOverlap < chosenCount) {
        std::fputs("\nNo common regions found.\n", err);
        closeTempFiles(run.tempFiles);
        std::vector<uint8_t>().swap(run.levelTextStarted);
        return 1;
    }
    std::vector<uint8_t>().swap(run.levelTextStarted);
    std::fputs("\nCompleted.\n\n", err);
    closeTempFiles(run.tempFiles);

    printRhsSummary(store, store.output, err, run.summaryParts(kPatients), kPatients);

    // The figure parts in chromosome order.
    std::vector<std::string> parts;
    for (int c = 0; c < analysed; ++c) parts.push_back(partName(c));
    joinParts(store.output, err, figureName, parts, written, writeSelectionPrologue);

    geneLocationFigure(store, run, probabilityName, probabilityName, selection.patients);
    return 1;
}

}  // namespace trevasc
