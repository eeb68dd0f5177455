// Figure part of one chromosome: the bar lines of its segments, to be joined
// behind the genome frame of a level or subject figure.
#include "figures/figures.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"

namespace trevasc {

void Output_black_and_whitePS(Store& store, const std::string& path, int chrIndex) {
    OutputFile file(path, formatText("ERROR: Can't output\"%s\"\n", path.c_str()));
    FILE* out = file.get();
    const SnpRecord* snp = store.sumSNP.data();
    forEachSegmentOnChromosome(store, chrIndex,
                               [&](int32_t a, int32_t b) { writeSegmentBar(out, snp[a], snp[b]); });
    file.close();
}

}  // namespace trevasc
