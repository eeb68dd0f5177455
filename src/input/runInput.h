// The input of a run as the readers leave it: the settings (the analysis file
// and the command line), the SNP annotation, the packed genotypes and the
// region tables.  Later steps take it const; the console, the worker pool and
// the output folder are passed on their own (the Store holds them beside it).
#pragma once

#include "input/packedGenotypes.h"
#include "input/regionTables.h"
#include "input/settings.h"
#include "input/snpTable.h"
#include "input/subjectSex.h"

namespace trevasc {

struct RunInput {
    AnalysisSettings settings;
    SnpTable snps;
    PackedGenotypes genotypes;
    RegionTables regions;
    // Every subject's sex (pedigree, else X heterozygosity), after the genotypes.
    SubjectSexes sexes;
};

}  // namespace trevasc
