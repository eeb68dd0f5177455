// The closing summary of a trevasc run.
#include "report/runSummary.h"

#include <algorithm>

#include "common/numberFormat.h"
#include "common/outputNames.h"

namespace trevasc::report {

namespace {

// At most this many genes are named on a locus line.
constexpr size_t kSummaryGenes = 5;

// Only 1 takes the singular, so 0 gives "0 SNPs".
std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "9 RHSs in 4 of them" for a pool's runs.
std::string poolLine(const PoolRuns& pool) {
    // One mark per subject, so several runs of a subject count once: runs of subjects 0, 0 and 2
    // give "3 RHSs in 2 of them". A subject number outside the samples sets no mark, but its run
    // still counts in the total.
    std::vector<uint8_t> hasRun(pool.samples.size(), 0);
    for (const RhsRow& r : pool.runs)
        if (r.subject >= 0 && static_cast<size_t>(r.subject) < hasRun.size()) hasRun[static_cast<size_t>(r.subject)] = 1;
    const long withRuns = std::count(hasRun.begin(), hasRun.end(), uint8_t{1});
    return std::to_string(pool.samples.size()) + " in " + pool.name + ", " + plural(static_cast<long>(pool.runs.size()), "RHS", "RHSs") +
           " in " + std::to_string(withRuns) + " of them";
}

// Seven genes give the first five and " and 2 more"; exactly five give no ending.
std::string geneList(const std::vector<std::string>& genes) {
    if (genes.empty()) return "none";
    std::string text;
    for (size_t k = 0; k < genes.size() && k < kSummaryGenes; ++k) text += (k > 0 ? ", " : "") + genes[k];
    if (genes.size() > kSummaryGenes) text += " and " + std::to_string(genes.size() - kSummaryGenes) + " more";
    return text;
}

// "chrC:A-B (X Mb, Y cM, N SNPs" of a stretch.
std::string extentText(const SnpColumns& snps, int32_t first, int32_t last) {
    const auto f = static_cast<size_t>(first);
    const auto l = static_cast<size_t>(last);
    // The parenthesis stays open so that the caller can add to it, and must be closed there. Both
    // ends count: SNPs 10 to 19 are 10 SNPs, and positions 1000000 to 3500000 give 2.50 Mb.
    return stretchText(snps, first, last) +
           formatText(" (%.2f Mb, %.2f cM, %s", (snps.pos[l] - snps.pos[f]) / 1e6, snps.cM[l] - snps.cM[f],
                      plural(static_cast<long>(last - first + 1), "SNP", "SNPs").c_str());
}

// The flags of a locus and of its critical interval, each once
// ("none" without any).
std::string flagsOf(const CandidateLocus& locus, const CandidateRegion& critical) {
    std::string flags;
    for (const std::string& list : {locusFlagText(locus.flags), flagText(critical.flags)}) {
        size_t start = 0;
        while (start < list.size()) {
            // At the last flag find returns npos, and min turns that into the end of the list.
            const size_t end = std::min(list.find(',', start), list.size());
            const std::string flag = list.substr(start, end - start);
            // Commas around both sides make only whole flags match: "ab" is not found in "abc".
            // The lists "a,b" and "b,c" become "a,b,c".
            if (("," + flags + ",").find("," + flag + ",") == std::string::npos)
                flags += (flags.empty() ? "" : ",") + flag;
            start = end + 1;
        }
    }
    return flags.empty() ? "none" : flags;
}

// One locus: its extent, its critical interval (its best region) and what
// the critical interval holds: patients (families), controls (those
// homozygous for the patients' haplotype), P values, haplotype groups, the
// flags of the locus and of the interval, and the genes of the extent.
std::string locusLine(const CandidateLocus& locus, const RunResults& results) {
    const SnpColumns& snps = results.snps;
    // The index is not checked here; runSummaryText calls this only for a locus whose critical
    // region exists.
    const CandidateRegion& r = results.regions[locus.criticalRegion];
    // Adds the number of regions and closes the parenthesis that extentText left open.
    std::string line = extentText(snps, locus.first, locus.last) + ", " +
                       plural(static_cast<long>(locus.regions.size()), "region", "regions") + ")";
    line += "; critical interval " + extentText(snps, r.first, r.last) + ")";
    line += formatText("; patients %d of %zu", r.patients, results.pools[kPatients].samples.size());
    if (results.withFamilies) line += formatText(" (%s)", plural(r.families, "family", "families").c_str());
    // Control counts and P values are left out together when the run has no control pool.
    if (results.withControls) {
        line += formatText("; controls %d of %zu (%zu homozygous for the patients' haplotype)", r.controls,
                           results.pools[kControls].samples.size(), r.haplotype.sameHaplotypeControls.size());
        line += formatText("; -log10 P %.2f, exact %.2f, haplotype %.2f", r.minusLog10P, r.minusLog10PExact,
                           r.haplotypeMinusLog10P);
    }
    line += "; haplotypes " + std::to_string(r.haplotype.groups);
    // With a single haplotype group there is no distance between groups to tell.
    if (r.haplotype.groups > 1)
        line += formatText(" (largest %d, %s apart)", r.haplotype.largestSize(),
                           plural(r.haplotype.discordantSnps, "SNP", "SNPs").c_str());
    line += "; flags " + flagsOf(locus, r);
    if (results.withGenes) line += "; genes " + geneList(locus.genes);
    return line;
}

}  // namespace

// The chromosome is taken from the first SNP alone, so both SNPs must lie on the same one, and
// both indexes must be inside the columns.
std::string stretchText(const SnpColumns& snps, int32_t first, int32_t last) {
    return formatText("chr%d:%d-%d", snps.chr[static_cast<size_t>(first)], snps.pos[static_cast<size_t>(first)],
                      snps.pos[static_cast<size_t>(last)]);
}

// Brings a warning onto one line, as each summary entry takes one. "WARNING: a\n\nb\n" becomes "a
// b": a group of line breaks gives one space, the space at the end is dropped, and then the mark
// is cut off, because the caller writes its own "warning: ".
std::string warningLine(const std::string& warning) {
    std::string line;
    for (const char ch : warning) {
        if (ch == '\n' || ch == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
            continue;
        }
        line += ch;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    constexpr const char* kMark = "WARNING: ";
    // Searching backwards from position 0 can match only at the start, so the same words later in
    // the text stay.
    if (line.rfind(kMark, 0) == 0) line.erase(0, std::char_traits<char>::length(kMark));
    return line;
}

// Puts the summary together as lines of a key and a value, in a fixed order. It only reads the
// results, which must be collected before, and returns the text without printing it. Empty parts
// are written as "none" instead of being left out.
std::string runSummaryText(const RunSummaryFacts& facts, const RunResults& results) {
    using outputNames::outputPath;
    std::string text = "trevasc: finished " + facts.analysisFile + "\n";
    text += "annotation: " + facts.annotationFile + ", " + plural(facts.annotatedSnps, "SNP", "SNPs") + ", " +
            std::to_string(facts.analysedSnps) + " analysed on " +
            plural(facts.analysedChromosomes, "chromosome", "chromosomes") + "\n";
    text += "patients: " + poolLine(results.pools[kPatients]) + "\n";
    text += "controls: " + (results.withControls ? poolLine(results.pools[kControls]) : std::string("none")) + "\n";
    text += formatText("cutoff: %.2f cM\n", facts.cutoff);

    const std::vector<CandidateLocus>& loci = results.loci;
    text += "loci: " +
            (loci.empty() ? std::string("none")
                          : formatText("%zu in %s, ranked by %s", loci.size(),
                                       outputPath(facts.outputDir, outputNames::candidateLoci("tsv")).c_str(),
                                       rankOrderName(results.order))) +
            "\n";
    // The number is the locus's rank in the full list. A locus without a valid critical region is
    // skipped, and the following ones keep their numbers.
    for (size_t k = 0; k < loci.size() && k < kSummaryLoci; ++k)
        if (loci[k].criticalRegion < results.regions.size())
            text += "locus " + std::to_string(k + 1) + ": " + locusLine(loci[k], results) + "\n";

    // Stands in for a null list. It has to be a named variable in this scope, as the reference
    // below may refer to it until the end.
    const std::vector<std::string> none;
    const std::vector<std::string>& warnings = facts.warnings != nullptr ? *facts.warnings : none;
    if (warnings.empty()) {
        text += "warnings: none\n";
    } else {
        // The full count is given even when only the first warnings follow.
        text += "warnings: " + std::to_string(warnings.size());
        if (warnings.size() > kSummaryWarnings)
            text += formatText(" (the first %zu below; all in %s)", kSummaryWarnings,
                               outputPath(facts.outputDir, outputNames::kRecord).c_str());
        text += "\n";
        for (size_t k = 0; k < warnings.size() && k < kSummaryWarnings; ++k)
            text += "warning: " + warningLine(warnings[k]) + "\n";
    }
    text += "report: " + outputPath(facts.outputDir, outputNames::kReport) + "\n";
    text += "log: " + outputPath(facts.outputDir, outputNames::kTrevascLog) + "\n";
    return text;
}

}  // namespace trevasc::report
