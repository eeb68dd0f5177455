// The annotation file, read into the SNP table.
#pragma once

#include <string>
#include <vector>

#include "input/chromosomeName.h"
#include "input/settings.h"

namespace trevasc {

struct Store;

// Reads the annotation into store.snps and sizes the packed genotypes of the
// pools named in store.settings; prints the statistics table and the memory
// estimate.
void readAnnotation(Store& store, const std::string& path, const InputOptions& options = {});

// The SNP table filled otherwise (genotypes read straight from the user's
// files): store.snps.records holds every record, valid, in table order, and
// store.snps.lastChromosome is set.  Gives the sums, the chromosome index and
// the figures, with the messages readAnnotation prints for them.
void completeSnpTable(Store& store, const InputOptions& options = {});

// The input's own chromosome names from the analysis file's lines "LABEL NAME" (checked as
// read), by the annotation's numbering: X is the last slot when the annotation holds an X
// (hasXSlot); a label the annotation lacks names nothing.
void nameChromosomes(const std::vector<std::string>& lines, bool hasXSlot, int lastChromosome,
                     ChromosomeSpellings& names);

}  // namespace trevasc
