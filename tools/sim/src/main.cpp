// trevasc-sim: writes a synthetic cohort of patients and controls for homozygosity mapping.
//
// Every patient is homozygous by descent for one shared ancestral haplotype around a planted
// recessive locus; the stretch each patient carries ends at its own places on either side, so
// the patients share only a core around the locus.  All subjects (patients and controls) are
// offspring of related parents (first cousins by default): along each chromosome they carry
// autozygous segments whose lengths in cM are exponential, in between unrelated haplotypes.
// Genotyping errors and no-calls are laid over the true genotypes.
//
// The cohort is written as the analysis program's inputs (annotation file, one genotyping file
// per subject, analysis file), as PLINK text files (.ped/.map with cM) and binary files
// (.bed/.bim/.fam), as VCF with the sample lists of the two pools and a genetic map per
// chromosome, and a truth file that tells where the locus, each patient's stretch and the
// shared core lie.  The same seed gives the same files on every platform: the random numbers come
// from our own generator, and no library distribution is used.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "cohort.h"
#include "common/error.h"
#include "genome.h"
#include "options.h"
#include "writers.h"

namespace {

using namespace sim;

// The whole run: options, genome, cohort, files, and the summary on standard error.
void simulate(int argc, char** argv) {
    const Options o = parseOptions(argc, argv);
    if (o.helpOrVersion) return;
    const std::filesystem::path dir(o.outDir);
    makeFolder(dir);

    Genome g = buildGenome(o);
    Locus L = placeLocus(o, g);
    const std::vector<Subject> subjects = simulateCohort(o, g, L);

    if (o.writeTrevasc) writeTrevascInputs(o, g, subjects, dir);
    if (o.writePlink) writePlink(g, subjects, dir);
    if (o.writeBed) writeBed(g, subjects, dir);
    if (o.writeVcf) {
        writeVcf(o, g, L, subjects, dir);
        writePoolLists(subjects, dir);
    }
    writeGeneticMap(g, dir);
    writeTruth(o, g, L, subjects, dir);

    // Large gaps between neighbouring SNPs, apart from those across a gap of the map.
    long largeGaps = 0, mapGaps = 0;
    for (const Chromosome& c : g.chrs) {
        mapGaps += static_cast<long>(c.covered.size()) - 1;
        size_t gap = 0;  // the next gap of the map: between covered[gap] and covered[gap + 1]
        for (long i = c.first + 1; i < c.end; ++i) {
            const long a = g.pos[static_cast<size_t>(i - 1)], b = g.pos[static_cast<size_t>(i)];
            bool acrossMapGap = false;
            while (gap + 1 < c.covered.size() && c.covered[gap + 1].first <= b) {
                acrossMapGap = acrossMapGap || a <= c.covered[gap].second;
                ++gap;
            }
            if (b - a >= 300000 && !acrossMapGap) ++largeGaps;
        }
    }
    const Chromosome& lc = g.chrs[static_cast<size_t>(L.chr)];
    std::fprintf(stderr,
                 "trevasc-sim: %zu SNPs on %zu chromosomes (X included), %d patients, %d controls in %s\n"
                 "trevasc-sim: locus on chromosome %s at %d (%.2f cM); shared core %d-%d (%.2f cM, %ld SNPs)\n",
                 g.pos.size(), g.chrs.size(), o.patients, o.controls, o.outDir.c_str(), lc.name.c_str(),
                 g.pos[static_cast<size_t>(L.snp)], g.cm[static_cast<size_t>(L.snp)],
                 g.pos[static_cast<size_t>(L.core.first)], g.pos[static_cast<size_t>(L.core.last)],
                 g.cm[static_cast<size_t>(L.core.last)] - g.cm[static_cast<size_t>(L.core.first)],
                 L.core.last - L.core.first + 1);
    if (largeGaps > 0 && !o.noLargeGap)
        std::fprintf(stderr,
                     "trevasc-sim: note: %ld gaps of 300 kb or more between neighbouring SNPs split the runs of "
                     "homozygosity; use more SNPs, shorter chromosomes or --no-large-gap\n",
                     largeGaps);
    if (mapGaps > 0)
        std::fprintf(stderr,
                     "trevasc-sim: note: %ld gap%s of the genetic map (more than 1 Mb between its rows, as at a "
                     "centromere) left without SNPs, as on an array\n",
                     mapGaps, mapGaps == 1 ? "" : "s");
}

}  // namespace

int main(int argc, char** argv) {
    return trevasc::runProgram(stderr, [&] { simulate(argc, argv); });
}
