// The annotation file, read into the SNP table.
#pragma once

#include <string>

#include "input/settings.h"

namespace trevasc {

struct Store;

// Reads the annotation into store.snps and sizes the packed genotypes of the
// pools named in store.settings; prints the statistics table and the memory
// estimate.
void readAnnotation(Store& store, const std::string& path, const InputOptions& options = {});

}  // namespace trevasc
