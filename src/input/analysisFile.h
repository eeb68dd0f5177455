// The analysis file: labelled sections naming every input, the output
// directory and two settings.
#pragma once

#include <string>

#include "input/settings.h"

namespace trevasc {

struct Store;

// Reads the labels the options ask for into store.settings, printing each
// setting on store.err.
void readAnalysisFile(Store& store, const std::string& path, const InputOptions& options = {});

}  // namespace trevasc
