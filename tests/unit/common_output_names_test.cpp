// The names a run gives its files: every temporary and part name is known as
// temporary (an interruption removes those), no result is, and every name
// begins with one of the prefixes a later run may remove.
#include <gtest/gtest.h>

#include <string>

#include "common/outputNames.h"

using namespace trevasc::outputNames;

namespace {

bool hasPrefix(const std::string& name) {
    for (const char* prefix : kOutputNamePrefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(OutputNames, TemporaryNamesAndResults) {
    const std::string figure = selectionFile(2, "_st001_st003", "ps");
    const std::string temporary[] = {
        tempRhsFile(kTempStem, 0),
        tempRhsFile(kSweepTempStem, 22),
        foldOverlapSummaryPart("PatientPool", 1),
        segmentFilePart(3, true, "ControlPool", 12, "ps"),
        segmentFilePart(1, false, "PatientPool", 23, "txt"),
        chromosomePart(figure, 7),
        std::string(kRecord) + ".part",
        std::string(kJournal) + ".part",
    };
    const std::string results[] = {
        genotypeSummary("PatientPool"),
        foldOverlapSummary("ControlPool"),
        segmentFile(3, true, "ControlPool", "ps"),
        segmentFile(12, false, "PatientPool", "txt"),
        sharingFile("PatientPool", "txt"),
        comparisonFile("ps"),
        subjectGeneLocation(1),
        figure,
        selectionGeneLocation(2, "_st001_st003"),
        kGraphOfErrors,
        kCutoffSweepTable,
        kCutoffSweepPage,
        kReport,
        kRecord,
        kJournal,
        kTrevascLog,
        kPellunLog,
        candidateRegions("bed"),
        candidateLoci("tsv"),
        runsTable("ControlPool", "tsv"),
    };
    for (const std::string& name : temporary) {
        EXPECT_TRUE(isTemporaryName(name)) << name;
        EXPECT_TRUE(hasPrefix(name)) << name;
    }
    for (const std::string& name : results) {
        EXPECT_FALSE(isTemporaryName(name)) << name;
        EXPECT_TRUE(hasPrefix(name)) << name;
    }
    // Near misses: not a chromosome number, or more after it.
    for (const char* name : {"QZ_001_RHSdata_PatientPool_chr01.txt", "QZ_001_RHSdata_PatientPool_chrX01.txt",
                             "QZ_001_RHSdata_PatientPool_chr001.txt.bak", "notes_chr001.csv"})
        EXPECT_FALSE(isTemporaryName(name)) << name;
}

}  // namespace
