// Fold-overlap analysis of one pool: every subject's RHSs on every analysed
// chromosome, the pool's summary table and genome figure, and the files of
// the fold levels and of the subjects' own RHSs.
#include "analysis/foldOverlap.h"

#include <cstdio>
#include <memory>
#include <string>

#include "analysis/genotypeSummary.h"
#include "common/blockWriter.h"
#include "common/numberFormat.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "common/partFiles.h"
#include "figures/genomeFigure.h"
#include "figures/segmentFiles.h"
#include "rhs/sharedScan.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace trevasc {

namespace {

// The pool's fold-overlap summary, open from the start of the pool's analysis
// to its close; sink() hands it to the shared scan meanwhile.  With threads
// to spare a writer thread of its own writes the pieces while the next
// chromosomes are scanned.
class SummaryStream {
public:
    SummaryStream(OutputFolder& folder, const std::string& path, int threads) : folder_(folder), path_(path) {
        file_ = folder.create(path);
        if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);  // the writer buffers
        if (file_ != nullptr && threads > 1) {
            // Up to 32 blocks of about 256 kB wait to be written.
            writer_ = std::make_unique<BlockWriter>(file_, true, 32);
        }
    }
    ~SummaryStream() {
        writer_.reset();
        if (file_ != nullptr) std::fclose(file_);
    }
    SummaryStream(const SummaryStream&) = delete;
    SummaryStream& operator=(const SummaryStream&) = delete;

    bool open() const { return file_ != nullptr; }
    // Where the pieces go while the summary is open: its writer thread, else
    // its end; when it did not open, a part file per chromosome.
    FoldOverlapSink sink() const { return FoldOverlapSink{folder_, file_, writer_.get(), folder_.discards(path_)}; }
    // True when every write and the close succeeded.
    bool close() {
        const bool written = writer_ == nullptr || writer_->finish();
        writer_.reset();
        FILE* f = file_;
        file_ = nullptr;
        return closeStream(f) && written;
    }

private:
    OutputFolder& folder_;
    std::string path_;
    FILE* file_ = nullptr;
    std::unique_ptr<BlockWriter> writer_;
};

}  // namespace

void analysePool(const Store& store, Run& run, const RemovedCalls& removed, int r) {
    const int n = store.settings.poolSize[r];
    const int analysed = store.snps.lastChromosome - 1;
    const char* poolName = store.settings.poolName[r].c_str();
    FILE* err = store.err;

    // Every subject of the pool takes part.
    run.selected[r].assign(static_cast<size_t>(n), 1);
    run.poolRhs[r].clear();
    openTempFiles(store, store.output, run.tempFileStem, run.tempFiles);

    // The fold-overlap summary is written piece by piece as the chromosomes
    // are scanned.  Should the file not open here, each piece goes to a part
    // file of its own and the parts are joined below, where the summary is
    // due (and where a summary that cannot be created ends the run).
    const std::string summaryName = store.settings.outPath(outputNames::foldOverlapSummary(poolName));
    SummaryStream summary(store.output, summaryName, store.workers.threads());

    // The pool's heading; the maxima of its chromosomes start from 0.
    std::fprintf(err, "\n\n%s\n", poolName);
    if (run.maxOverlapOfChr.size() < static_cast<size_t>(analysed > 0 ? analysed : 0))
        run.maxOverlapOfChr.resize(static_cast<size_t>(analysed), 0);
    for (int c = 0; c < analysed; ++c)
        if (!store.snps.chrEmpty(c)) run.maxOverlapOfChr[static_cast<size_t>(c)] = 0;

    // Chromosome by chromosome: the shared scan.
    const PoolScan scan = run.poolScan(r, store.warnings());
    const FoldOverlapSink sink = summary.sink();
    for (int c = 0; c < analysed; ++c) {
        if (store.snps.chrEmpty(c)) continue;
        loadChromosome(store, store.workers, run.work, r, n, c, true, &removed);
        scanSharedRhs(store, store.workers, scan, r, n, c, &sink);
    }
    // The working arrays served every chromosome in turn.
    releaseChromosome(run.work);

    // The run's highest overlap; it is not reset between pools.
    updateMaxOverlap(store.snps, run.maxOverlapOfChr, run.maxOverlap);

    // The temporary files are complete: the RHS summary table and the pool's genome figure.
    std::fputs("\nCompleted.\n\n", err);
    closeTempFiles(run.tempFiles);
    printRhsSummary(store, store.output, err, run.summaryParts(r), r);
    const PoolFileNames names = poolFileNames(store.settings, r);
    // --outputs readable: the classic files of the pool are left out, and the
    // steps that only write them are not taken.
    const bool classicFiles = !store.output.discards(summaryName);
    if (classicFiles)
        writePoolGenomeFigure(store.output, store.workers, store.snps, store.regions, run.overlaps.of(r),
                              run.marks, run.shading.grayLevel, store.settings.largeGap, names, r, run.maxOverlap);

    // Fold-overlap summary.
    if (summary.open()) {
        if (!store.output.discards(summaryName)) std::fprintf(err, "\nWriting %s\n", summaryName.c_str());
        if (!summary.close()) fatal("ERROR: Can't output %s\n", summaryName.c_str());
    } else {
        const std::string& name = summaryName;
        OutputFile file(store.output, name, formatText("ERROR: Can't output %s\n", name.c_str()));
        if (!store.output.discards(name)) std::fprintf(err, "\nWriting %s\n", name.c_str());
        for (int c = 0; c < analysed; ++c) {
            if (store.snps.chrEmpty(c)) continue;
            const std::string part = store.settings.outPath(outputNames::foldOverlapSummaryPart(poolName, c + 1));
            if (appendPartLines(store.output, file.get(), part)) store.output.remove(part);
        }
        file.close();
    }

    // The level and subject files.
    if (classicFiles)
        writeSegmentFiles(store.output, store.workers, err, store.snps, store.regions, store.settings.largeGap,
                          names, run.poolRhs[r], run.overlaps.of(r), n);
}

}  // namespace trevasc
