// The variants file of a trevasc run (VCF or BCF of the subjects' calls, often
// the input VCF itself) read through htslib for the candidate variants of the
// loci: see input/variantCalls.h.
#pragma once

#include <string>
#include <vector>

#include "input/variantCalls.h"

namespace trevasc {

// A VariantCallsReader.
void readVariantCalls(const std::string& path, const std::string& frequencyTag,
                      const std::vector<GenomeInterval>& wanted, VariantCallsSink& sink);

// The field names that a consequence annotation's header description lists:
// the text after "Format:" (as VEP writes it), else the text between single
// quotes (as SnpEff writes it), cut at '|', each name without surrounding
// blanks; empty when the description lists none.
std::vector<std::string> annotationFieldNames(const std::string& description);

}  // namespace trevasc
