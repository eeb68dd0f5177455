// Entry and run sequence of the cutoff program.
#include "cutoff/runCutoffSweep.h"

#include <cstdio>
#include <vector>

#include "common/allocate.h"
#include "common/console.h"
#include "common/parallel.h"
#include "cutoff/graphOfErrors.h"
#include "cutoff/stepRates.h"
#include "cutoff/sweep.h"
#include "cutoff/sweepFiles.h"
#include "input/lineReader.h"
#include "input/store.h"
#include "rhs/runState.h"

namespace trevasc::cutoff {

namespace {

void runCutoffProgram(Store& store, Run& run, const RunOptions& options) {
    FILE* err = store.err;
    // A folder cannot be read as a file, although fopen accepts one here.
    if (options.analysisFile.empty() || !canOpenForReading(options.analysisFile))
        fatal("ERROR: Analysis file not found\nUsage: PellunProg analysisfile\n");

    InputOptions input = InputOptions::cutoffSweep();
    input.outputDir = options.outputDir;
    readAnalysisFile(store, options.analysisFile, input);
    setMinimumSize(store, options.minSnps, options.minKb);
    setHetCalls(store, options.hetCalls, options.hetMargin);
    // --threads counts before the analysis file's '::threads'.
    if (options.threads) store.settings.threads = *options.threads;
    readAnnotation(store, store.settings.annotationPath, input);
    store.regions.count = buildRegions(store, store.settings.excludedAreaPath, store.settings.targetAreaPath,
                                store.snps.chrStart[static_cast<size_t>(store.snps.lastChromosome - 1)]);
    if (store.regions.count == 0) fatal("ERROR: There are no regions to be analyzed.\n");
    std::fprintf(err, "Number of regions %ld\n", store.regions.count);

    readGenotypes(store, kPatients, store.settings.poolSize[kPatients]);
    store.snps.rsIndex.release();

    assignOr(run.selected[kPatients], static_cast<size_t>(store.settings.poolSize[kPatients]), uint8_t{0},
             "ERROR: Cannot allocate memory.\n");

    std::fputs("\tRHScutoff\tTypeAFP\tTypeB_FP\tFN_m+n=6\tFN_m+n=10\n", err);
    ErrorRates rates;
    runSweep(store, run, rates);
    writeGraphOfErrorsFile(store, rates);
    writeSweepFiles(store, rates);

    std::vector<uint8_t>().swap(run.selected[kPatients]);
    std::fputs("\nCompleted!\n", err);
}

}  // namespace

int runCutoffSweepProgram(const RunOptions& options, FILE* err) {
    Console console(err, options.quiet);
    Store store;
    Run run;
    store.err = console.messages();
    if (console.quiet()) store.warn = console.warnings();
    store.settings.threads = options.threads ? *options.threads : availableCores();
    run.tempFileStem = "tempFileRepeat";
    const int status = runProgram(console.warnings(), [&] { runCutoffProgram(store, run, options); });
    if (status == 0) console.quietFinalLine("Completed!\n");
    return status;
}

}  // namespace trevasc::cutoff
