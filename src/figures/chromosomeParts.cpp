// The figure and text parts of one chromosome.
#include "figures/chromosomeParts.h"

#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "figures/genomeFigure.h"
#include "figures/segments.h"

namespace trevasc {

// Write the bars or the text lines of one chromosome's segments to a file of their own. Both
// functions create the file and pass a callback to forEachSegmentOnChromosome, which supplies the
// table indexes of a segment's first and last SNP. The marks must therefore be set before either
// call. Neither writes a frame or heading.
void writeChromosomeFigurePart(OutputFolder& folder, const SnpTable& snps, const RegionTables& regions,
                               const SegmentMarks& marks, const std::string& path, int chrIndex) {
    OutputFile file(folder, path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    const SnpRecord* snp = snps.records.data();
    forEachSegmentOnChromosome(snps, marks, regions, chrIndex,
                               [&](int32_t a, int32_t b) { writeSegmentBar(out, snp[a], snp[b]); });
    file.close();
}

void writeChromosomeTextPart(OutputFolder& folder, const SnpTable& snps, const RegionTables& regions,
                             const SegmentMarks& marks, const std::string& path, int chrIndex) {
    OutputFile file(folder, path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    const SnpRecord* snp = snps.records.data();
    forEachSegmentOnChromosome(snps, marks, regions, chrIndex, [&](int32_t a, int32_t b) {
        const SnpRecord& s = snp[a];
        const SnpRecord& e = snp[b];
        // The two lines differ only in their last word; when a and b are the same SNP, it is still
        // written twice, as start and as end.
        std::fprintf(out, "%d\t%ld\t%f\t%s\tstart\n", s.chr, static_cast<long>(s.pos), s.genMap, s.rsId.c_str());
        std::fprintf(out, "%d\t%ld\t%f\t%s\tend\n", e.chr, static_cast<long>(e.pos), e.genMap, e.rsId.c_str());
    });
    file.close();
}

}  // namespace trevasc
