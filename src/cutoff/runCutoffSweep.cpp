// Entry and run sequence of the cutoff program.
#include "cutoff/runCutoffSweep.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/allocate.h"
#include "common/console.h"
#include "common/consoleLog.h"
#include "common/outputNames.h"
#include "cutoff/graphOfErrors.h"
#include "cutoff/stepRates.h"
#include "cutoff/sweep.h"
#include "cutoff/sweepFiles.h"
#include "formats/genotypeInput.h"
#include "input/runStart.h"
#include "input/store.h"
#include "report/sweepSummary.h"
#include "rhs/runState.h"

namespace trevasc::cutoff {

namespace {

// Leaves `summary` untouched until its last statement, so a run that ends early hands its caller
// no text to print.
void runCutoffProgram(Store& store, Run& run, ConsoleLog& log, const RunOptions& options, std::string& summary) {
    FILE* err = store.err;
    const InputOptions input = InputOptions::cutoffSweep();
    readRunSettings(store, options, input, "PellunProg");
    const bool straightIn = store.settings.genotypeInput.given();
    if (straightIn) readGenotypeInput(store, input);
    else readAnnotation(store, store.settings.annotationPath, input);
    buildIncludedRegions(store);

    // With genotype input given, readGenotypeInput has taken the place of both the annotation and
    // this genotype step. The two pedigree lists passed here are empty.
    if (!straightIn) {
        readGenotypes(store, kPatients, store.settings.poolSize[kPatients]);
        const std::vector<int> noPedigree[2];
        store.sexes = determineSexes(store, noPedigree);
    }
    store.snps.rsIndex.release();

    // The flags start at 0, but runSweep sets all of them to 1 before each step, because
    // formatLines skips a patient whose flag is not 1.
    assignOr(run.selected[kPatients], static_cast<size_t>(store.settings.poolSize[kPatients]), uint8_t{0},
             "ERROR: Cannot allocate memory.\n");

    // The log, the first file the run writes: the console text so far, and
    // from now on as it comes.
    openRunLog(log, store.output, store.settings.outPath(outputNames::kPellunLog));

    // The leading tab leaves room for the row label of printStepRates: step 20, for instance,
    // prints OutputData20 and then its cutoff, 1.00.
    std::fputs("\tRHScutoff\tTypeAFP\tTypeB_FP\tFN_m+n=6\tFN_m+n=10\n", err);
    ErrorRates rates;
    runSweep(store, run, rates);
    // The choice "readable" drops only the graph; the table and page below are written either way.
    if (options.outputs != "readable") writeGraphOfErrorsFile(store, rates);
    writeSweepFiles(store, rates);

    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(run.selected[kPatients]);
    std::fputs("\nCompleted!\n", err);

    // The summary, printed once the console has said all it says.
    report::SweepSummaryFacts facts;
    facts.analysisFile =
        options.analysisFile.empty() ? store.settings.genotypeInput.description() : options.analysisFile;
    facts.poolName = store.settings.poolName[kPatients];
    facts.patients = store.settings.poolSize[kPatients];
    facts.outputDir = store.settings.outputDir;
    summary = report::sweepSummaryText(facts, sweepView(rates));
}

}  // namespace

int runCutoffSweepProgram(const RunOptions& options, FILE* err) {
    // Declared before the console, which holds its address, so that it is destroyed after it.
    ConsoleLog log;
    Console console(err, options.quiet, &log);
    Store store;
    Run run;
    prepareStore(store, console, options);
    // Must be set before the sweep: writing, reading back and removing a step's files all build
    // their names from this stem.
    run.tempFileStem = outputNames::kSweepTempStem;
    std::string summary;
    const int status = runProgram(console.warnings(), [&] { runCutoffProgram(store, run, log, options, summary); });
    if (status == 0) console.quietFinalLine("Completed!\n");
    if (status == 0) console.writeSummary(stdout, summary);
    console.flush();
    // A run that failed has said why; its log is what it could write.
    if (!closeRunLog(log, status == 0 ? console.warnings() : nullptr)) return 1;
    // Reached only if the log closed properly; otherwise even a completed sweep returns 1.
    return status;
}

}  // namespace trevasc::cutoff
