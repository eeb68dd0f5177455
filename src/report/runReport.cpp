// report.html of a trevasc run.
#include "report/runReport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "buildInfo.h"  // TREVASC_VERSION
#include "common/outputFile.h"
#include "common/outputNames.h"

#include "formats/genotypeInput.h"
#include "report/reportData.h"
#include "report/runRecord.h"
#include "stats/distributions.h"

namespace trevasc::report {

namespace {

// A setting as people write it: six significant digits at most, so a rate
// read as 0.001 does not show the binary rounding of its storage.
std::string number(double v) {
    char buf[64];
    // A float rate of 0.001 widened to double is 0.0010000000474974513 and comes out as "0.001".
    // Large values turn to exponents: 1234567 gives "1.23457e+06", so whole counts go through
    // withSeparators instead.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string withSeparators(long long v) {
    // The sign is split off so that it does not count as a digit when the commas are placed.
    std::string digits = std::to_string(v < 0 ? -v : v);
    std::string out = v < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: in 1234567 that is
        // before i = 1 (six left) and i = 4 (three left), giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string orNone(const std::string& path) { return path.empty() ? "none" : path; }

// The minimum size of an RHS besides its genetic length, as the run applies it.
std::string minimumSizeText(long snps, double kb) {
    // A limit of zero or less counts as not set. With 25 SNPs and 500 kb the text is "25 SNPs, 500
    // kb"; with just one limit set, the comma is left out.
    if (snps <= 0 && kb <= 0) return "none";
    std::string text;
    if (snps > 0) text = withSeparators(snps) + " SNPs";
    if (kb > 0) text += (text.empty() ? "" : ", ") + number(kb) + " kb";
    return text;
}

}  // namespace

// Runs the region search again on a reduced pool and keeps the regions shared by that whole pool.
// Two numberings are in play: positions in the reduced pool during the search, and positions in
// patients for chosen and the views.
SelectionView selectionView(const SnpColumns& snps, const PoolRuns& patients,
                            const std::vector<int>& chosen, int32_t largeGap) {
    // The chosen patients as a pool of their own.
    PoolRuns pool;
    pool.name = patients.name;
    // Maps a position in patients to one in the reduced pool, -1 for those not chosen. With chosen
    // {4, 7}, entry 4 becomes 0 and entry 7 becomes 1.
    std::vector<int> indexOf(patients.samples.size(), -1);
    for (int p : chosen) {
        // An index outside the pool is passed over, so it neither reads past samples nor adds to
        // the number of patients a region must reach.
        if (p < 0 || static_cast<size_t>(p) >= patients.samples.size()) continue;
        indexOf[static_cast<size_t>(p)] = static_cast<int>(pool.samples.size());
        pool.samples.push_back(patients.samples[static_cast<size_t>(p)]);
    }
    for (const RhsRow& r : patients.runs) {
        if (r.subject < 0 || static_cast<size_t>(r.subject) >= indexOf.size() || indexOf[static_cast<size_t>(r.subject)] < 0)
            continue;
        // The run is copied because its subject changes to the new numbering; the results' own
        // runs stay as they are.
        RhsRow row = r;
        row.subject = indexOf[static_cast<size_t>(r.subject)];
        pool.runs.push_back(row);
    }
    // Just the large gap is taken from the run; the other settings keep the defaults of
    // RegionSettings.
    RegionSettings settings;
    settings.largeGap = largeGap;
    std::vector<CandidateRegion> regions = findCandidateRegions(snps, pool, nullptr, settings);
    // Only what all of them share.
    std::erase_if(regions, [&](const CandidateRegion& r) { return r.patients != static_cast<int>(pool.samples.size()); });
    // Their indexes back in the whole pool, for the names.
    for (CandidateRegion& r : regions) r.patientList = chosen;
    SelectionView view;
    view.patients = pool.samples;
    // Gets the whole pool and not the reduced one, since patientList now holds positions in
    // patients. Passing pool here would pair the regions with the wrong names.
    view.regions = regionViews(snps, patients, nullptr, regions);
    view.loci = locusViews(snps, patients, view.regions, {});
    return view;
}

ReportData runReportData(const RunInput& input, WorkerPool& workers, double cutoff, const RunResults& results,
                         const std::vector<std::vector<int>>& selections, RunFacts facts,
                         const std::vector<std::string>& warnings) {
    const PoolRuns& patients = results.pools[kPatients];
    // Null stands for a run without controls, and the steps below test this pointer instead of
    // asking the results again.
    const PoolRuns* controls = results.withControls ? &results.pools[kControls] : nullptr;
    ReportData data;
    // Comes first because the settings below print data.patientCount and data.controlCount, and
    // the check for missing calls walks data.subjects; none of these is filled in by the method
    // itself.
    fillFromResults(data, results.snps, patients, controls, results.regions, results.loci, minusLog10PValue,
                    &workers);
    const PoolCalls calls[2] = {{input.genotypes.packed[kPatients].data(), input.genotypes.stride[kPatients]},
                                {input.genotypes.packed[kControls].data(), input.genotypes.stride[kControls]}};
    // Without packed patient genotypes the zoom alleles are left out altogether; when just those
    // of the controls are missing, an empty PoolCalls takes their place.
    if (!input.genotypes.packed[kPatients].empty())
        fillZoomAlleles(data, results.snps, patients, controls, results.regions, calls[kPatients],
                        controls != nullptr && !input.genotypes.packed[kControls].empty() ? calls[kControls]
                                                                                         : PoolCalls{},
                        &workers);
    for (const std::vector<int>& chosen : selections)
        data.selections.push_back(selectionView(results.snps, patients, chosen, input.settings.largeGap));
    data.version = TREVASC_VERSION;
    // facts was passed by value, so its texts can be moved out; they must not be read after this.
    data.date = std::move(facts.date);
    data.commandLine = std::move(facts.commandLine);
    data.genomeBuild = std::move(facts.genomeBuild);

    // Replaces the whole list, so the optional rows have to be appended after it, and the order
    // here is their order in data.settings. A large gap of 900000000 or more reads "not used";
    // 1000000 reads "1,000,000 bp".
    data.settings = {
        {"RHS cutoff", number(cutoff) + " cM"},
        {"Patients", std::to_string(data.patientCount)},
        {"Controls", controls != nullptr ? std::to_string(data.controlCount) : "none"},
        {"Large gap",
         input.settings.largeGap >= 900000000 ? "not used" : withSeparators(input.settings.largeGap) + " bp"},
        {"Genotyping-error screening",
         input.settings.errorRate != 0 ? "suspected error rate " + number(input.settings.errorRate)
                                                 : "off"},
        {"Minimum size of an RHS", minimumSizeText(input.settings.minSnpsPerRhs, input.settings.minKbPerRhs)},
    };
    if (input.settings.hetCallsPerRhs > 0) {
        // Only when allowed: the lone heterozygous calls an RHS may hold.
        const long margin = input.settings.hetCallMargin;
        data.settings.push_back({"Heterozygous calls inside an RHS",
                                 "up to " + withSeparators(input.settings.hetCallsPerRhs) + ", each with " +
                                     withSeparators(margin) + (margin == 1 ? " SNP" : " SNPs") +
                                     " on both sides that are not heterozygous"});
    }
    if (input.settings.passKbPerRhs > 0)
        // Only when set: the physical length at which a run is an RHS whatever its cM.
        data.settings.push_back({"RHS length that passes the cutoff",
                                 number(input.settings.passKbPerRhs) + " kb, whatever its length in cM"});
    if (input.settings.rhsCrossLargeGaps)
        // Only when they do: runs go on across the large gaps between SNPs.
        data.settings.push_back({"Large gaps between SNPs",
                                 "crossed by RHSs; an RHS's length in kb leaves them out"});
    data.settings.push_back({"Ranking of loci and regions",
                             results.order == RankOrder::classic
                                 ? "classic: by \xE2\x88\x92log10 P (with controls) or the patients sharing"
                                 : "haplotype: by the exact test of the families of the patients' haplotype "
                                   "against the controls homozygous for it"});
    // Gets a row only when a list was given, unlike the three files below, which show "none" when
    // absent.
    if (!input.settings.familyListPath.empty())
        data.settings.push_back({"Family list", input.settings.familyListPath});
    data.settings.push_back({"Gene table", orNone(input.settings.geneTablePath)});
    data.settings.push_back({"Excluded area file", orNone(input.settings.excludedAreaPath)});
    data.settings.push_back({"Target area file", orNone(input.settings.targetAreaPath)});
    data.settings.push_back({"Output directory", input.settings.outputDir});
    // Files that were not given are skipped. The size is looked up now, as the report is put
    // together, and is -1 for a path that is no regular file or cannot be reached.
    auto addInput = [&](const char* role, const std::string& path) {
        if (!path.empty()) data.inputs.push_back({role, path, fileSize(path)});
    };
    addInput("annotation", input.settings.annotationPath);
    addInput("excluded areas", input.settings.excludedAreaPath);
    addInput("target areas", input.settings.targetAreaPath);
    addInput("gene table", input.settings.geneTablePath);
    addInput("family list", input.settings.familyListPath);
    addInput("variants file", input.settings.variantsPath);
    // Read straight in, the subjects' names stand for their files.
    for (const GenotypeInputFile& file : genotypeInputFiles(input.settings.genotypeInput)) addInput(file.role.c_str(), file.path);
    // The separate genotype files are listed only when no genotypeInput was given; otherwise the
    // loop above has already named the files really read.
    for (int pool = 0; pool < 2 && !input.settings.genotypeInput.given(); ++pool)
        for (const std::string& file : input.settings.genotypeFiles[pool])
            addInput(pool == kPatients ? "patient genotypes" : "control genotypes", file);

    // A subject without a single call on the analysed chromosomes.
    const int analysed = input.snps.analysedChromosomes();
    // Position in data.subjects where the current pool starts, patients before controls: after 3
    // patients, the first control is subject 3.
    size_t first = 0;
    for (int pool = 0; pool < 2; ++pool) {
        if (pool == kControls && controls == nullptr) break;
        const std::vector<int32_t>& called = input.genotypes.calledSnps[pool];
        const size_t n = pool == kPatients ? patients.samples.size() : controls->samples.size();
        for (size_t s = 0; s < n && first + s < data.subjects.size(); ++s) {
            long total = 0;
            for (int c = 0; c < analysed; ++c) {
                // The counts lie subject by subject, one per analysed chromosome: with 22 of them,
                // chromosome index 3 of subject 2 is at 2 * 22 + 3 = 47.
                const size_t k = s * static_cast<size_t>(analysed) + static_cast<size_t>(c);
                if (k < called.size()) total += called[k];
            }
            // A total of zero counts only when the subject's full row of counts is there.
            // Otherwise absent counts, or a run with no analysed chromosome, would mark subjects
            // as having no calls.
            if (analysed > 0 && called.size() >= (s + 1) * static_cast<size_t>(analysed) && total == 0)
                data.subjects[first + s].hasCalls = false;
        }
        first += n;
    }

    data.warnings = warnings;
    // Points into results without copying, so results must outlive the returned data.
    data.variants = results.variants ? &*results.variants : nullptr;
    // Worked out from data itself, hence called after the subjects, settings and variants are in
    // place; the run's own warnings stay ahead of these.
    for (std::string& w : derivedWarnings(data)) data.warnings.push_back(std::move(w));
    return data;
}

void writeRunReport(const AnalysisSettings& settings, OutputFolder& output, WorkerPool& workers,
                    const ReportData& data) {
    // The page is built completely in memory before the output is opened, so an exception while
    // rendering leaves no half-written report behind.
    const std::string page = renderReport(data, &workers);
    const std::string path = settings.outPath(outputNames::kReport);
    OutputFile out(output, path, "ERROR: Can't output " + path + "\n", OutputFile::Mode::create, 0);
    // A short write is reported through fail before close, so that a cut-off page does not pass as
    // a finished one.
    if (std::fwrite(page.data(), 1, page.size(), out.get()) != page.size()) out.fail();
    out.close();
}

}  // namespace trevasc::report
