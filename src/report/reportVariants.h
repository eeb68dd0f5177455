// The candidate variants on the report page: per locus with variants, a
// table of them with the genotype matrix, sortable by any column.  A part of
// the page (its frame, reportPage.cpp, puts it in order).
#pragma once

#include <cstddef>

#include "report/candidateVariants.h"
#include "report/htmlWriter.h"

namespace trevasc::report::page {

// At most this many variants of a locus are shown; candidate_variants.tsv
// lists them all.
inline constexpr size_t kShownVariantsPerLocus = 100;

// The whole <section id="variants">, with the small script that sorts its
// tables (self-contained: it touches only table.variants).
void variantsSection(HtmlWriter& w, const CandidateVariants& variants, size_t shownPerLocus = kShownVariantsPerLocus);

}  // namespace trevasc::report::page
