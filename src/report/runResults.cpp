// The result files of a run, from the read input and the pools' RHSs.
#include "report/runResults.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "buildInfo.h"  // TREVASC_VERSION
#include "common/error.h"
#include "common/outputFile.h"
#include "common/outputNames.h"
#include "common/parallel.h"
#include "formats/genotypeInput.h"
#include "input/lineReader.h"
#include "stats/distributions.h"

namespace trevasc::report {

// Turns the read input and both pools' RHSs into the run's result tables, writes them as TSV and
// BED files, and keeps the journal and record of what was written. collectRunResults fills one
// RunResults step by step, each step needing the ones before: SNP columns, runs of both pools,
// candidate regions, loci, and last the genes. Runs, regions and loci are stretches of indexes
// into the SNP columns, and the writers only read the struct. RunJournal hooks itself into the
// OutputFolder, so it must exist before the first file is created, and its finish belongs after
// the last one.
void collectRunResults(const RunInput& input, WorkerPool& workers, const PoolRhsLists& poolRhs,
                       const std::vector<Gene>* genes, RunResults& results, const LocusRunFacts& facts) {
    // The entry of the last chromosome serves as the number of analysed SNPs, so records 0 to
    // analysed - 1 are copied and later records are left out. Without a chromosome the count is 0
    // and the array is not read.
    const long analysed = input.snps.lastChromosome >= 1 ? input.snps.chrStart[input.snps.lastChromosome - 1] : 0;
    SnpColumns& snps = results.snps;
    snps = SnpColumns();
    const auto n = static_cast<size_t>(analysed > 0 ? analysed : 0);
    snps.chr.resize(n);
    snps.pos.resize(n);
    snps.cM.resize(n);
    snps.rsId.resize(n);
    snps.names = input.snps.chromosomeNames;
    // Copied in blocks on threads.
    constexpr long kBlock = 1L << 15;
    // Rounds up so that a part block is copied too: 70000 SNPs give (70000 + 32767) / 32768 = 3
    // blocks, the last one cut at 70000 by the min below. No SNPs give 0 blocks.
    const long blocks = (static_cast<long>(n) + kBlock - 1) / kBlock;
    // The columns got their full size above, and every block writes only its own index range, so
    // the threads need no lock. Growing a column inside the loop would break that.
    parallelFor(workers, blocks, [&](long b) {
        const size_t end = std::min(n, static_cast<size_t>((b + 1) * kBlock));
        for (size_t i = static_cast<size_t>(b * kBlock); i < end; ++i) {
            const SnpRecord& r = input.snps.records[i];
            snps.chr[i] = r.chr;
            snps.pos[i] = r.pos;
            snps.cM[i] = r.genMap;
            snps.rsId[i] = r.rsId;
        }
    });
    // The SNPs whose fold overlap is counted: those of the included regions
    // that lie wholly on one chromosome.
    snps.included.assign(static_cast<size_t>(analysed), 0);
    // The count and the vector's length are separate numbers; the smaller one keeps k inside the
    // vector.
    const long regions = std::min<long>(input.regions.count, static_cast<long>(input.regions.included.size()));
    for (long k = 0; k < regions; ++k) {
        const Region& r = input.regions.included[static_cast<size_t>(k)];
        // A region that reaches outside the analysed SNPs is skipped whole, not clipped: with 1000
        // analysed SNPs, a region from 990 to 1000 marks nothing, because the last valid index is
        // 999.
        if (r.first < 0 || r.last >= analysed || r.first > r.last) continue;
        // Comparing the two end SNPs is enough only as long as the SNPs of a chromosome lie
        // together in the table.
        if (snps.chr[static_cast<size_t>(r.first)] != snps.chr[static_cast<size_t>(r.last)]) continue;
        // Both ends are inclusive. Regions may overlap, since setting a mark twice changes
        // nothing.
        for (int32_t i = r.first; i <= r.last; ++i) snps.included[static_cast<size_t>(i)] = 1;
    }

    // Taken from the pool's size, not from its runs: a control pool in which no RHS was found
    // still counts as present and is passed to the searches below.
    results.withControls = input.settings.poolSize[kControls] > 0;
    for (int pool = 0; pool < 2; ++pool) {
        PoolRuns& p = results.pools[pool];
        p = PoolRuns();
        p.name = input.settings.poolName[pool];
        // The names follow the order of the genotype files, so that a run's subject number can
        // serve as an index into samples.
        for (const std::string& file : input.settings.genotypeFiles[pool]) p.samples.push_back(sampleName(file));
        const std::span<const SubjectRhs> rhs = poolRhs[pool];
        p.runs.reserve(rhs.size());
        // The last field starts at 0; the rows are complete before flagKbRuleRuns gets the pool.
        for (const SubjectRhs& r : rhs) p.runs.push_back(RhsRow{r.subject, r.first, r.last, r.hets, 0});
        // Needs the filled SNP columns and this pool's runs, and both pools go through it before
        // the regions are searched.
        flagKbRuleRuns(snps, facts.cutoff, input.settings.passKbPerRhs, p);
    }

    RegionSettings settings;
    settings.largeGap = input.settings.largeGap;
    settings.minusLog10P = minusLog10PValue;
    // A null pointer, not an empty pool, tells the search that the run has no controls.
    results.regions = findCandidateRegions(snps, results.pools[kPatients],
                                           results.withControls ? &results.pools[kControls] : nullptr, settings);

    LocusSettings loci;
    loci.order = input.settings.classicRanking ? RankOrder::classic : RankOrder::haplotype;
    loci.haplotypes.errorRate = input.settings.errorRate;
    // Only the pointer is stored, so the caller's vector must live until findCandidateLoci has
    // returned.
    loci.haplotypes.familyOfPatient = facts.familyOfPatient;
    for (int pool = 0; pool < 2; ++pool) {
        PoolCalls& calls = pool == kPatients ? loci.patientCalls : loci.controlCalls;
        // A pool without subjects or without packed genotypes keeps its default PoolCalls.
        // Otherwise the calls are borrowed from the input, not copied.
        if (input.settings.poolSize[pool] == 0 || input.genotypes.packed[pool].empty()) continue;
        calls.packed = input.genotypes.packed[pool].data();
        calls.stride = input.genotypes.stride[pool];
    }
    // Kept with the results so that the summary can name the ranking that was really used.
    results.order = loci.order;
    results.withFamilies = facts.familyOfPatient != nullptr;
    // Loci refer to regions by their index, so the regions must be final here: sorting or removing
    // regions afterwards would make a locus point at the wrong one.
    results.loci = findCandidateLoci(snps, results.regions, results.pools[kPatients],
                                     results.withControls ? &results.pools[kControls] : nullptr, loci);
    results.withGenes = genes != nullptr;
    if (genes != nullptr) {
        assignGenes(*genes, snps, results.regions);
        // assignGenes works on candidate regions, so each locus lends its first and last SNP to a
        // temporary region of the same index. The genes are moved back by that index.
        std::vector<CandidateRegion> extents(results.loci.size());
        for (size_t k = 0; k < extents.size(); ++k) {
            extents[k].first = results.loci[k].first;
            extents[k].last = results.loci[k].last;
        }
        assignGenes(*genes, snps, extents);
        for (size_t k = 0; k < extents.size(); ++k) results.loci[k].genes = std::move(extents[k].genes);
    }
}

namespace {

// Writes one result file through the output-file owner; `write` returns false
// when a write failed.
template <class Write>
void writeResultFile(const AnalysisSettings& settings, OutputFolder& output, const std::string& name, Write write) {
    // The same path is opened and named in the error message, so the user sees the file that
    // failed.
    const std::string path = settings.outPath(name);
    OutputFile file(output, path, "ERROR: Can't output " + path + "\n", OutputFile::Mode::create, 0);
    // A failed write is reported before the file is closed, with the message given above.
    if (!write(file.get())) file.fail();
    file.close();
}

}  // namespace

// The region and locus files are written even when their lists are empty. Each lambda runs inside
// its own writeResultFile call, so it can hold the local variables by reference.
void writeRunResults(const AnalysisSettings& settings, OutputFolder& output, const RunResults& results) {
    const PoolRuns& patients = results.pools[kPatients];
    const PoolRuns* controls = results.withControls ? &results.pools[kControls] : nullptr;
    writeResultFile(settings, output, outputNames::candidateRegions("tsv"), [&](FILE* f) {
        return writeCandidateRegionsTsv(f, results.snps, results.regions, patients, controls, results.withGenes,
                                        results.withFamilies);
    });
    writeResultFile(settings, output, outputNames::candidateRegions("bed"), [&](FILE* f) {
        return writeCandidateRegionsBed(f, results.snps, results.regions, patients);
    });
    // Same rows source as the BED file above, but in the plain kind; its name is derived from that
    // file's name, so the two stay together if the name changes.
    writeResultFile(settings, output, outputNames::plainBed(outputNames::candidateRegions("bed")), [&](FILE* f) {
        return writeCandidateRegionsBed(f, results.snps, results.regions, patients, BedKind::plain);
    });
    writeResultFile(settings, output, outputNames::candidateLoci("tsv"), [&](FILE* f) {
        return writeCandidateLociTsv(f, results.snps, results.loci, results.regions, patients, controls,
                                     results.withFamilies, results.withGenes);
    });
    writeResultFile(settings, output, outputNames::candidateLoci("bed"), [&](FILE* f) {
        return writeCandidateLociBed(f, results.snps, results.loci, results.regions, patients);
    });
    writeResultFile(settings, output, outputNames::plainBed(outputNames::candidateLoci("bed")), [&](FILE* f) {
        return writeCandidateLociBed(f, results.snps, results.loci, results.regions, patients, BedKind::plain);
    });
    for (int pool = 0; pool < 2; ++pool) {
        // A pool without subjects gets no files at all, while a pool with subjects but no runs
        // still gets all three.
        if (settings.poolSize[pool] == 0) continue;
        const PoolRuns& p = results.pools[pool];
        // The pool's name is part of the file names and tells the patients' files from the
        // controls'.
        writeResultFile(settings, output, outputNames::runsTable(p.name, "tsv"),
                        [&](FILE* f) { return writeRunsTsv(f, results.snps, p); });
        writeResultFile(settings, output, outputNames::runsTable(p.name, "bed"),
                        [&](FILE* f) { return writeRunsBed(f, results.snps, p); });
        writeResultFile(settings, output, outputNames::plainBed(outputNames::runsTable(p.name, "bed")),
                        [&](FILE* f) { return writeRunsBed(f, results.snps, p, BedKind::plain); });
    }
}

// Takes the variants themselves, not the optional in RunResults, so the caller has to check that
// there are any.
void writeCandidateVariants(const AnalysisSettings& settings, OutputFolder& output, const CandidateVariants& variants) {
    writeResultFile(settings, output, outputNames::kCandidateVariants,
                    [&](FILE* f) { return writeCandidateVariantsTsv(f, variants); });
}

// Builds the record in memory, with its date and the input sizes taken at the time of this call.
// Settings stay in the order they are added, and several optional ones are added only when they
// are in use. `removed` must hold two entries, patients first. The list of files stays unfilled
// until RunJournal::finish.
RunRecord runRecordOf(const AnalysisSettings& settings, double cutoff, const std::vector<std::string>& warnings,
                      const std::vector<std::string>& commandLine, const std::string& analysisFile,
                      const long removed[2]) {
    RunRecord r;
    r.program = "trevasc";
    r.version = TREVASC_VERSION;
    r.date = utcNow();
    r.commandLine = commandLine;
    using V = RecordValue;
    // The YES or NO is derived from the gap itself: exactly 300000 gives YES, 500000 gives NO. The
    // entry after it records the number, so no value is lost.
    r.settings = {V::str("analysis file", analysisFile),
                  V::str("annotation file", settings.annotationPath),
                  V::str("excluded area file", settings.excludedAreaPath),
                  V::str("target area file", settings.targetAreaPath),
                  V::str("output directory", settings.outputDir),
                  V::str("use large gap", settings.largeGap == 300000 ? "YES" : "NO"),
                  V::num("large gap bp", static_cast<long long>(settings.largeGap)),
                  V::num("suspected genotyping error rate", static_cast<float>(settings.errorRate)),
                  V::num("minimum SNPs per RHS", static_cast<long long>(settings.minSnpsPerRhs)),
                  V::num("minimum kb per RHS", settings.minKbPerRhs)};
    // Heterozygous calls inside an RHS, only when allowed.
    if (settings.hetCallsPerRhs > 0) {
        r.settings.push_back(V::num("heterozygous calls per RHS", static_cast<long long>(settings.hetCallsPerRhs)));
        r.settings.push_back(V::num("heterozygous call margin", static_cast<long long>(settings.hetCallMargin)));
    }
    // The length in kb that passes the cutoff, only when set.
    if (settings.passKbPerRhs > 0)
        r.settings.push_back(V::num("RHS length in kb that passes the cutoff", settings.passKbPerRhs));
    // Runs crossing large gaps, only when they do.
    if (settings.rhsCrossLargeGaps) r.settings.push_back(V::str("RHSs cross large gaps", "YES"));
    r.settings.push_back(V::str("gene table", settings.geneTablePath));
    // The genome build and the gene types, only when given.
    if (!settings.genomeBuild.empty()) r.settings.push_back(V::str("genome build", settings.genomeBuild));
    if (!settings.geneTypes.empty()) r.settings.push_back(V::str("gene types", settings.geneTypes));
    // The variants file and its options, only with one.
    if (!settings.variantsPath.empty()) {
        r.settings.push_back(V::str("variants file", settings.variantsPath));
        if (!settings.frequencyTag.empty()) r.settings.push_back(V::str("allele frequency tag", settings.frequencyTag));
        // A negative value means that no limit was set; 0 is a real limit and is recorded.
        if (settings.maxFrequency >= 0) r.settings.push_back(V::num("largest allele frequency", settings.maxFrequency));
    }
    if (!settings.familyListPath.empty()) r.settings.push_back(V::str("family list", settings.familyListPath));
    // The same choice as in collectRunResults; the two must change together, or the record would
    // name another ranking than the one used.
    r.settings.push_back(V::str("ranking", rankOrderName(settings.classicRanking ? RankOrder::classic
                                                                                 : RankOrder::haplotype)));
    r.settings.push_back(V::num("threads", static_cast<long long>(settings.threads)));
    r.cutoff = cutoff;
    // Skips an empty path, so optional files can be passed below without a check.
    auto input = [&](const char* role, const std::string& path) {
        if (!path.empty()) r.inputs.push_back({role, path, fileSize(path)});
    };
    input("analysis file", analysisFile);
    input("annotation file", settings.annotationPath);
    input("excluded area file", settings.excludedAreaPath);
    input("target area file", settings.targetAreaPath);
    input("gene table", settings.geneTablePath);
    input("variants file", settings.variantsPath);
    input("family list", settings.familyListPath);
    // Read straight in, the subjects' names stand for their files.
    for (const GenotypeInputFile& file : genotypeInputFiles(settings.genotypeInput)) input(file.role.c_str(), file.path);
    // The second condition does not change during the loop: it switches the whole listing off when
    // a genotype input was given, because its files were listed just above.
    for (int pool = 0; pool < 2 && !settings.genotypeInput.given(); ++pool)
        for (const std::string& file : settings.genotypeFiles[pool])
            input(pool == kPatients ? "patient genotypes" : "control genotypes", file);
    for (int pool = 0; pool < 2; ++pool) {
        if (settings.poolSize[pool] == 0) continue;
        RecordPool p;
        p.name = settings.poolName[pool];
        // Sample names come from genotypeFiles in either case, also when those entries are not
        // listed as inputs.
        for (const std::string& file : settings.genotypeFiles[pool]) p.samples.push_back(sampleName(file));
        p.removedCalls = removed[pool];
        r.pools.push_back(std::move(p));
    }
    // Narrowed to float like the error rate among the settings, so both places record the same
    // value.
    r.screeningRate = static_cast<float>(settings.errorRate);
    r.warnings = warnings;
    return r;
}

// Both callbacks hold `this`, so the object must stay where it is, and the folder must outlive it
// because the destructor still uses it.
RunJournal::RunJournal(OutputFolder& folder, FILE* messages, FILE* warnings)
    : folder_(folder), messages_(messages), warnings_(warnings) {
    folder_.setObserver([this](const std::string& name) { return announce(name); });
    folder_.setInterruptHandler([this](int signal) { journal_.markInterrupted(signal); });
}

// Unhooks both callbacks; otherwise the folder would call into a destroyed object at the next file
// or signal.
RunJournal::~RunJournal() {
    folder_.setObserver(nullptr);
    folder_.setInterruptHandler(nullptr);
}

// The text is passed as an argument, not as the format, so a percent sign in a path is printed as
// it is.
void RunJournal::checkFolder() const {
    const std::string blocked = OutputJournal::blockedNames(folder_);
    if (!blocked.empty()) fatal("%s", blocked.c_str());
}

// Called by the folder with the name of a file about to be created. The first call starts the
// journal and clears away an earlier run's files; every call then notes its name. It has only true
// to return, since a failure ends the run here.
bool RunJournal::announce(const std::string& name) {
    if (!journal_.started()) {
        bool ok = false;
        std::vector<std::string> warnings;
        const size_t removed = journal_.begin(folder_, warnings, ok);
        // Saved at once, because the printing below may change errno before the error message
        // needs it.
        const int error = errno;
        // Warnings and the removal line are printed even if begin failed, so the user learns what
        // was already removed before the run ends.
        for (const std::string& w : warnings) std::fputs(w.c_str(), warnings_);
        if (removed > 0)
            std::fprintf(messages_, "Removed %zu file%s of an earlier run from %s\n", removed, removed == 1 ? "" : "s",
                         folder_.path().c_str());
        if (!ok)
            fatal("ERROR: Cannot write %s/%s: %s\n", folder_.path().c_str(), kJournalName, std::strerror(error));
    }
    if (!journal_.willCreate(name))
        fatal("ERROR: Cannot write %s/%s: %s\n", folder_.path().c_str(), kJournalName, std::strerror(errno));
    return true;
}

void RunJournal::finish(RunRecord record, const AnalysisSettings& settings) {
    // Without an announced file there is no journal and nothing to record, so no record is
    // written.
    if (!journal_.started()) return;
    // Must come before recordJson, which turns the record into the text that is written.
    record.files = journal_.existingFiles();
    if (!journal_.finish(recordJson(record)))
        fatal("ERROR: Can't output %s\n", settings.outPath(kRecordName).c_str());
}

}  // namespace trevasc::report
