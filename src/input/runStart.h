// The start of a run, the same in both programs: the store tied to the
// console, the analysis file with the command line's settings over its own,
// and the included regions.
#pragma once

#include "common/console.h"
#include "common/runOptions.h"
#include "input/settings.h"

namespace trevasc {

struct Store;

// The store's message streams from the console, and the worker threads of
// the command line (else every core) until the analysis file is read.
void prepareStore(Store& store, const Console& console, const RunOptions& options);

// Reads the analysis file named on the command line, the labels `input` asks
// for; then the command line's minimum size, heterozygous calls and threads
// take the place of the file's, and the store's worker threads are started
// for the thread count so settled.  Without a readable analysis file the run
// ends with the usage line of `program`.
void readRunSettings(Store& store, const RunOptions& options, InputOptions input, const char* program);

// The included regions of the analysed SNPs from the settings' area files;
// the run ends when there are none.  Prints their number.
void buildIncludedRegions(Store& store);

}  // namespace trevasc
