// Candidate loci: the haplotype evidence of every region, the rank order, the
// locus rule and the loci tables.
#include "report/loci.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "report/tableText.h"
#include "stats/fisherExact.h"

namespace trevasc::report {

namespace {

// A pool's runs by subject, each subject's by position, to find the run of a
// subject that covers a SNP.
class RunsBySubject {
public:
    // A row whose subject is outside the pool is left out, so list s belongs to sample s. An empty
    // pool gives no lists, and both lookups then visit nothing.
    explicit RunsBySubject(const PoolRuns& pool) : bySubject_(pool.samples.size()) {
        for (const RhsRow& r : pool.runs)
            if (r.subject >= 0 && static_cast<size_t>(r.subject) < bySubject_.size())
                bySubject_[static_cast<size_t>(r.subject)].push_back(r);
        // Both lookups do a binary search on `first`, so they would miss runs if a list were not
        // in this order.
        for (auto& list : bySubject_)
            std::sort(list.begin(), list.end(), [](const RhsRow& a, const RhsRow& b) { return a.first < b.first; });
    }
    // Subject s's runs that cover table index i (touching runs may both).
    template <class Visit>
    void covering(int s, int32_t i, Visit visit) const {
        if (s < 0 || static_cast<size_t>(s) >= bySubject_.size()) return;
        const auto& list = bySubject_[static_cast<size_t>(s)];
        // Finds the first run that starts after i; a run covering i can only stand before it. With
        // runs 10-20 and 21-40 and i = 20 the search lands on 21-40, and one step back gives
        // 10-20, which is visited.
        auto it = std::upper_bound(list.begin(), list.end(), i,
                                   [](int32_t v, const RhsRow& r) { return v < r.first; });
        while (it != list.begin()) {
            --it;
            if (it->last >= i) visit(*it);
            // Runs of one subject do not overlap, so an earlier one ending
            // before i ends the search.
            if (it->last < i) break;
        }
    }

    // Subject s's runs that overlap table indexes first to last.
    template <class Visit>
    void overlapping(int s, int32_t first, int32_t last, Visit visit) const {
        if (s < 0 || static_cast<size_t>(s) >= bySubject_.size()) return;
        const auto& list = bySubject_[static_cast<size_t>(s)];
        // Starts from the far end of the range. For runs 5-9, 12-20 and 30-40 and the range 8 to
        // 25 it lands on 30-40, then visits 12-20 and 5-9, in falling order.
        auto it = std::upper_bound(list.begin(), list.end(), last,
                                   [](int32_t v, const RhsRow& r) { return v < r.first; });
        while (it != list.begin()) {
            --it;
            // Runs that do not overlap end in the order they start, so once one ends before
            // `first`, the earlier ones do too.
            if (it->last < first) break;
            visit(*it);
        }
    }

private:
    std::vector<std::vector<RhsRow>> bySubject_;
};

// One merge pass over two lists that must both be ascending, or matches are missed. {1, 3, 5} and
// {3, 4, 5} share 2.
int sharedCount(const std::vector<int>& a, const std::vector<int>& b) {
    int n = 0;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++n;
            ++i;
            ++j;
        }
    }
    return n;
}

double lengthCm(const SnpColumns& snps, const CandidateRegion& r) { return snps.cM[r.last] - snps.cM[r.first]; }
int64_t lengthBp(const SnpColumns& snps, const CandidateRegion& r) {
    // Widened before the subtraction, so the difference is taken in 64 bits.
    return static_cast<int64_t>(snps.pos[r.last]) - snps.pos[r.first];
}

// The ties after the evidence: longer in cM, then in bp, then first in the genome.
bool longerOrFirst(const SnpColumns& snps, const CandidateRegion& a, const CandidateRegion& b) {
    // The last comparison, by `first`, gives false for a region against itself, as a sort needs,
    // and settles two regions of equal evidence and equal lengths.
    const double la = lengthCm(snps, a);
    const double lb = lengthCm(snps, b);
    if (la != lb) return la > lb;
    const int64_t ba = lengthBp(snps, a);
    const int64_t bb = lengthBp(snps, b);
    if (ba != bb) return ba > bb;
    return a.first < b.first;
}

}  // namespace

const char* rankOrderName(RankOrder order) { return order == RankOrder::classic ? "classic" : "haplotype"; }

// The bits are tested in a fixed order, so equal flags give equal text: 10 (2 + 8) gives
// "narrow_core,kb_rule_only", and 0 gives an empty text.
std::string locusFlagText(unsigned flags) {
    std::string text;
    auto add = [&](unsigned bit, const char* name) {
        if (!(flags & bit)) return;
        if (!text.empty()) text += ',';
        text += name;
    };
    add(locusFewSnps, "few_snps");
    add(locusNarrowCore, "narrow_core");
    add(locusSeveralHaplotypes, "several_haplotypes");
    add(locusKbRuleOnly, "kb_rule_only");
    return text;
}

// Has to run on the patients' runs before findCandidateLoci, which reads this bit to set the
// region flag kb_rule_only.
void flagKbRuleRuns(const SnpColumns& snps, double cutoff, double passKb, PoolRuns& pool) {
    for (RhsRow& r : pool.runs) {
        // Cleared first, so that a second call with other settings leaves no old mark. It stays
        // clear when the kb rule is off or the row's indexes do not fit the table.
        r.flags &= ~runKbRuleOnly;
        if (passKb <= 0 || r.first < 0 || r.last < r.first || static_cast<size_t>(r.last) >= snps.size()) continue;
        // Written as a negated >=, so a length that is not a number counts as short too.
        if (!(snps.cM[r.last] - snps.cM[r.first] >= cutoff)) r.flags |= runKbRuleOnly;
    }
}

std::vector<CandidateLocus> findCandidateLoci(const SnpColumns& snps, std::vector<CandidateRegion>& regions,
                                              const PoolRuns& patients, const PoolRuns* controls,
                                              const LocusSettings& settings) {
    const RunsBySubject patientRuns(patients);
    // Without controls this is an empty pool, so the code below needs no second path for the
    // lookups.
    const RunsBySubject controlRuns(controls != nullptr ? *controls : PoolRuns());
    const int nControls = controls != nullptr ? static_cast<int>(controls->samples.size()) : 0;
    const std::vector<int>* families = settings.haplotypes.familyOfPatient;
    std::vector<int> everyPatient(patients.samples.size());
    std::iota(everyPatient.begin(), everyPatient.end(), 0);
    // The whole pool is counted by the same function and family list as each region, so the two
    // counts given to the exact test agree on what a family is.
    const int nFamilies = countFamilies(everyPatient, families);
    // A pool of one patient can only ever offer one, so the usual two would flag all its regions.
    const int minPatients = patients.samples.size() == 1 ? 1 : 2;

    // Everything the rank order compares is filled here, so this loop must end before the sort.
    for (CandidateRegion& r : regions) {
        r.families = countFamilies(r.patientList, families);
        std::vector<ControlStretch> stretches;
        stretches.reserve(r.controlList.size());
        for (const int c : r.controlList) {
            // Begins as the single SNP where the fewest controls share and is widened by the
            // control's runs over it: with that SNP at 500 and a run 450-620 the stretch becomes
            // 450-620. With no such run it stays one SNP.
            ControlStretch s{c, r.fewestControlsAt, r.fewestControlsAt};
            controlRuns.covering(c, r.fewestControlsAt, [&](const RhsRow& run) {
                s.first = std::min(s.first, run.first);
                s.last = std::max(s.last, run.last);
            });
            stretches.push_back(s);
        }
        r.haplotype = groupHaplotypes(settings.patientCalls, settings.controlCalls, r.first, r.last, r.patientList,
                                      stretches, settings.haplotypes);
        // Only the two flags worked out here are reset; the region's other flags are kept.
        r.flags &= ~(flagSeveralHaplotypes | flagKbRuleOnly);
        if (r.haplotype.several()) r.flags |= flagSeveralHaplotypes;
        // Fewer patients than a region needs have a run over it that passes
        // the cutoff by its length in cM.
        int byLength = 0;
        for (const int p : r.patientList) {
            bool passesByCm = false;
            // A run counts as soon as it overlaps the region, even in part, and it is judged by
            // its whole length, not by the part inside. One run without the mark is enough for the
            // patient.
            patientRuns.overlapping(p, r.first, r.last, [&](const RhsRow& run) {
                if (!(run.flags & runKbRuleOnly)) passesByCm = true;
            });
            byLength += passesByCm ? 1 : 0;
        }
        // With three patients of whom two have only marked runs, `byLength` is 1, below 2, and the
        // region is flagged.
        if (byLength < minPatients) r.flags |= flagKbRuleOnly;
        // The test sets the region's families out of all families against the controls of the same
        // haplotype out of all controls. Without controls the value is 0, and the haplotype order
        // compares families instead.
        r.haplotypeMinusLog10P =
            controls != nullptr
                ? sixDecimalValue(minusLog10FisherExact(nFamilies, nControls, r.families,
                                                        static_cast<int>(r.haplotype.sameHaplotypeControls.size())))
                : 0;
    }

    const bool withControls = controls != nullptr;
    // Each key decides only when it differs, and the next one breaks the tie. More patients rank
    // higher, but fewer controls do, as a control sharing the region speaks against it.
    auto classicBetter = [&](const CandidateRegion& a, const CandidateRegion& b) {
        if (withControls) {
            if (a.rankedMinusLog10P != b.rankedMinusLog10P) return a.rankedMinusLog10P > b.rankedMinusLog10P;
            if (a.minusLog10PExact != b.minusLog10PExact) return a.minusLog10PExact > b.minusLog10PExact;
            if (a.patients != b.patients) return a.patients > b.patients;
            if (a.controls != b.controls) return a.controls < b.controls;
        } else if (a.patients != b.patients) {
            return a.patients > b.patients;
        }
        return longerOrFirst(snps, a, b);
    };
    // Only the first key is its own; ties go on to the classic order. Without controls, three
    // patients of three families rank above four patients of one family.
    auto haplotypeBetter = [&](const CandidateRegion& a, const CandidateRegion& b) {
        if (withControls) {
            if (a.haplotypeMinusLog10P != b.haplotypeMinusLog10P) return a.haplotypeMinusLog10P > b.haplotypeMinusLog10P;
        } else if (a.families != b.families) {
            return a.families > b.families;
        }
        return classicBetter(a, b);
    };
    // Reorders the caller's vector. From here on an index plus 1 is a region's rank, and the loci
    // store such indexes, so the vector must keep this order as long as they are used.
    if (settings.order == RankOrder::haplotype)
        std::stable_sort(regions.begin(), regions.end(), haplotypeBetter);
    else
        std::stable_sort(regions.begin(), regions.end(), classicBetter);

    // The regions by position, to walk from a locus's best region to its neighbours.
    std::vector<size_t> byPosition(regions.size());
    // `byPosition` gives the region at a place and `placeOf` is its inverse. Ranked regions that
    // start at 900, 100 and 500 give byPosition {1, 2, 0} and placeOf {2, 0, 1}.
    std::iota(byPosition.begin(), byPosition.end(), size_t{0});
    std::sort(byPosition.begin(), byPosition.end(),
              [&](size_t a, size_t b) { return regions[a].first < regions[b].first; });
    std::vector<size_t> placeOf(regions.size());
    for (size_t k = 0; k < byPosition.size(); ++k) placeOf[byPosition[k]] = k;
    // 0 means not in a locus; ranks left from an earlier call would make the loop below pass over
    // regions.
    for (CandidateRegion& r : regions) r.locus = 0;

    std::vector<CandidateLocus> loci;
    // Goes down the ranks, so a region is either taken by a better one's locus or starts its own,
    // and the loci come out ranked by their best regions.
    for (size_t best = 0; best < regions.size(); ++best) {
        if (regions[best].locus != 0) continue;
        const int32_t rank = static_cast<int32_t>(loci.size()) + 1;
        const CandidateRegion& core = regions[best];
        regions[best].locus = rank;
        // A touching region of the same chromosome, not in a locus yet, whose
        // patients are at least half the critical interval's patients.
        auto joins = [&](const CandidateRegion& next, const CandidateRegion& edge, bool left) {
            // The last SNP of one chromosome and the first of the next have neighbouring indexes,
            // so touching alone would join regions across chromosomes.
            if (next.locus != 0 || snps.chr[next.first] != snps.chr[edge.first]) return false;
            if (left ? next.last + 1 != edge.first : edge.last + 1 != next.first) return false;
            // Compared with the core, not with the neighbour just joined, so the patients cannot
            // drift away step by step. Doubling avoids a fraction: of 5 patients 3 must be shared
            // (6 >= 5), of 4 patients 2 are enough.
            return 2 * sharedCount(next.patientList, core.patientList) >= static_cast<int>(next.patientList.size());
        };
        size_t low = placeOf[best];
        // Stops at the first neighbour that fails; regions beyond it are not tried, which keeps
        // the locus one unbroken stretch.
        while (low > 0 && joins(regions[byPosition[low - 1]], regions[byPosition[low]], true)) {
            --low;
            regions[byPosition[low]].locus = rank;
        }
        // Starts again from the best region, as the walk to the left has moved only `low`.
        size_t high = placeOf[best];
        while (high + 1 < byPosition.size() && joins(regions[byPosition[high + 1]], regions[byPosition[high]], false)) {
            ++high;
            regions[byPosition[high]].locus = rank;
        }
        CandidateLocus locus;
        locus.criticalRegion = best;
        locus.first = regions[byPosition[low]].first;
        locus.last = regions[byPosition[high]].last;
        for (size_t k = low; k <= high; ++k) {
            const CandidateRegion& r = regions[byPosition[k]];
            locus.regions.push_back(byPosition[k]);
            locus.patientList.insert(locus.patientList.end(), r.patientList.begin(), r.patientList.end());
        }
        // A patient who shares several regions of the locus was appended once for each, and unique
        // removes only neighbouring duplicates, so the sort comes first.
        std::sort(locus.patientList.begin(), locus.patientList.end());
        locus.patientList.erase(std::unique(locus.patientList.begin(), locus.patientList.end()),
                                locus.patientList.end());
        // The first key of the haplotype order, whichever order is set; under the classic order
        // the scores need not fall from locus to locus.
        locus.score = withControls ? core.haplotypeMinusLog10P : core.families;
        // At most one of the two flags is set: a small locus has a small core anyway, so
        // narrow_core is kept for a small core in a larger locus.
        if (locus.last - locus.first + 1 < kFewSnps)
            locus.flags |= locusFewSnps;
        else if (core.last - core.first + 1 < kFewSnps)
            locus.flags |= locusNarrowCore;
        if (core.haplotype.several()) locus.flags |= locusSeveralHaplotypes;
        if (core.flags & flagKbRuleOnly) locus.flags |= locusKbRuleOnly;
        loci.push_back(std::move(locus));
    }
    return loci;
}

namespace {

// The ranks (from 1) of a locus's regions, by position.
std::vector<long long> regionRanks(const CandidateLocus& locus) {
    // The places run along the chromosome, so the ranks need not ascend: indexes 4, 0, 2 give 5,
    // 1, 3.
    std::vector<long long> ranks;
    ranks.reserve(locus.regions.size());
    for (const size_t k : locus.regions) ranks.push_back(static_cast<long long>(k) + 1);
    return ranks;
}

}  // namespace

// `regions` must be in the order findCandidateLoci left it, as the loci point into it by index.
// The cells of a row must follow the header's order, with the optional columns under the same
// conditions.
bool writeCandidateLociTsv(FILE* f, const SnpColumns& snps, const std::vector<CandidateLocus>& loci,
                           const std::vector<CandidateRegion>& regions, const PoolRuns& patients,
                           const PoolRuns* controls, bool withFamilies, bool withGenes) {
    BufferedOut out(f, size_t{1} << 20);
    out.write("locus\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\t"
              "first_rsID\tlast_rsID\tcritical_start_bp\tcritical_end_bp\tcritical_start_cM\tcritical_end_cM\t"
              "critical_length_Mb\tcritical_length_cM\tcritical_snps\tcritical_first_rsID\tcritical_last_rsID\t"
              "critical_region\tregions\tlocus_patients");
    putSharingHeader(out, controls != nullptr, withFamilies);
    out.write("\tflags\tcritical_flags");
    if (withGenes) out.write("\tgenes");
    out.write("\n", 1);
    long rank = 0;
    for (const CandidateLocus& locus : loci) {
        const CandidateRegion& r = regions[locus.criticalRegion];
        putLong(out, ++rank);
        tab(out);
        putSpan(out, snps, locus.first, locus.last);
        tab(out);
        // The header has one chromosome column, before the locus's span, so the critical
        // interval's cells leave the chromosome out.
        putSpanCells(out, snps, r.first, r.last);
        tab(out);
        putLong(out, static_cast<long long>(locus.criticalRegion) + 1);
        tab(out);
        putNumbers(out, regionRanks(locus));
        tab(out);
        putLong(out, static_cast<long long>(locus.patientList.size()));
        tab(out);
        putSharingCells(out, r, patients, controls, withFamilies);
        tab(out);
        out.write(locusFlagText(locus.flags).c_str());
        tab(out);
        out.write(flagText(r.flags).c_str());
        if (withGenes) {
            tab(out);
            putTexts(out, locus.genes);
        }
        out.write("\n", 1);
    }
    return finishTable(out);
}

bool writeCandidateLociBed(FILE* f, const SnpColumns& snps, const std::vector<CandidateLocus>& loci,
                           const std::vector<CandidateRegion>& regions, const PoolRuns& patients, BedKind kind) {
    BufferedOut out(f, size_t{1} << 20);
    if (kind == BedKind::browserTrack)
        out.write("track name=\"candidate_loci\" description=\"trevasc candidate loci (rank, patients sharing the "
              "critical interval, drawn thick)\" useScore=1\n");
    const long poolSize = static_cast<long>(patients.samples.size());
    long rank = 0;
    for (const CandidateLocus& locus : loci) {
        const CandidateRegion& r = regions[locus.criticalRegion];
        ++rank;
        putBedStart(out, snps, locus.first, locus.last, kind);
        out.write("locus", 5);
        putLong(out, rank);
        out.write("_", 1);
        putLong(out, r.patients);
        out.write("of", 2);
        putLong(out, poolSize);
        tab(out);
        // The patients' share on the BED score scale of 0 to 1000, rounded to the nearest by
        // adding half the divisor: 5 of 12 gives (5000 + 6) / 12 = 417. An empty pool gives 0.
        putLong(out, poolSize > 0 ? (1000L * r.patients + poolSize / 2) / poolSize : 0);
        out.write("\t.\t", 3);
        // BED counts starts from 0 and leaves the end position out, so the thick start is one less
        // and the thick end is the position itself.
        putLong(out, static_cast<long long>(snps.pos[r.first]) - 1);
        tab(out);
        putLong(out, snps.pos[r.last]);
        out.write("\n", 1);
    }
    return finishTable(out);
}

}  // namespace trevasc::report
