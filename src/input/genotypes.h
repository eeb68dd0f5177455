// The genotype files of a pool, read into the packed genotypes.
#pragma once

namespace trevasc {

struct Store;

// Reads the genotype files of a pool into store.genotypes.
void readGenotypes(Store& store, int pool, int poolSize);

}  // namespace trevasc
