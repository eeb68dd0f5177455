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

void writeEnd(FILE* out, const Store& store, const Run& run, int32_t snpIndex, const char* word, int subjectCount,
              int pool) {
    const SnpRecord& s = store.snps.records[static_cast<size_t>(snpIndex)];
    std::fprintf(out, "%d\t%ld\t%f\t%s\t%s", s.chr, static_cast<long>(s.pos), s.genMap, s.rsId.c_str(), word);
    if (subjectCount > 0) {
        std::fputs("\tSubjects\t", out);
        const ChrWork& w = run.work;
        const bool marks = !w.inRHS.empty() && snpIndex >= w.first && snpIndex < w.first + w.count;
        const int marked = marks ? std::min(subjectCount, w.subjects) : 0;
        const auto& files = store.settings.genotypeFiles[pool];
        for (int k = 0; k < marked && static_cast<size_t>(k) < files.size(); ++k)
            if (w.inRHSAt(snpIndex, k) == 1) std::fprintf(out, " %s", fileNameBody(files[static_cast<size_t>(k)]).c_str());
    }
    std::fputc('\n', out);
}

}  // namespace

void writeLevelText(Store& store, Run& run, const std::string& path, int subjectCount, int foldLevel,
                               int pool, int chrIndex) {
    if (foldLevel < 0) foldLevel = 0;
    if (run.levelTextStarted.size() <= static_cast<size_t>(foldLevel))
        run.levelTextStarted.resize(static_cast<size_t>(foldLevel) + 1, 0);
    uint8_t& started = run.levelTextStarted[static_cast<size_t>(foldLevel)];
    OutputFile file(store.output, path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()),
                    started == 0 ? OutputFile::Mode::create : OutputFile::Mode::append);
    started = 1;
    FILE* out = file.get();
    forEachSegmentOnChromosome(store, chrIndex, [&](int32_t a, int32_t b) {
        writeEnd(out, store, run, a, "start", subjectCount, pool);
        writeEnd(out, store, run, b, "end", subjectCount, pool);
    });
    file.close();
}

}  // namespace trevasc
