// The closing summaries: pellun's cautions (the best cutoff at an edge of the
// sweep, no false positives anywhere, no best at all), and the lines of
// trevasc's summary where they hold more than the tables show plainly (the
// loci listed and the warnings shown at most, a warning of several lines,
// the flags of a locus and its interval each once, the words for one).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "report/runSummary.h"
#include "report/sweepSummary.h"

using namespace trevasc;
using namespace trevasc::report;

namespace {

// Checks two summary builders against hand-made input, without running an analysis. The sweep
// tests feed a synthetic SweepView to sweepCautions, which returns four flags, and to
// sweepSummaryText, which returns the closing text. The run tests fill a RunResults and a
// RunSummaryFacts by hand and compare the whole text of runSummaryText, so a changed word,
// rounding or line order fails them. Loci point into the regions by index and RHSs into their
// pool's subjects, so these numbers must stay consistent when the input is edited.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sweep of `rows` cutoffs 0.05 cM apart, every row's false positives
// `fp`, except the rows of `other` (row, false positives).
SweepView sweep(int best, double fp, std::vector<std::pair<int, double>> other = {}, int rows = 100) {
    SweepView view;
    // Row index k - 1 holds cutoff k / 20, so index 0 is 0.05 cM and index 99 is 5.00 cM with the
    // default 100 rows. The rate is split evenly, so Type A and Type B add up to `fp` again.
    for (int k = 1; k <= rows; ++k) view.rows.push_back({k / 20.0, fp / 2, fp / 2, 0.001 * k, 0.002 * k});
    for (const auto& [row, value] : other) {
        // Both halves are replaced, so the row's sum becomes `value`; a NaN makes both types NaN.
        view.rows[static_cast<size_t>(row)].typeA = value / 2;
        view.rows[static_cast<size_t>(row)].typeB = value / 2;
    }
    view.best = best;
    return view;
}

}  // namespace

TEST(SweepSummary, TheCautionsOfABestCutoff) {
    struct Case {
        const char* what;
        SweepView view;
        bool noBest, lower, upper, noFalsePositives;
    };
    // The false positives count as the table rounds them, to six decimals, and as a sum of both
    // types. At 0.00000051 each half is 0.000000255 and alone would round to zero, but the sum
    // rounds to 0.000001, so one such row at index 50 is enough to withdraw the caution. When no
    // row holds a number, the caution about false positives stays off and noBest stands alone.
    const Case cases[] = {
        {"best inside the sweep", sweep(30, 0.01), false, false, false, false},
        {"best at the first cutoff", sweep(0, 0.01), false, true, false, false},
        {"best at the last cutoff", sweep(99, 0.01), false, false, true, false},
        {"rates the table writes as 0.000000", sweep(0, 0.00000049), false, true, false, true},
        {"one rate the table writes as 0.000001", sweep(0, 0, {{50, 0.00000051}}), false, true, false, false},
        {"rates that are no number do not count", sweep(0, 0, {{3, kNaN}, {4, kNaN}}), false, true, false, true},
        {"no best, every rate no number", sweep(-1, kNaN), true, false, false, false},
    };
    for (const Case& c : cases) {
        const SweepCautions got = sweepCautions(c.view);
        EXPECT_EQ(got.noBest, c.noBest) << c.what;
        EXPECT_EQ(got.atLowerEdge, c.lower) << c.what;
        EXPECT_EQ(got.atUpperEdge, c.upper) << c.what;
        EXPECT_EQ(got.noFalsePositives, c.noFalsePositives) << c.what;
    }
}

TEST(SweepSummary, NoBestCutoffSaysSo) {
    const SweepSummaryFacts facts{"a.txt", "PatientPool", 1, "out"};
    EXPECT_EQ(sweepSummaryText(facts, sweep(-1, kNaN)),
              "pellun: finished a.txt\n"
              "patients: 1 in PatientPool\n"
              "best cutoff: none (no cutoff has a total error rate that is a number)\n"
              "files: out/GraphOfErrors.ps, out/cutoff_sweep.tsv, out/cutoff_sweep.html\n"
              "log: out/pellun.log\n");
}

TEST(RunSummary, LociAndWarningsBeyondWhatIsShown) {
    RunResults results;
    SnpColumns& snps = results.snps;
    // SNP 11 lies at 3,750,000 bp and 5.5 cM, which gives the locus its 2.75 Mb and 5.50 cM.
    for (int i = 0; i < 12; ++i) {
        snps.chr.push_back(3);
        snps.pos.push_back(1000000 + 250000 * i);
        snps.cM.push_back(0.5 * i);
    }
    // Subject 0 has two RHSs and subject 1 has one, hence 3 RHSs in 2 patients: subjects are
    // counted once however many RHSs they have.
    results.pools[0] = {"PatientPool", {"p1", "p2"}, {{0, 0, 5, 0}, {0, 7, 9, 0}, {1, 2, 11, 1}}};
    results.pools[1] = {"ControlPool", {"c1", "c2", "c3"}, {{2, 4, 6, 0}}};
    results.withControls = results.withGenes = results.withFamilies = true;
    CandidateRegion critical;
    // SNPs 2 to 5 inclusive are 4 SNPs, from 1,500,000 to 2,250,000 bp and from 1.0 to 2.5 cM.
    critical.first = 2;
    critical.last = 5;
    critical.patients = 2;
    critical.controls = 1;
    critical.minusLog10P = 1.234;
    critical.minusLog10PExact = 0.5;
    critical.haplotypeMinusLog10P = 0.875;
    critical.families = 1;
    // The several-haplotypes flag is set here and on the locus too; the text must merge both sets
    // and name it once.
    critical.flags = flagFewSnps | flagSeveralHaplotypes;
    critical.haplotype.groups = 2;
    critical.haplotype.members = {{0}, {1}};
    critical.haplotype.discordantSnps = 1;
    critical.haplotype.sameHaplotypeControls = {2};
    results.regions = {critical};
    CandidateLocus locus;
    locus.first = 0;
    locus.last = 11;
    locus.criticalRegion = 0;
    locus.regions = {0};
    locus.flags = locusSeveralHaplotypes | locusNarrowCore;
    locus.genes = {"G1", "G2", "G3", "G4", "G5", "G6", "G7"};
    // Six equal loci, one more than the five the text lists.
    for (int k = 0; k < 6; ++k) results.loci.push_back(locus);
    // Six warnings, one over the limit. They mix texts with and without the WARNING prefix, which
    // must be dropped, and one with an inner line break, which must become a space.
    const std::vector<std::string> warnings = {"WARNING: first\n", "WARNING: two\nlines\n", "third\n", "4\n", "5\n",
                                               "6\n"};
    RunSummaryFacts facts;
    facts.analysisFile = "a.txt";
    facts.annotationFile = "ann.txt";
    facts.annotatedSnps = 13;
    facts.analysedSnps = 12;
    facts.analysedChromosomes = 1;
    facts.cutoff = 1.5;
    facts.outputDir = "res";
    // The facts keep a pointer, so the vector has to outlive the call of runSummaryText.
    facts.warnings = &warnings;
    const std::string line =
        "chr3:1000000-3750000 (2.75 Mb, 5.50 cM, 12 SNPs, 1 region); critical interval chr3:1500000-2250000 "
        "(0.75 Mb, 1.50 cM, 4 SNPs); patients 2 of 2 (1 family); controls 1 of 3 (1 homozygous for the "
        "patients' haplotype); -log10 P 1.23, exact 0.50, haplotype 0.88; haplotypes 2 (largest 1, 1 SNP "
        "apart); flags narrow_core,several_haplotypes,few_snps; genes G1, G2, G3, G4, G5 and 2 more\n";
    std::string want =
        "trevasc: finished a.txt\n"
        "annotation: ann.txt, 13 SNPs, 12 analysed on 1 chromosome\n"
        "patients: 2 in PatientPool, 3 RHSs in 2 of them\n"
        "controls: 3 in ControlPool, 1 RHS in 1 of them\n"
        "cutoff: 1.50 cM\n"
        "loci: 6 in res/candidate_loci.tsv, ranked by haplotype\n";
    for (int k = 1; k <= 5; ++k) want += "locus " + std::to_string(k) + ": " + line;
    want +=
        "warnings: 6 (the first 5 below; all in res/trevasc_run.json)\n"
        "warning: first\nwarning: two lines\nwarning: third\nwarning: 4\nwarning: 5\n"
        "report: res/report.html\n"
        "log: res/trevasc.log\n";
    EXPECT_EQ(runSummaryText(facts, results), want);
}

TEST(RunSummary, NoLociNoControlsNoWarnings) {
    RunResults results;
    results.pools[0] = {"PatientPool", {"p1"}, {}};
    RunSummaryFacts facts;
    facts.analysisFile = "a.txt";
    facts.annotationFile = "ann.txt";
    facts.outputDir = "out";
    // The facts' warnings and the results' withControls are left unset, and both lines must then
    // read none. Zero takes the plural, as in 0 SNPs.
    EXPECT_EQ(runSummaryText(facts, results),
              "trevasc: finished a.txt\n"
              "annotation: ann.txt, 0 SNPs, 0 analysed on 0 chromosomes\n"
              "patients: 1 in PatientPool, 0 RHSs in 0 of them\n"
              "controls: none\n"
              "cutoff: 0.00 cM\n"
              "loci: none\n"
              "warnings: none\n"
              "report: out/report.html\n"
              "log: out/trevasc.log\n");
}
