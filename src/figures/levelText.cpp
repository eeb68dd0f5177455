// The text report of a fold level on one chromosome: every segment shared by
// at least m subjects, with the subjects whose RHS covers each end.
#include "figures/levelText.h"

#include <algorithm>

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "figures/segments.h"
#include "input/lineReader.h"

namespace trevasc {

namespace {

// Writes a start and an end line for each segment of one chromosome and adds it to the text of its
// fold level. writeLevelText chooses between creating and appending, then calls writeEnd for both
// ends. The marks must already hold this level's segments, because foldLevel only selects the
// started flag.
void writeEnd(FILE* out, const SnpTable& snps, const std::vector<std::string>& files, const RhsCoverage& coverage,
              int32_t snpIndex, const char* word, int subjectCount) {
    const SnpRecord& s = snps.records[static_cast<size_t>(snpIndex)];
    std::fprintf(out, "%d\t%ld\t%f\t%s\t%s", s.chr, static_cast<long>(s.pos), s.genMap, s.rsId.c_str(), word);
    if (subjectCount > 0) {
        std::fputs("\tSubjects\t", out);
        // The smallest of three sizes limits the columns read: 10 subjects, 8 columns and 9 files
        // give 8. Without coverage for this SNP the heading stands with no names.
        const int marked = coverage.holds(snpIndex) ? std::min(subjectCount, coverage.subjects) : 0;
        for (int k = 0; k < marked && static_cast<size_t>(k) < files.size(); ++k)
            if (coverage.at(snpIndex, k) == 1)
                std::fprintf(out, " %s", fileNameBody(files[static_cast<size_t>(k)]).c_str());
    }
    std::fputc('\n', out);
}

}  // namespace

void writeLevelText(OutputFolder& folder, const SnpTable& snps, const RegionTables& regions,
                    const SegmentMarks& marks, const std::vector<std::string>& genotypeFiles, const RhsCoverage& coverage,
                    std::vector<uint8_t>& levelTextStarted, const std::string& path, int subjectCount, int foldLevel,
                    int chrIndex) {
    if (foldLevel < 0) foldLevel = 0;
    if (levelTextStarted.size() <= static_cast<size_t>(foldLevel))
        levelTextStarted.resize(static_cast<size_t>(foldLevel) + 1, 0);
    // The reference stays valid because the vector is not resized after this point. Flags go by
    // level and not by path, so one vector must serve a single set of level files.
    uint8_t& started = levelTextStarted[static_cast<size_t>(foldLevel)];
    OutputFile file(folder, path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()),
                    started == 0 ? OutputFile::Mode::create : OutputFile::Mode::append);
    started = 1;
    FILE* out = file.get();
    forEachSegmentOnChromosome(snps, marks, regions, chrIndex, [&](int32_t a, int32_t b) {
        writeEnd(out, snps, genotypeFiles, coverage, a, "start", subjectCount);
        writeEnd(out, snps, genotypeFiles, coverage, b, "end", subjectCount);
    });
    file.close();
}

}  // namespace trevasc
