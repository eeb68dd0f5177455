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
#include "common/consoleLog.h"
#include "common/numberFormat.h"
#include "common/numberText.h"
#include "common/outputNames.h"
#include "formats/genotypeInput.h"
#include "formats/variantCalls.h"
#include "input/familyList.h"
#include "input/lineReader.h"
#include "input/runStart.h"
#include "input/store.h"
#include "report/geneTable.h"
#include "report/runReport.h"
#include "report/runResults.h"
#include "report/subjectCheck.h"
#include "report/runSummary.h"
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

// A variants file's header read before anything is written, so that a
// wrong file or tag stops the run at once.
struct HeaderCheck : VariantCallsSink {
    void header(const VariantFileHeader&) override {}
    void record(const VariantRecordView&) override {}
};

// The options of the variants and the genes checked together, the gene
// table chosen (the analysis file's, --genes, or the build's shipped one)
// and read, of the types asked for.
void readGenesAndCheckVariants(Store& store, const RunOptions& options, report::GeneTable& genes,
                                std::vector<std::string>& warnings) {
    AnalysisSettings& settings = store.settings;
    if (options.genesPath) settings.geneTablePath = *options.genesPath;
    if (options.genomeBuild) settings.genomeBuild = *options.genomeBuild;
    if (settings.geneTablePath.empty() && !settings.genomeBuild.empty()) {
        settings.geneTablePath = report::shippedGeneTable(settings.genomeBuild);
        if (settings.geneTablePath.empty()) {
            const std::string line = "Warning: no gene table of " + settings.genomeBuild +
                                     " is installed with this program (see docs/guide/genes-and-variants.md); the "
                                     "regions list no genes\n";
            std::fputs(line.c_str(), store.warnings());
            warnings.push_back(line);
        }
    }
    if (!settings.geneTablePath.empty()) {
        std::string error;
        if (!report::readGeneTable(settings.geneTablePath, genes, error)) fatal("%s", error.c_str());
        std::fprintf(store.err, "Gene table:\t%s\n", settings.geneTablePath.c_str());
        if (options.geneTypes) settings.geneTypes = *options.geneTypes;
        else if (genes.withTypes) settings.geneTypes = report::kDefaultGeneTypes;
        if (!settings.geneTypes.empty()) report::keepGeneTypes(settings.geneTypes, genes.genes);
    }
    if (options.maxFrequency && !options.frequencyTag)
        fatal("ERROR: --max-af needs --af-tag, the INFO field that holds the allele frequency\n");
    if (!options.variantsPath) {
        if (options.frequencyTag) fatal("ERROR: --af-tag applies only with --variants\n");
        return;
    }
    settings.variantsPath = *options.variantsPath;
    settings.frequencyTag = options.frequencyTag.value_or("");
    if (options.maxFrequency) settings.maxFrequency = *options.maxFrequency;
    if (!readsVcf()) fatal("ERROR: --variants needs a trevasc built with htslib; this one was built without it\n");
    HeaderCheck check;
    readVariantCalls(*options.variantsPath, options.frequencyTag.value_or(""), {}, check);
}

// The chromosome numbers of the analysed chromosomes that hold SNPs.
std::vector<int32_t> annotatedChromosomes(const SnpTable& snps) {
    std::vector<int32_t> numbers;
    for (int c = 0; c < snps.analysedChromosomes(); ++c)
        if (!snps.chrEmpty(c)) numbers.push_back(c + 1);
    return numbers;
}

// What the closing summary tells besides the results.
report::RunSummaryFacts summaryFacts(const Store& store, const RunOptions& options, const Run& run) {
    report::RunSummaryFacts facts;
    // A run read straight in names its genotype input where it has no analysis or annotation file.
    const std::string input = store.settings.genotypeInput.description();
    facts.analysisFile = options.analysisFile.empty() ? input : options.analysisFile;
    facts.annotationFile = store.settings.annotationPath.empty() ? input : store.settings.annotationPath;
    facts.annotatedSnps = store.snps.count;
    const int analysed = store.snps.analysedChromosomes();
    facts.analysedSnps = analysed > 0 ? store.snps.chrStart[static_cast<size_t>(analysed)] : 0;
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) ++facts.analysedChromosomes;
    facts.cutoff = run.cutoff;
    facts.outputDir = store.settings.outputDir;
    facts.warnings = &run.warnings;
    return facts;
}

void runSequence(Store& store, Run& run, report::RunResults& results, report::RunJournal& journal,
                 ConsoleLog& log, const RunOptions& options, FILE* in, std::string& summary) {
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
    report::GeneTable genes;
    readGenesAndCheckVariants(store, options, genes, run.warnings);
    if (options.familiesPath) settings.familyListPath = *options.familiesPath;
    if (options.classicRanking) settings.classicRanking = *options.classicRanking;
    std::vector<int> familyOfPatient;
    if (!settings.familyListPath.empty()) {
        std::vector<std::string> patients;
        for (const std::string& file : settings.genotypeFiles[kPatients]) patients.push_back(report::sampleName(file));
        familyOfPatient = readFamilyList(settings.familyListPath, patients);
        std::fprintf(err, "Family list:\t%s\n", settings.familyListPath.c_str());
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
    if (!settings.geneTablePath.empty()) {
        const std::string warning =
            report::geneChromosomeWarning(settings.geneTablePath, genes, annotatedChromosomes(store.snps));
        if (!warning.empty()) {
            std::fputs(warning.c_str(), store.warnings());
            run.warnings.push_back(warning);
        }
    }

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

    // The log, the first file the run writes (the journal starts with it):
    // the console text so far, and from now on as it comes.
    openRunLog(log, store.output, store.settings.outPath(outputNames::kTrevascLog));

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
                              settings.geneTablePath.empty() ? nullptr : &genes.genes, results,
                              {run.cutoff, settings.familyListPath.empty() ? nullptr : &familyOfPatient});
    report::writeRunResults(store.settings, store.output, results);

    // The candidate variants of the loci.
    if (!settings.variantsPath.empty()) {
        report::VariantSettings variantSettings{settings.variantsPath, settings.frequencyTag, options.maxFrequency};
        results.variants = report::findCandidateVariants(
            readVariantCalls, variantSettings, report::variantLociOf(results.snps, results.loci, results.regions),
            results.pools[kPatients], results.withControls ? &results.pools[kControls] : nullptr);
        for (const std::string& w : results.variants->warnings) {
            std::fputs(w.c_str(), store.warnings());
            run.warnings.push_back(w);
        }
        report::writeCandidateVariants(store.settings, store.output, *results.variants);
        std::fprintf(err, "Candidate variants:\t%zu in %s\n", results.variants->variants.size(),
                     outputNames::kCandidateVariants);
    }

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

    // The HTML report, from the result data and the run's warnings, and the
    // run record, listing what the run wrote; both give the same date.
    report::RunRecord record = report::runRecordOf(store.settings, run.cutoff, run.warnings, options.commandLine,
                                                   options.analysisFile, removed);
    record.subjectCheck = report::subjectCheckRecord(subjectCheck);
    report::ReportData reportData =
        report::runReportData(store, store.workers, run.cutoff, results, run.answeredSelections,
                              {record.date, options.commandLine, store.settings.genomeBuild}, run.warnings);
    reportData.subjectCheck = &subjectCheck;
    report::writeRunReport(store.settings, store.output, store.workers, reportData);
    journal.finish(std::move(record), store.settings);

    // Done.
    std::fputs("\nCompleted!\n", err);

    // The summary, printed once the console has said all it says.
    summary = report::runSummaryText(summaryFacts(store, options, run), results);
}

}  // namespace

int runAnalysisProgram(const RunOptions& options, FILE* in, FILE* err) {
    ConsoleLog log;
    Console console(err, options.quiet, &log);
    Store store;
    Run run;
    prepareStore(store, console, options);
    report::RunResults results;
    report::RunJournal journal(store.output, console.messages(), console.warnings());
    std::string summary;
    const int status =
        runProgram(console.warnings(), [&] { runSequence(store, run, results, journal, log, options, in, summary); });
    if (status != 0) journal.abandon();
    if (status == 0) console.quietFinalLine("Completed!\n");
    if (status == 0) console.writeSummary(stdout, summary);
    console.flush();
    // A run that failed has said why; its log is what it could write.
    if (!closeRunLog(log, status == 0 ? console.warnings() : nullptr)) return 1;
    return status;
}

}  // namespace trevasc
