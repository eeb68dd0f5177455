// Text companion of a pool's genome figure: every segment with its count.
#include "figures/figures.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"

namespace trevasc {

// Writes a start line and an end line per segment, each closing with that SNP's own foldOverlap
// count for `slot`, so the two counts of one segment can differ.
void Output_start_end_text(Store& store, const std::string& path, const std::string& header, int slot) {
    OutputFile file(path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    // An empty header leaves the line out altogether, so the first segment then opens the file.
    if (!header.empty()) std::fprintf(out, "%s\n", header.c_str());
    const SnpRecord* snp = store.sumSNP.data();
    forEachSegmentInRegions(store, [&](int32_t a, int32_t b) {
        const SnpRecord& s = snp[a];
        const SnpRecord& e = snp[b];
        std::fprintf(out, "%d\t%ld\t%f\t%s\t%ld\tstart\n", s.chr, static_cast<long>(s.pos), s.genMap, s.rsID.c_str(),
                     static_cast<long>(s.foldOverlap[slot]));
        std::fprintf(out, "%d\t%ld\t%f\t%s\t%ld\tend\n", e.chr, static_cast<long>(e.pos), e.genMap, e.rsID.c_str(),
                     static_cast<long>(e.foldOverlap[slot]));
    });
    file.close();
}

}  // namespace trevasc
