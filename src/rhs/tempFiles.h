// The temporary RHS files: one per chromosome, one line per selected subject,
// read back by the RHS summary table.
#pragma once

#include <string>

#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc {

// Name of the temporary RHS file of chromosome index c.
std::string tempFileName(const Store& store, const Run& run, int c);

// Opens the temporary RHS file of every chromosome that is not empty for
// writing ("ERROR: Cannot open temporary file.\n" on failure); closes them.
void openTempFiles(Store& store, Run& run);
void closeTempFiles(const Store& store, Run& run);

}  // namespace trevasc
