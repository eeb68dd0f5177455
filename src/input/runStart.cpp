// The start of a run, the same in both programs.
#include "input/runStart.h"

#include <cstdio>

#include "common/parallel.h"
#include "input/lineReader.h"
#include "input/store.h"

namespace trevasc {

void prepareStore(Store& store, const Console& console, const RunOptions& options) {
    store.err = console.messages();
    if (console.quiet()) store.warn = console.warnings();
    store.interrupts.setLog(console.log());
    store.settings.threads = options.threads ? *options.threads : availableCores();
}

void readRunSettings(Store& store, const RunOptions& options, InputOptions input, const char* program) {
    // A folder cannot be read as a file, although fopen accepts one here.
    if (options.analysisFile.empty()) fatal("ERROR: Analysis file not found\nUsage: %s analysisfile\n", program);
    if (!canOpenForReading(options.analysisFile))
        fatal("ERROR: Analysis file not found\nUsage: %s analysisfile\n%s", program,
              unreadableReason(options.analysisFile).c_str());
    input.outputDir = options.outputDir;
    readAnalysisFile(store, options.analysisFile, input);
    setMinimumSize(store, options.minSnps, options.minKb, options.passKb);
    setHetCalls(store, options.hetCalls, options.hetMargin);
    setCrossGaps(store, options.crossGaps);
    // --threads counts before the analysis file's '::threads'.
    if (options.threads) store.settings.threads = *options.threads;
    store.workers.start(store.settings.threads);
}

void buildIncludedRegions(Store& store) {
    const long analysedSnps = store.snps.chrStart[static_cast<size_t>(store.snps.lastChromosome - 1)];
    store.regions.count =
        buildRegions(store, store.settings.excludedAreaPath, store.settings.targetAreaPath, analysedSnps);
    if (store.regions.count == 0) fatal("ERROR: There are no regions to be analyzed.\n");
    std::fprintf(store.err, "Number of regions %ld\n", store.regions.count);
}

}  // namespace trevasc
