// The text report of a fold level on one chromosome.
#pragma once

#include <string>

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Every segment shared by at least foldLevel subjects, with the subjects whose
// RHS covers each end; appended when an earlier chromosome started the level.
void writeLevelText(Store& store, Run& run, const std::string& path, int subjectCount,
                               int foldLevel, int pool, int chrIndex);

}  // namespace trevasc
