// Entry and run sequence of the cutoff program.
#include "cutoff/runCutoffSweep.h"

#include <cstdio>
#include <vector>

#include "common/allocate.h"
#include "common/console.h"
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
    store.stringTgPool[enum_patients] = "PatientPool";
    store.stringTgPool[enum_controls] = "ControlPool";

    // A folder cannot be read as a file, although fopen accepts one here.
    if (options.analysisFile.empty() || !canOpenForReading(options.analysisFile))
        fatal("ERROR: Analysis file not found\nUsage: PellunProg analysisfile\n");

    readAnalysisFile(store, options.analysisFile, options.outputDir);
    readAnnotation(store, store.annotationFilePath);
    store.noRegions = setRegion(store, store.exclusionFilePath, store.targetFilePath,
                                store.chrPosition[static_cast<size_t>(store.lastChromosome - 1)]);
    if (store.noRegions == 0) fatal("ERROR: There are no regions to be analyzed.\n");
    std::fprintf(err, "Number of regions %ld\n", store.noRegions);

    readGenotypingData(store, enum_patients, store.noTgPool[enum_patients]);

    const int analysed = store.analysedChromosomes();
    run.tempFile.assign(static_cast<size_t>(analysed > 0 ? analysed : 0), nullptr);
    assignOr(run.targetSt[enum_patients], static_cast<size_t>(store.noTgPool[enum_patients]), uint8_t{0},
             "ERROR: Cannot allocate memory.\n");

    std::fputs("\tRHScutoff\tTypeAFP\tTypeB_FP\tFN_m+n=6\tFN_m+n=10\n", err);
    ErrorRates rates;
    runSweep(store, run, rates);
    GraphOfErrors(store, rates);
    writeSweepFiles(store, rates);

    std::vector<uint8_t>().swap(run.targetSt[enum_patients]);
    std::fputs("\nCompleted!\n", err);
}

}  // namespace

int pellunMain(const RunOptions& options, FILE* err) {
    Console console(err, options.quiet);
    Store store;
    Run run;
    store.program = Program::pellun;
    store.err = console.messages();
    if (console.quiet()) store.warn = console.warnings();
    run.tempFileStem = "tempFileRepeat";
    const int status = runProgram(console.warnings(), [&] { runCutoffProgram(store, run, options); });
    if (status == 0) console.quietFinalLine("Completed!\n");
    return status;
}

}  // namespace trevasc::cutoff
