// Entry and run sequence of the analysis program.
#include "analysis/runAnalysis.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/foldOverlap.h"
#include "analysis/geneLocation.h"
#include "analysis/genotypeSummary.h"
#include "analysis/screening.h"
#include "analysis/selections.h"
#include "analysis/significance.h"
#include "common/allocate.h"
#include "common/console.h"
#include "common/numberFormat.h"
#include "common/numberText.h"
#include "common/outputNames.h"
#include "formats/genotypeInput.h"
#include "input/lineReader.h"
#include "input/runStart.h"
#include "input/store.h"
#include "report/geneTable.h"
#include "report/runReport.h"
#include "report/runResults.h"
#include "report/subjectCheck.h"
#include "rhs/runState.h"
#include "rhs/tempFiles.h"

namespace trevasc {

namespace {

// Answers given with --select must each choose patients of a pool that has
// a selections dialogue, that is a run without controls.
void checkSelections(const Store& store, const std::vector<std::string>& selections) {
    if (selections.empty()) return;
    if (store.settings.poolSize[kControls] > 0) fatal("ERROR: --select applies only to a run without a control pool\n");
    const int n = store.settings.poolSize[kPatients];
    for (const std::string& answer : selections) {
        const Selection selection = parseSelection(answer, false, n);
        if (selection.kind == Selection::downRange)
            fatal("ERROR: --select '%s': the range %s goes down; give its lower number first\n", answer.c_str(),
                  selection.number.c_str());
        if (selection.kind != Selection::chosen)
            fatal("ERROR: --select '%s': the patients are numbered 1 to %d\n", answer.c_str(), n);
    }
}

void runSequence(Store& store, Run& run, report::RunResults& results, report::RunJournal& journal,
                 const RunOptions& options, FILE* in) {
    FILE* err = store.err;
    // Analysis file and command line.
    readRunSettings(store, options, InputOptions::analysis(), "TrevascProg");
    journal.checkFolder();
    AnalysisSettings& settings = store.settings;
    // Genotypes read straight from the user's files: the SNP table and both
    // pools at once, before the cutoff is asked for.
    const bool straightIn = settings.genotypeInput.given();
    // --outputs readable: the result tables, the report and the record only.
    const bool readableOnly = options.outputs == "readable";
    if (readableOnly) store.output.setDiscarded(outputNames::isBulkClassicName);
    if (straightIn) readGenotypeInput(store, InputOptions::analysis());
    if (options.genesPath) settings.geneTablePath = *options.genesPath;
    std::vector<report::Gene> genes;
    if (!settings.geneTablePath.empty()) {
        std::string error;
        if (!report::readGeneTable(settings.geneTablePath, genes, error)) fatal("%s", error.c_str());
        std::fprintf(err, "Gene table:\t%s\n", settings.geneTablePath.c_str());
    }
    for (int pool = 0; pool < 2; ++pool) run.coveredFraction[pool].assign(static_cast<size_t>(store.settings.poolSize[pool]), 0.0);
    checkSelections(store, options.selections);

    // Cutoff prompt, unless the command line gives the cutoff.
    run.cutoff = 0;
    if (options.cutoff) {
        run.cutoff = *options.cutoff;
    } else {
        // A quiet run shows no prompt: it would wait at a terminal with nothing shown.
        if (options.quiet && in != nullptr && fileno(in) >= 0 && isatty(fileno(in)))
            fatal("ERROR: --quiet shows no prompt: give the RHS cutoff with --cutoff\n");
        // The answer is taken as --cutoff takes it (blanks and the unit cM
        // around it allowed); anything else is refused and asked again.
        for (;;) {
            std::fputs("Input RHS cutoff in cM:  ", err);
            std::fflush(err);
            std::string line;
            if (!readConsoleLine(in, line))
                fatal("ERROR: Standard input ended without an RHS cutoff; give it at the prompt or with --cutoff\n");
            if (const std::optional<double> value = cutoffAnswer(line)) {
                run.cutoff = *value;
                break;
            }
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            std::string shown;  // control bytes (a NUL too) shown as \xNN
            for (const char ch : line)
                shown += static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f
                             ? formatText("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(ch)))
                             : std::string(1, ch);
            std::fprintf(store.warnings(), "\nThe cutoff '%s' is refused: give a number of cM of at least 0, such as 2 or 1.5\n",
                         shown.c_str());
        }
    }
    std::fprintf(err, "Cutoff is %.2f cM\n", run.cutoff);

    // Annotation, background stretches, regions.
    if (!straightIn) readAnnotation(store, store.settings.annotationPath);
    buildBackgroundStretches(store);
    buildIncludedRegions(store);

    // Genotypes.
    if (!straightIn) {
        for (int pool = 0; pool < 2; ++pool)
            if (store.settings.poolSize[pool] > 0) readGenotypes(store, pool, store.settings.poolSize[pool]);
        // Without a pedigree, the sexes from X alone (not printed: the classic console stays).
        const std::vector<int> noPedigree[2];
        store.sexes = determineSexes(store, noPedigree);
    }
    for (const std::vector<std::string>& warnings : store.genotypes.warnings)
        run.warnings.insert(run.warnings.end(), warnings.begin(), warnings.end());
    store.snps.rsIndex.release();

    // Genotype summary files.
    if (!readableOnly) writeGenotypeSummaries(store);

    // Local expected heterozygosity, kept for the genotyping-error screening
    // only.
    // The screening lists the calls it takes out; the genotypes stay as read.
    long removed[2] = {0, 0};
    RemovedCalls removedCalls;
    {
        const std::vector<double> localHeterozygosity = computeLocalHeterozygosity(store);

        // Genotyping-error screening.
        ScreeningDensities densities;
        if (store.settings.errorRate != 0)
            for (int pool = 0; pool < 2; ++pool)
                removed[pool] = screenPool(store, densities, localHeterozygosity, pool, removedCalls);
    }

    // Per-chromosome tables, the per-SNP results and the selection flags.
    const int analysed = store.snps.lastChromosome - 1;
    run.fitSnpResults(store.snps);
    run.maxOverlapOfChr.assign(static_cast<size_t>(analysed > 0 ? analysed : 0), 0);
    for (int pool = 0; pool < 2; ++pool)
        assignOr(run.selected[pool], static_cast<size_t>(store.settings.poolSize[pool]), uint8_t{0},
                 "ERROR: Cannot allocate memory.\n");

    // Fold-overlap analysis of each pool.
    for (int pool = 0; pool < 2; ++pool)
        if (store.settings.poolSize[pool] > 0) analysePool(store, run, removedCalls, pool);

    // The check of every subject: the genotypes as read, the pools' RHSs.
    std::vector<std::string> sampleNames[2];
    for (int pool = 0; pool < 2; ++pool)
        for (const std::string& file : store.settings.genotypeFiles[pool])
            sampleNames[pool].push_back(report::sampleName(file));
    const std::span<const SubjectRhs> poolRhs[2] = {run.poolRhs[kPatients], run.poolRhs[kControls]};
    const report::SubjectCheck subjectCheck = report::checkSubjects(store, sampleNames, poolRhs, store.workers);
    // On the console for a run read straight in; a classic run's console stays as it was.
    if (straightIn) report::printSubjectCheck(err, subjectCheck);
    run.warnings.insert(run.warnings.end(), subjectCheck.warnings.begin(), subjectCheck.warnings.end());

    // Gene-location figures.
    if (!readableOnly) writeSubjectGeneLocations(store, run);

    // The result tables, from both pools' own runs.
    report::collectRunResults(store, store.workers, {run.poolRhs[kPatients], run.poolRhs[kControls]},
                              settings.geneTablePath.empty() ? nullptr : &genes, results);
    report::writeRunResults(store.settings, store.output, results);

    // Significance, or the interactive selections (whose files are all
    // classic ones).
    if (readableOnly) {
    } else if (store.settings.poolSize[kControls] > 0) {
        compareWithControls(store, run, store.settings.outPath(outputNames::comparisonFile("ps")),
                            store.settings.outPath(outputNames::comparisonFile("txt")));
    } else if (!options.cutoff && options.selections.empty()) {
        while (runSelection(store, run, removedCalls, in) != 0) {
        }
    } else {
        // The answers of the command line, if any; then the dialogue ends.
        for (const std::string& answer : options.selections)
            if (runSelection(store, run, removedCalls, in, &answer) == 0) break;
    }

    // Temporary RHS files.
    removeTempFiles(store, store.output, run.tempFileStem);
    for (auto& t : run.selected) std::vector<uint8_t>().swap(t);

    // The HTML report, from the result data and the run's warnings.
    report::ReportData reportData =
        report::runReportData(store, store.workers, run.cutoff, results.snps, results.pools[kPatients],
                              results.withControls ? &results.pools[kControls] : nullptr, results.regions,
                              run.warnings);
    reportData.subjectCheck = &subjectCheck;
    report::writeRunReport(store.settings, store.output, store.workers, reportData);

    // The run record, listing what the run wrote.
    report::RunRecord record =
        report::runRecordOf(store.settings, run.cutoff, run.warnings, options.commandLine, options.analysisFile, removed);
    record.subjectCheck = report::subjectCheckRecord(subjectCheck);
    journal.finish(std::move(record), store.settings);

    // Done.
    std::fputs("\nCompleted!\n", err);
}

}  // namespace

int runAnalysisProgram(const RunOptions& options, FILE* in, FILE* err) {
    Console console(err, options.quiet);
    Store store;
    Run run;
    prepareStore(store, console, options);
    report::RunResults results;
    report::RunJournal journal(store.output, console.messages(), console.warnings());
    const int status =
        runProgram(console.warnings(), [&] { runSequence(store, run, results, journal, options, in); });
    if (status != 0) journal.abandon();
    if (status == 0) console.quietFinalLine("Completed!\n");
    return status;
}

}  // namespace trevasc
