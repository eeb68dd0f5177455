// The genotype summary file of a pool and the local expected heterozygosity
// of every analysed SNP.
#pragma once

#include "input/store.h"

namespace trevasc {

// Writes "%s/QZ_HomozygosityMapping_Summary_%s.txt" of a non-empty pool.
void writeGenotypeSummary(const Store& store, int pool);
// Local expected heterozygosity (`localHeterozygosity`) of every analysed SNP.
void computeLocalHeterozygosity(Store& store);

}  // namespace trevasc
