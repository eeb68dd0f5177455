// Genotyping-error screening: calls that look like genotyping errors are
// taken out of the subject's genotypes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "input/removedCalls.h"
#include "input/store.h"

namespace trevasc {

// One heterozygous call of the subject being screened.
struct HeterozygousCall {
    int32_t snp = 0;         // table index
    double scoreLeft = 0;    // gap to the k-th heterozygous neighbour on the left, scored
    double scoreRight = 0;   // the same on the right
};

// Orders two calls by scoreLeft * scoreRight, the larger product first:
// -1 when the first product is larger, 1 when it is smaller, 0 when equal.
int compareCallScores(const HeterozygousCall& a, const HeterozygousCall& b);

// Calls one pass may remove: N * rate * (1 - 2 pMaj pMin) / 4, truncated.
int32_t plannedRemovalsPerPass(long analysedSnps, double rate, double pMaj, double pMin);

// Fills hSNPChrStart (lastChromosome entries: the first call of every
// chromosome index, the list length last) and scores every call of hSNP, a
// list of heterozygous calls in table order, against its own chromosome.
// localHeterozygosity: per SNP (indexed like the SNP records) the expected
// heterozygosity of its neighbourhood (computeLocalHeterozygosity).
void scoreCalls(const Store& store, std::span<const double> localHeterozygosity, std::vector<HeterozygousCall>& hSNP,
                std::vector<int32_t>& hSNPChrStart);

// Map positions and heterozygous-call densities of the analysed SNPs, built
// once by the screening for all its subjects (the patients' build serves the
// controls).
struct ScreeningDensities {
    std::vector<double> genMap;
    std::vector<double> lambda;
};

// Genotyping-error screening of subject s of a pool; returns the number of
// calls it takes out, which it lists in `removed` (the later steps read them
// as no-calls).  It reads the genotypes and fills the densities; it changes
// nothing of the input.
long screenSubject(const Store& store, ScreeningDensities& densities, std::span<const double> localHeterozygosity,
                   int pool, int s, RemovedCalls& removed);
// Genotyping-error screening of every subject of a pool, on the settings'
// thread count; the same results and messages as screening them one by one.
// Returns the number of calls taken out.
long screenPool(const Store& store, ScreeningDensities& densities, std::span<const double> localHeterozygosity, int pool,
                RemovedCalls& removed);
}  // namespace trevasc
