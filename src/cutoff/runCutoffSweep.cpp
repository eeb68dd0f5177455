// Entry and run sequence of the cutoff program.
#include "cutoff/runCutoffSweep.h"

#include <cstdio>
#include <vector>

#include "common/allocate.h"
#include "common/console.h"
#include "common/outputNames.h"
#include "cutoff/graphOfErrors.h"
#include "cutoff/stepRates.h"
#include "cutoff/sweep.h"
#include "cutoff/sweepFiles.h"
#include "formats/genotypeInput.h"
#include "input/runStart.h"
#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc::cutoff {

namespace {

void runCutoffProgram(Store& store, Run& run, const RunOptions& options) {
    FILE* err = store.err;
    const InputOptions input = InputOptions::cutoffSweep();
    readRunSettings(store, options, input, "PellunProg");
    const bool straightIn = store.settings.genotypeInput.given();
    if (straightIn) readGenotypeInput(store, input);
    else readAnnotation(store, store.settings.annotationPath, input);
    buildIncludedRegions(store);

    if (!straightIn) {
        readGenotypes(store, kPatients, store.settings.poolSize[kPatients]);
        const std::vector<int> noPedigree[2];
        store.sexes = determineSexes(store, noPedigree);
    }
    store.snps.rsIndex.release();

    assignOr(run.selected[kPatients], static_cast<size_t>(store.settings.poolSize[kPatients]), uint8_t{0},
             "ERROR: Cannot allocate memory.\n");

    std::fputs("\tRHScutoff\tTypeAFP\tTypeB_FP\tFN_m+n=6\tFN_m+n=10\n", err);
    ErrorRates rates;
    runSweep(store, run, rates);
    if (options.outputs != "readable") writeGraphOfErrorsFile(store, rates);
    writeSweepFiles(store, rates);

    std::vector<uint8_t>().swap(run.selected[kPatients]);
    std::fputs("\nCompleted!\n", err);
}

}  // namespace

int runCutoffSweepProgram(const RunOptions& options, FILE* err) {
    Console console(err, options.quiet);
    Store store;
    Run run;
    prepareStore(store, console, options);
    run.tempFileStem = outputNames::kSweepTempStem;
    const int status = runProgram(console.warnings(), [&] { runCutoffProgram(store, run, options); });
    if (status == 0) console.quietFinalLine("Completed!\n");
    return status;
}

}  // namespace trevasc::cutoff
