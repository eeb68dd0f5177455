// Genotyping-error screening: calls that look like genotyping errors are
// taken out of the subject's genotypes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

// Genotyping-error screening of subject s of a pool; returns the number of
// calls it turned into no-calls.  It changes the pool's genotypes (and the
// screening's densities in store.screening), never the SNP table.
long screenSubject(Store& store, std::span<const double> localHeterozygosity, int pool, int s);
// Genotyping-error screening of every subject of a pool, on the settings'
// thread count; the same results and messages as screening them one by one.
// Returns the number of calls turned into no-calls.
long screenPool(Store& store, std::span<const double> localHeterozygosity, int pool);
}  // namespace trevasc
