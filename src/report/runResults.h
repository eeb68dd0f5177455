// The result files of a trevasc run beside the classic ones: the candidate
// regions and every subject's runs (TSV and BED), built from the read input
// and both pools' RHSs after their fold-overlap analyses, and the data they
// came from, kept for the HTML report.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/outputFolder.h"
#include "common/parallel.h"
#include "input/runInput.h"
#include "input/settings.h"
#include "input/subjectRhs.h"
#include "report/candidateVariants.h"
#include "report/geneTable.h"
#include "report/loci.h"
#include "report/resultTables.h"
#include "report/runRecord.h"

namespace trevasc::report {

struct RunResults {
    SnpColumns snps;                        // the analysed SNPs
    PoolRuns pools[2];                      // patients, controls (empty without a control pool)
    bool withControls = false;
    bool withGenes = false;
    std::vector<CandidateRegion> regions;   // ranked, with their genes when a gene table was given
    std::vector<CandidateLocus> loci;       // ranked; each names its regions by their index in `regions`
    RankOrder order = RankOrder::haplotype; // how regions and loci were ranked
    bool withFamilies = false;              // a family list was given
    std::optional<CandidateVariants> variants;  // with a variants file
};

// Every RHS that each pool's own run kept (by chromosome and subject), as
// the analysis holds them: patients, then controls (empty without controls).
struct PoolRhsLists {
    std::span<const SubjectRhs> patients;
    std::span<const SubjectRhs> controls;
    std::span<const SubjectRhs> operator[](int pool) const { return pool == kPatients ? patients : controls; }
};

// What the loci take besides the input: the run's cutoff (cM) and the family
// of every patient (null without a family list).
struct LocusRunFacts {
    double cutoff = 0;
    const std::vector<int>* familyOfPatient = nullptr;
};

// Builds the results from the settings, the SNP table, the genotypes and the
// included regions of `input` and the pools' RHSs, copying the SNP columns on
// `workers`; `genes` is null without a gene table.  The regions and loci are
// ranked as `input.settings.classicRanking` says.
void collectRunResults(const RunInput& input, WorkerPool& workers, const PoolRhsLists& poolRhs,
                       const std::vector<Gene>* genes, RunResults& results, const LocusRunFacts& facts = {});

// Writes candidate_regions.tsv/.bed/.plain.bed, candidate_loci.tsv/.bed and
// runs_<pool>.tsv/.bed/.plain.bed of every pool
// into the output directory of `settings`, through `output`.  Every file is
// noted in the output journal before it is created; a file that cannot be
// written ends the run ("ERROR: Can't output PATH\n").
void writeRunResults(const AnalysisSettings& settings, OutputFolder& output, const RunResults& results);

// Writes candidate_variants.tsv the same way.
void writeCandidateVariants(const AnalysisSettings& settings, OutputFolder& output, const CandidateVariants& variants);

// The record of a finished run: program, version, date, command line, the
// analysis file's settings, the cutoff (cM), inputs with sizes, pools,
// screening (`removed`: calls removed per pool) and the run's warnings; the
// files are filled in by RunJournal::finish.
RunRecord runRecordOf(const AnalysisSettings& settings, double cutoff, const std::vector<std::string>& warnings,
                      const std::vector<std::string>& commandLine, const std::string& analysisFile,
                      const long removed[2]);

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
    // journal; a record that cannot be written ends the run (its path, in
    // the message, from the output directory of `settings`).
    void finish(RunRecord record, const AnalysisSettings& settings);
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
