// The input of a run, in parts with one owner each: the settings (read from
// the analysis file), the SNP table (the annotation), the packed genotypes
// (the genotype files), the region tables (the area files and the background
// stretches) and the screening's densities.  It is filled once at start-up
// and read by every later step.
#pragma once

#include <cstdio>
#include <vector>

#include "common/error.h"
#include "common/interruptWatch.h"
#include "common/outputFolder.h"
#include "common/parallel.h"
#include "input/analysisFile.h"
#include "input/annotation.h"
#include "input/background.h"
#include "input/genotypes.h"
#include "input/packedGenotypes.h"
#include "input/regionTables.h"
#include "input/regions.h"
#include "input/rsId.h"
#include "input/runInput.h"
#include "input/settings.h"
#include "input/snpTable.h"

namespace trevasc {

// The run's input (RunInput, read once by the readers) and, beside it, what
// every step is handed on its own: the console streams, the output folder and
// the worker pool.
struct Store : RunInput {
    // Console streams (standard error carries every message and table).
    // Warnings and errors that do not end the run go to warnings(): `warn`
    // when set (a quiet run), otherwise `err`.
    FILE* err = stderr;
    FILE* warn = nullptr;
    FILE* out = stdout;
    FILE* warnings() const { return warn != nullptr ? warn : err; }

    // The output folder, held open and locked from its check on; every file
    // the run writes is created through it.  The watch removes the run's
    // temporary files when the run is interrupted.
    mutable OutputFolder output;
    InterruptWatch interrupts;
    // The run's threads, started once the thread count is known.  Steps that
    // only read the store share their work on them too.
    mutable WorkerPool workers;
};

}  // namespace trevasc
