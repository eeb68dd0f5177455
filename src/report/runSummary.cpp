// The closing summary of a trevasc run.
#include "report/runSummary.h"

#include <algorithm>

#include "common/numberFormat.h"
#include "common/outputNames.h"

namespace trevasc::report {

namespace {

// At most this many genes are named on a locus line.
constexpr size_t kSummaryGenes = 5;

std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "9 RHSs in 4 of them" for a pool's runs.
std::string poolLine(const PoolRuns& pool) {
    std::vector<uint8_t> hasRun(pool.samples.size(), 0);
    for (const RhsRow& r : pool.runs)
        if (r.subject >= 0 && static_cast<size_t>(r.subject) < hasRun.size()) hasRun[static_cast<size_t>(r.subject)] = 1;
    const long withRuns = std::count(hasRun.begin(), hasRun.end(), uint8_t{1});
    return std::to_string(pool.samples.size()) + " in " + pool.name + ", " + plural(static_cast<long>(pool.runs.size()), "RHS", "RHSs") +
           " in " + std::to_string(withRuns) + " of them";
}

std::string geneList(const std::vector<std::string>& genes) {
    if (genes.empty()) return "none";
    std::string text;
    for (size_t k = 0; k < genes.size() && k < kSummaryGenes; ++k) text += (k > 0 ? ", " : "") + genes[k];
    if (genes.size() > kSummaryGenes) text += " and " + std::to_string(genes.size() - kSummaryGenes) + " more";
    return text;
}

// What one line of the summary tells of a locus (or, where the run has no
// loci, of a region): its extent, its critical interval, and the region that
// gives its counts.
struct SummaryLocus {
    int32_t first = 0;
    int32_t last = 0;
    size_t regions = 1;
    const CandidateRegion* critical = nullptr;
    const std::vector<std::string>* genes = nullptr;
    std::string flags;
};

std::string locusLine(const SummaryLocus& locus, const RunResults& results) {
    const SnpColumns& snps = results.snps;
    const CandidateRegion& r = *locus.critical;
    const auto snpCount = static_cast<long>(locus.last - locus.first + 1);
    std::string line = stretchText(snps, locus.first, locus.last);
    line += formatText(" (%.2f Mb, %.2f cM, %s, %s)",
                       (snps.pos[static_cast<size_t>(locus.last)] - snps.pos[static_cast<size_t>(locus.first)]) / 1e6,
                       snps.cM[static_cast<size_t>(locus.last)] - snps.cM[static_cast<size_t>(locus.first)],
                       plural(snpCount, "SNP", "SNPs").c_str(),
                       plural(static_cast<long>(locus.regions), "region", "regions").c_str());
    line += "; critical interval " + stretchText(snps, r.first, r.last);
    line += formatText("; patients %d of %zu", r.patients, results.pools[kPatients].samples.size());
    if (results.withControls) {
        line += formatText("; controls %d of %zu", r.controls, results.pools[kControls].samples.size());
        line += formatText("; -log10 P %.2f, exact %.2f", r.minusLog10P, r.minusLog10PExact);
    }
    line += "; haplotypes " + std::to_string(r.haplotype.groups);
    if (r.haplotype.groups > 1) line += formatText(" (largest %zu)", r.haplotype.largest().size());
    line += "; flags " + (locus.flags.empty() ? std::string("none") : locus.flags);
    if (results.withGenes) line += "; genes " + geneList(*locus.genes);
    return line;
}

// The best ranked loci of the run, or while it has none its best regions.
std::vector<SummaryLocus> summaryLoci(const RunResults& results, bool& regionsOnly) {
    std::vector<SummaryLocus> out;
    regionsOnly = results.loci.empty();
    if (!regionsOnly) {
        for (size_t k = 0; k < results.loci.size() && k < kSummaryLoci; ++k) {
            const CandidateLocus& locus = results.loci[k];
            if (locus.criticalRegion >= results.regions.size()) continue;
            const CandidateRegion& critical = results.regions[locus.criticalRegion];
            out.push_back({locus.first, locus.last, locus.regions.size(), &critical, &locus.genes,
                           flagText(critical.flags)});
        }
        return out;
    }
    for (size_t k = 0; k < results.regions.size() && k < kSummaryLoci; ++k) {
        const CandidateRegion& r = results.regions[k];
        out.push_back({r.first, r.last, 1, &r, &r.genes, flagText(r.flags)});
    }
    return out;
}

}  // namespace

std::string stretchText(const SnpColumns& snps, int32_t first, int32_t last) {
    return formatText("chr%d:%d-%d", snps.chr[static_cast<size_t>(first)], snps.pos[static_cast<size_t>(first)],
                      snps.pos[static_cast<size_t>(last)]);
}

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
    if (line.rfind(kMark, 0) == 0) line.erase(0, std::char_traits<char>::length(kMark));
    return line;
}

std::string runSummaryText(const RunSummaryFacts& facts, const RunResults& results) {
    using outputNames::outputPath;
    std::string text = "trevasc: finished " + facts.analysisFile + "\n";
    text += "annotation: " + facts.annotationFile + ", " + plural(facts.annotatedSnps, "SNP", "SNPs") + ", " +
            std::to_string(facts.analysedSnps) + " analysed on " +
            plural(facts.analysedChromosomes, "chromosome", "chromosomes") + "\n";
    text += "patients: " + poolLine(results.pools[kPatients]) + "\n";
    text += "controls: " + (results.withControls ? poolLine(results.pools[kControls]) : std::string("none")) + "\n";
    text += formatText("cutoff: %.2f cM\n", facts.cutoff);

    bool regionsOnly = false;
    const std::vector<SummaryLocus> loci = summaryLoci(results, regionsOnly);
    const char* word = regionsOnly ? "region" : "locus";
    const size_t total = regionsOnly ? results.regions.size() : results.loci.size();
    const std::string table = outputPath(facts.outputDir, regionsOnly ? outputNames::candidateRegions("tsv")
                                                                       : outputNames::candidateLoci("tsv"));
    text += std::string(regionsOnly ? "regions: " : "loci: ") +
            (total == 0 ? std::string("none") : std::to_string(total) + " in " + table) + "\n";
    for (size_t k = 0; k < loci.size(); ++k)
        text += std::string(word) + " " + std::to_string(k + 1) + ": " + locusLine(loci[k], results) + "\n";

    const std::vector<std::string> none;
    const std::vector<std::string>& warnings = facts.warnings != nullptr ? *facts.warnings : none;
    if (warnings.empty()) {
        text += "warnings: none\n";
    } else {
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
