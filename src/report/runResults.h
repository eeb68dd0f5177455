// The result files of a trevasc run beside the classic ones: the candidate
// regions and every subject's runs (TSV and BED), built from the run state
// after both pools' fold-overlap analyses, and the data they came from, kept
// for the HTML report.
#pragma once

#include <string>
#include <vector>

#include "input/store.h"
#include "report/geneTable.h"
#include "report/resultTables.h"
#include "report/runRecord.h"
#include "rhs/runState.h"

namespace trevasc::report {

struct RunResults {
    SnpColumns snps;                        // the analysed SNPs
    PoolRuns pools[2];                      // patients, controls (empty without a control pool)
    bool withControls = false;
    bool withGenes = false;
    std::vector<CandidateRegion> regions;   // ranked, with their genes when a gene table was given
};

// Builds the results from the SNP table, the included regions and the RHSs
// that the pools' own runs kept in run.poolRhs; `genes` is null without a
// gene table.
void collectRunResults(const Store& store, const Run& run, const std::vector<Gene>* genes, RunResults& results);

// Writes candidate_regions.tsv/.bed and runs_<pool>.tsv/.bed of every pool
// into the output directory.  Every file is noted in the output journal
// before it is created; a file that cannot be written ends the run
// ("ERROR: Can't output PATH\n").
void writeRunResults(const Store& store, const RunResults& results);

// The record of a finished run: program, version, date, command line, the
// analysis file's settings, cutoff, inputs with sizes, pools, screening
// (`removed`: calls removed per pool) and the run's warnings; the files are
// filled in by RunJournal::finish.
RunRecord runRecordOf(const Store& store, const Run& run, const std::vector<std::string>& commandLine,
                      const std::string& analysisFile, const long removed[2]);

// The output journal of a trevasc run.  It hears of every file the run is
// about to create in its output folder; at the first one (once every input
// is read and checked) it removes what an earlier run recorded there and
// prints how many files that were.  An interruption is noted in it.
class RunJournal {
public:
    // `messages` takes the removal line, `warnings` the warnings.
    RunJournal(OutputFolder& folder, FILE* messages, FILE* warnings);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // Ends the run when the record or journal cannot be written in the
    // folder (a folder of its name is in the way): called once the folder
    // is open, before anything is read.
    void checkFolder() const;
    // Writes trevasc_run.json with the files the run wrote and removes the
    // journal; a record that cannot be written ends the run.
    void finish(RunRecord record, const Store& store);
    // After a failed run: the journal stays only while files it names remain.
    void abandon() { journal_.abandon(); }

private:
    bool announce(const std::string& name);
    OutputFolder& folder_;
    OutputJournal journal_;
    FILE* messages_;
    FILE* warnings_;
};

}  // namespace trevasc::report
