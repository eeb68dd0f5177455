// Fold-overlap analysis of one pool: every subject's RHSs on every analysed
// chromosome, the fold levels and the subjects' own RHSs written as part files
// per chromosome, the pool's summary table and genome figure, and the parts
// joined into one file per level and per subject.
#include "analysis/foldOverlap.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/genotypeSummary.h"
#include "common/allocate.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/partFiles.h"
#include "figures/chromosomeParts.h"
#include "figures/genomeFigure.h"
#include "figures/levelText.h"
#include "figures/segments.h"
#include "rhs/sharedScan.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace trevasc {

namespace {

// The pool's fold-overlap summary, open from the start of the pool's analysis
// to its close; run.foldOverlapSummary names it meanwhile.
class SummaryStream {
public:
    SummaryStream(Run& run, const std::string& path) : run_(run) {
        noteOutputFile(path);
        file_ = std::fopen(path.c_str(), "w");
        if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);  // the writer buffers
        run_.foldOverlapSummary = file_;
    }
    ~SummaryStream() {
        run_.foldOverlapSummary = nullptr;
        if (file_ != nullptr) std::fclose(file_);
    }
    SummaryStream(const SummaryStream&) = delete;
    SummaryStream& operator=(const SummaryStream&) = delete;

    bool open() const { return file_ != nullptr; }
    // True when every write and the close succeeded.
    bool close() {
        run_.foldOverlapSummary = nullptr;
        FILE* f = file_;
        file_ = nullptr;
        return closeStream(f);
    }

private:
    Run& run_;
    FILE* file_ = nullptr;
};

}  // namespace

void analysePool(Store& store, Run& run, int r) {
    const int n = store.settings.poolSize[r];
    const int analysed = store.snps.lastChromosome - 1;
    const char* dir = store.settings.outputDir.c_str();
    const char* poolName = store.settings.poolName[r].c_str();
    FILE* err = store.err;

    // Every subject of the pool takes part; no level text is started yet.
    run.selected[r].assign(static_cast<size_t>(n), 1);
    run.poolRhs[r].clear();
    openTempFiles(store, run);
    assignOr(run.levelTextStarted, static_cast<size_t>(n) + 1, uint8_t{0}, kAllocationFailed);

    // The fold-overlap summary is written piece by piece as the chromosomes
    // are scanned.  Should the file not open here, each piece goes to a part
    // file of its own and the parts are joined below, where the summary is
    // due (and where a summary that cannot be created ends the run).
    const std::string summaryName = formatText("%s/QZ_FoldOverlap_Summary_%s.txt", dir, poolName);
    SummaryStream summary(run, summaryName);

    // The pool's heading; the maxima of its chromosomes start from 0.
    std::fprintf(err, "\n\n%s\n", poolName);
    if (run.maxOverlapOfChr.size() < static_cast<size_t>(analysed > 0 ? analysed : 0))
        run.maxOverlapOfChr.resize(static_cast<size_t>(analysed), 0);
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) run.maxOverlapOfChr[static_cast<size_t>(c)] = 0;

    // Which part files this pool writes: per level m (0 .. n) and per
    // subject s, one flag per chromosome index.
    const size_t chromosomes = static_cast<size_t>(analysed > 0 ? analysed : 0);
    std::vector<uint8_t> levelWritten((static_cast<size_t>(n) + 1) * chromosomes, 0);
    std::vector<uint8_t> subjectWritten(static_cast<size_t>(n) * chromosomes, 0);

    // Chromosome by chromosome: the shared scan, the level parts, the subject parts.
    for (int c = 0; c < analysed; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        loadChromosome(store, run.work, r, n, c, true);
        scanSharedRhs(store, run, r, n, c, SummaryPiece::write);

        // Levels above the chromosome's highest count have no segment (their
        // call would only clear the marks, which the next call clears anyway).
        const long top = std::min<long>(n, static_cast<long>(run.maxOverlapOfChr[static_cast<size_t>(c)]));
        for (long m = top; m >= 2; --m) {
            if (!markSegments(store, static_cast<uint64_t>(m), SegmentLevel::reached, r, c)) continue;
            writeChromosomeFigurePart(store, formatText("%s/QZ_%03ld_FoldOverlaps_%s_chr%03d.ps", dir, m, poolName, c + 1),
                                     c);
            // Every chromosome has a text part of its own, so each is
            // created afresh (a file of that name left by an interrupted
            // earlier run keeps none of its lines), not appended to.
            const std::string text = formatText("%s/QZ_%03ld_FoldOverlaps_%s_chr%03d.txt", dir, m, poolName, c + 1);
            if (run.levelTextStarted.size() > static_cast<size_t>(m)) run.levelTextStarted[static_cast<size_t>(m)] = 0;
            writeLevelText(store, run, text, n, static_cast<int>(m), r, c);
            levelWritten[static_cast<size_t>(m) * chromosomes + static_cast<size_t>(c)] = 1;
        }

        // Subjects: each subject's own marks take the place of the pool's
        // fold overlap, which is kept in savedFoldOverlap meanwhile (saved
        // once, as it is the same for every subject, and put back at the end).
        SnpRecord* snp = store.snps.records.data();
        const int32_t first = store.snps.chrFirst(c);
        const int32_t end = store.snps.chrEnd(c);
        for (int32_t i = first; i < end; ++i) snp[i].savedFoldOverlap = snp[i].foldOverlap[r];
        for (int s = 0; s < n; ++s) {
            const uint16_t* mark = run.work.coverage(s);
            // A subject without RHS on the chromosome has no segment either.
            if (std::all_of(mark, mark + (end - first), [](uint16_t v) { return v == 0; })) continue;
            for (int32_t i = first; i < end; ++i) snp[i].foldOverlap[r] = mark[i - first];
            if (markSegments(store, 1, SegmentLevel::reached, r, c)) {
                const long number = s + 1;
                writeChromosomeFigurePart(store, formatText("%s/QZ_%03ld_RHSdata_%s_chr%03d.ps", dir, number, poolName, c + 1),
                                         c);
                writeChromosomeTextPart(
                    store, formatText("%s/QZ_%03ld_RHSdata_%s_chr%03d.txt", dir, number, poolName, c + 1), c);
                subjectWritten[static_cast<size_t>(s) * chromosomes + static_cast<size_t>(c)] = 1;
            }
        }
        for (int32_t i = first; i < end; ++i) snp[i].foldOverlap[r] = snp[i].savedFoldOverlap;
    }
    // The working arrays served every chromosome in turn.
    releaseChromosome(run.work);

    // The run's highest overlap; it is not reset between pools.
    updateMaxOverlap(store, run);

    // The temporary files are complete: the RHS summary table and the pool's genome figure.
    std::vector<uint8_t>().swap(run.levelTextStarted);
    std::fputs("\nCompleted.\n\n", err);
    closeTempFiles(run);
    printRhsSummary(store, run, r);
    writePoolGenomeFigure(store, run, r);

    // Fold-overlap summary.
    if (summary.open()) {
        std::fprintf(err, "\nWriting %s\n", summaryName.c_str());
        if (!summary.close()) fatal("ERROR: Can't output %s\n", summaryName.c_str());
    } else {
        const std::string& name = summaryName;
        OutputFile file(name, formatText("ERROR: Can't output %s\n", name.c_str()));
        std::fprintf(err, "\nWriting %s\n", name.c_str());
        for (int c = 0; c < analysed; ++c) {
            if (store.snps.chrEmpty(c)) continue;
            const std::string part = formatText("%s/QZ_FoldOverlap_Summary_%s_chr%03ld.txt", dir, poolName,
                                                static_cast<long>(c + 1));
            if (appendPartLines(file.get(), part)) std::remove(part.c_str());
        }
        file.close();
    }

    // Combined level and subject files.
    std::vector<std::string> parts;
    std::vector<uint8_t> written;
    // The parts of one combined file: kind is FoldOverlaps or RHSdata, extension txt or ps.
    auto partsOf = [&](const char* kind, long number, const char* extension, const std::vector<uint8_t>& flags,
                       size_t row) {
        parts.clear();
        written.clear();
        for (int c = 0; c < analysed; ++c) {
            if (store.snps.chrEmpty(c)) continue;
            parts.push_back(formatText("%s/QZ_%03ld_%s_%s_chr%03ld.%s", dir, number, kind, poolName,
                                        static_cast<long>(c + 1), extension));
            written.push_back(flags[row * chromosomes + static_cast<size_t>(c)]);
        }
    };
    for (long m = n; m >= 2; --m) {
        partsOf("FoldOverlaps", m, "txt", levelWritten, static_cast<size_t>(m));
        joinParts(err, formatText("%s/QZ_%03ld_FoldOverlaps_%s.txt", dir, m, poolName), parts, written);
    }
    // The combined figures start with the genome frame and the background stretches.
    const PartsPrologue prologue = [&store](FILE* out) { writeCombinedPrologue(out, store); };
    for (long m = n; m >= 2; --m) {
        partsOf("FoldOverlaps", m, "ps", levelWritten, static_cast<size_t>(m));
        joinParts(err, formatText("%s/QZ_%03ld_FoldOverlaps_%s.ps", dir, m, poolName), parts, written, prologue);
    }
    for (long s = 1; s <= n; ++s) {
        partsOf("RHSdata", s, "txt", subjectWritten, static_cast<size_t>(s - 1));
        joinParts(err, formatText("%s/QZ_%03ld_RHSdata_%s.txt", dir, s, poolName), parts, written);
    }
    for (long s = 1; s <= n; ++s) {
        partsOf("RHSdata", s, "ps", subjectWritten, static_cast<size_t>(s - 1));
        joinParts(err, formatText("%s/QZ_%03ld_RHSdata_%s.ps", dir, s, poolName), parts, written, prologue);
    }
}

}  // namespace trevasc
