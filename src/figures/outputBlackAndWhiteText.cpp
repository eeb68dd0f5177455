// Text part of one chromosome: a start and an end line per segment.
#include "figures/figures.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"

namespace trevasc {

void OutputBlackAndWhiteText(Store& store, const std::string& path, int /*pool*/, int chrIndex) {
    OutputFile file(path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    const SnpRecord* snp = store.sumSNP.data();
    forEachSegmentOnChromosome(store, chrIndex, [&](int32_t a, int32_t b) {
        const SnpRecord& s = snp[a];
        const SnpRecord& e = snp[b];
        std::fprintf(out, "%d\t%ld\t%f\t%s\tstart\n", s.chr, static_cast<long>(s.pos), s.genMap, s.rsID.c_str());
        std::fprintf(out, "%d\t%ld\t%f\t%s\tend\n", e.chr, static_cast<long>(e.pos), e.genMap, e.rsID.c_str());
    });
    file.close();
}

}  // namespace trevasc
