// The start of a run, the same in both programs.
#include "input/runStart.h"

#include <algorithm>
#include <cstdio>

#include "common/parallel.h"
#include "input/lineReader.h"
#include "input/store.h"

namespace trevasc {

// Settles what a run works on before any analysis: the message streams, the settings and the
// included regions. The three public functions share the Store and run in this order, because each
// relies on what the one before left there. Command-line options win over defaults and the
// analysis file, and a combination that cannot work ends the run through fatal. The region step
// also needs the SNP table filled, which happens between the second and third calls.
void prepareStore(Store& store, const Console& console, const RunOptions& options) {
    store.err = console.messages();
    if (console.quiet()) store.warn = console.warnings();
    store.interrupts.setLog(console.log());
    store.settings.threads = options.threads ? *options.threads : availableCores();
}

namespace {

// The genotype input of the command line, in place of the analysis file's.
void takeCommandLineInput(GenotypeInput& input, const RunOptions& options) {
    // A genotype input of the command line replaces the analysis file's whole.
    auto fresh = [](GenotypeInput::Format format, const std::string& path) {
        GenotypeInput given;
        given.format = format;
        given.path = path;
        return given;
    };
    // Each assignment starts from a default GenotypeInput, so a map, lists, mask or filters held
    // before are dropped. The single options below must therefore be applied after these three.
    if (options.vcf) input = fresh(GenotypeInput::Format::vcf, *options.vcf);
    if (options.bfile) input = fresh(GenotypeInput::Format::bedFileset, *options.bfile);
    if (options.pedFile) input = fresh(GenotypeInput::Format::pedFileset, *options.pedFile);
    if (options.geneticMap) input.map = *options.geneticMap;
    if (options.patientList) input.patients = *options.patientList;
    if (options.controlList) input.controls = *options.controlList;
    // The option can only switch indels on; leaving it out keeps what the input already holds.
    input.keepIndels = input.keepIndels || options.keepIndels;
    if (options.mask) input.mask = *options.mask;
    // Capped before the narrowing to int: 3000000000 becomes 1000000000 instead of wrapping to
    // another value.
    if (options.minQuality) input.callFilters.minQuality = static_cast<int>(std::min(*options.minQuality, 1000000000L));
    if (options.minDepth) input.callFilters.minDepth = static_cast<int>(std::min(*options.minDepth, 1000000000L));
    if (options.alleleBalance)
        input.callFilters.balanceOn = parseBalanceRange(*options.alleleBalance, input.callFilters.balanceLow,
                                                        input.callFilters.balanceHigh);
}

// The genotype input as settled: a map with it, and lists only with it.
void checkGenotypeInput(const GenotypeInput& input) {
    // Options that only make sense with a genotype input end the run here rather than being
    // silently ignored.
    if (!input.given()) {
        if (!input.map.empty() || !input.patients.empty() || !input.controls.empty())
            fatal("ERROR: --map, --patients and --controls go with a genotype input: --vcf FILE, --bfile PREFIX or "
                  "--file PREFIX\n");
        if (input.keepIndels || !input.mask.empty() || input.callFilters.any())
            fatal("ERROR: --keep-indels, --mask, --min-gq, --min-dp and --allele-balance filter a genotype input: "
                  "--vcf FILE, --bfile PREFIX or --file PREFIX\n");
        return;
    }
    if (input.callFilters.any() && input.format != GenotypeInput::Format::vcf)
        fatal("ERROR: --min-gq, --min-dp and --allele-balance read the FORMAT fields of a VCF or BCF; a PLINK "
              "fileset has none\n");
    if (input.map.empty())
        fatal("ERROR: The genotype input %s needs a genetic map: give --map MAP (a file, a folder or a pattern with "
              "{chr})\n",
              input.path.c_str());
}

}  // namespace

void readRunSettings(Store& store, const RunOptions& options, InputOptions input, const char* program) {
    input.outputDir = options.outputDir;
    // Taken before the analysis file is looked at, since given() below decides whether a run may
    // do without that file.
    takeCommandLineInput(store.settings.genotypeInput, options);
    if (options.analysisFile.empty() && store.settings.genotypeInput.given()) {
        checkGenotypeInput(store.settings.genotypeInput);
        useImportedDefaults(store, input);
    } else {
        // A folder cannot be read as a file, although fopen accepts one here.
        if (options.analysisFile.empty()) fatal("ERROR: Analysis file not found\nUsage: %s analysisfile\n", program);
        if (!canOpenForReading(options.analysisFile))
            fatal("ERROR: Analysis file not found\nUsage: %s analysisfile\n%s", program,
                  unreadableReason(options.analysisFile).c_str());
        readAnalysisFile(store, options.analysisFile, input);
    }
    // For a run with an analysis file this is the first check, made once the file has been read;
    // on the other route it repeats the one above on the settings with their defaults filled in.
    checkGenotypeInput(store.settings.genotypeInput);
    setMinimumSize(store, options.minSnps, options.minKb, options.passKb);
    setHetCalls(store, options.hetCalls, options.hetMargin);
    setCrossGaps(store, options.crossGaps);
    // --threads counts before the analysis file's '::threads'.
    if (options.threads) store.settings.threads = *options.threads;
    // Comes last because the thread count is final only after the option above has replaced the
    // file's.
    store.workers.start(store.settings.threads);
}

void buildIncludedRegions(Store& store) {
    // With lastChromosome 23 the count is chrStart[22]. A lastChromosome of 0 would turn the index
    // into a huge size_t, so the SNP table must be filled first.
    const long analysedSnps = store.snps.chrStart[static_cast<size_t>(store.snps.lastChromosome - 1)];
    store.regions.count =
        buildRegions(store, store.settings.excludedAreaPath, store.settings.targetAreaPath, analysedSnps);
    if (store.regions.count == 0) fatal("ERROR: There are no regions to be analyzed.\n");
    std::fprintf(store.err, "Number of regions %ld\n", store.regions.count);
}

}  // namespace trevasc
