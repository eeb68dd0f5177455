// The figure and text parts of one chromosome, joined later into the level
// and subject files.
#pragma once

#include <string>

#include "input/store.h"

namespace trevasc {

// The bar lines of the chromosome's segments.
void writeChromosomeFigurePart(Store& store, const std::string& path, int chrIndex);
// A start and an end line per segment of the chromosome.
void writeChromosomeTextPart(const Store& store, const std::string& path, int chrIndex);

}  // namespace trevasc
