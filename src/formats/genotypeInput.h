// Genotypes read straight from the user's files (a VCF/BCF, a PLINK .bed/.bim/.fam or
// .ped/.map fileset) with a genetic map into the store of a run: the SNP table and the
// packed genotypes the importer's files would give, without a text file between.
#pragma once

#include <string>
#include <vector>

#include "input/settings.h"

namespace trevasc {

struct Store;

// Whether this build reads VCF and BCF (it is built with htslib).
bool readsVcf();

// The files a genotype input reads, each with its role ("genotypes", "genetic map",
// "patient list", "control list"), for the run record and the report.
struct GenotypeInputFile {
  std::string role, path;
};
std::vector<GenotypeInputFile> genotypeInputFiles(const GenotypeInput& input);

// Reads store.settings.genotypeInput: the pools (their subjects named as the importer names
// their genotyping files), store.snps and store.genotypes, with the summary of what was taken
// and the table's messages on store.err.  The controls are read only when `options` asks for
// them; the allele frequencies come from every sample either way.
void readGenotypeInput(Store& store, const InputOptions& options);

}  // namespace trevasc
