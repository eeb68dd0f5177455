// The genotype summary file of a pool and the local expected heterozygosity
// of every analysed SNP.
#pragma once

#include <vector>

#include "input/store.h"

namespace trevasc {

// Writes "%s/QZ_HomozygosityMapping_Summary_%s.txt" of a non-empty pool.
void writeGenotypeSummary(const Store& store, int pool);
// Writes the genotype summary file of every non-empty pool: with threads,
// both at once; failures end the run with the message of the first pool's
// file first, as when they are written one after the other.
void writeGenotypeSummaries(const Store& store);
// Local expected heterozygosity of every analysed SNP: the mean of 2p(1 - p)
// over the SNPs within 50 of it on its chromosome, indexed like the SNP
// records (0 for the SNPs of the last slot and beyond).  The run sequence owns
// it for the genotyping-error screening.
std::vector<double> computeLocalHeterozygosity(const Store& store);

}  // namespace trevasc
