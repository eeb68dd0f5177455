// Candidate regions and per-subject runs: the region rule, the ranking and
// the TSV/BED writers.
#include "report/resultTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <unordered_map>

#include "common/bufferedOut.h"
#include "common/numberFormat.h"
#include "report/tableText.h"
#include "stats/fisherExact.h"

namespace trevasc::report {

namespace {

// Table indices, both ends included: a single SNP has first equal to last.
struct Interval {
    int32_t first = 0;
    int32_t last = 0;
};

// Every subject's RHSs as covered stretches: sorted, and overlapping or
// touching RHSs joined, so that each stretch is one entry of the subject and
// one exit.
std::vector<std::vector<Interval>> coveredStretches(const PoolRuns& pool) {
    // One list per sample, left empty for a subject without runs, so that the list's index stays
    // the subject's index. Rows with an unknown subject or with reversed ends are dropped.
    std::vector<std::vector<Interval>> out(pool.samples.size());
    for (const RhsRow& r : pool.runs)
        if (r.subject >= 0 && static_cast<size_t>(r.subject) < out.size() && r.first <= r.last)
            out[static_cast<size_t>(r.subject)].push_back(Interval{r.first, r.last});
    for (auto& list : out) {
        std::sort(list.begin(), list.end(),
                  [](const Interval& a, const Interval& b) { return a.first < b.first; });
        // Joins in place: kept never passes the entry being read, so nothing unread is
        // overwritten. 3-7, 8-10 and 12-15 become 3-10 and 12-15.
        size_t kept = 0;
        for (const Interval& iv : list) {
            if (kept > 0 && iv.first <= list[kept - 1].last + 1) {
                // The larger end is kept because a run may lie inside the one before: 3-20
                // followed by 5-8 stays 3-20.
                list[kept - 1].last = std::max(list[kept - 1].last, iv.last);
            } else {
                list[kept++] = iv;
            }
        }
        list.resize(kept);
    }
    return out;
}

// The subjects whose stretches cover table index i, ascending.
std::vector<int> coveringSubjects(const std::vector<std::vector<Interval>>& stretches, int32_t i) {
    std::vector<int> out;
    for (size_t s = 0; s < stretches.size(); ++s) {
        const auto& list = stretches[s];
        // Finds the first stretch that begins after i. The stretches are sorted and disjoint, so
        // the one just before it is the sole candidate: with 3-10 and 12-15, index 11 lands on
        // 3-10, which ends too early, and the subject is not listed.
        auto it = std::upper_bound(list.begin(), list.end(), i,
                                   [](int32_t v, const Interval& iv) { return v < iv.first; });
        if (it != list.begin() && std::prev(it)->last >= i) out.push_back(static_cast<int>(s));
    }
    return out;
}

// A change of one pool's count at a table index.
struct Event {
    // The first index at which the changed count holds; the two changes below are +1, -1 or 0.
    int32_t index = 0;
    int8_t patients = 0;
    int8_t controls = 0;
};

void addEvents(const std::vector<std::vector<Interval>>& stretches, bool isPatients, std::vector<Event>& events) {
    for (const auto& list : stretches)
        for (const Interval& iv : list) {
            const int8_t one = 1;
            events.push_back(isPatients ? Event{iv.first, one, 0} : Event{iv.first, 0, one});
            // The exit sits one past the last covered SNP, so a stretch that reaches the table's
            // end has its exit at index n, beyond the last SNP.
            events.push_back(isPatients ? Event{iv.last + 1, -1, 0} : Event{iv.last + 1, 0, -1});
        }
}

// Sets the flags that follow from the SNPs' positions alone; the haplotype and kb rule flags are
// not decided here.
unsigned regionFlags(const SnpColumns& snps, const CandidateRegion& r, int32_t largeGap) {
    unsigned flags = 0;
    if (r.last - r.first + 1 < kFewSnps) flags |= flagFewSnps;
    double largestStep = 0;
    double secondStep = 0;  // the largest of the other steps
    for (int32_t k = r.first + 1; k <= r.last; ++k) {
        const double step = snps.cM[k] - snps.cM[k - 1];
        if (step > largestStep) {
            // The old largest step must move down before it is replaced. A step equal to the
            // largest goes to secondStep, so two equal largest steps never make a jump.
            secondStep = largestStep;
            largestStep = step;
        } else if (step > secondStep) {
            secondStep = step;
        }
        // Widened to 64 bits before subtracting; a gap of exactly largeGap counts as large.
        if (static_cast<int64_t>(snps.pos[k]) - snps.pos[k - 1] >= largeGap) flags |= flagLargeGap;
    }
    // One step stands out: it holds at least half the region's cM and at
    // least twice any other step (two even steps of three SNPs are no jump).
    const double length = snps.cM[r.last] - snps.cM[r.first];
    // With two SNPs the one step would trivially hold the whole length, and on a flat map zeros
    // would pass both comparisons, hence the first two tests. Steps of 0.1, 0.5 and 0.2 cM are
    // flagged: 1.0 >= 0.8 and 0.5 >= 0.4.
    if (r.last - r.first >= 2 && length > 0 && largestStep * 2 >= length && largestStep >= secondStep * 2)
        flags |= flagMapJump;
    return flags;
}

}  // namespace

// Names come in the fixed order of the calls below, joined by commas; without flags the text is
// empty.
std::string flagText(unsigned flags) {
    std::string text;
    auto add = [&](unsigned bit, const char* name) {
        if (!(flags & bit)) return;
        if (!text.empty()) text += ',';
        text += name;
    };
    add(flagFewSnps, "few_snps");
    add(flagMapJump, "map_jump");
    add(flagLargeGap, "large_gap");
    add(flagSeveralHaplotypes, "several_haplotypes");
    add(flagKbRuleOnly, "kb_rule_only");
    return text;
}

// Sweeps the SNPs once, with entry and exit events keeping the number of covering patients and
// controls, and emits a region at each cut where enough patients share. Then it computes the P
// values, ranks and trims the regions, and fills in flags and subject lists for those kept. Both
// SNP columns and runs must use the same table indices.
std::vector<CandidateRegion> findCandidateRegions(const SnpColumns& snps, const PoolRuns& patients,
                                                  const PoolRuns* controls, const RegionSettings& settings) {
    const auto patientStretches = coveredStretches(patients);
    const auto controlStretches = controls != nullptr ? coveredStretches(*controls)
                                                      : std::vector<std::vector<Interval>>();
    std::vector<Event> events;
    addEvents(patientStretches, true, events);
    addEvents(controlStretches, false, events);
    // Events of equal index may fall in any order, since all of them are applied before the counts
    // are used again.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.index < b.index; });

    const int minPatients = patients.samples.size() == 1 ? 1 : 2;
    const int32_t n = static_cast<int32_t>(snps.size());
    std::vector<CandidateRegion> regions;
    size_t e = 0;
    int kP = 0;
    int kC = 0;
    int32_t start = 0;
    int fewest = 0;          // the fewest controls at a SNP of the region so far
    int32_t fewestAt = 0;    // the first SNP where they are that few
    // Runs one step past the last SNP so that a region reaching the table's end is closed too.
    for (int32_t j = 0; j <= n; ++j) {
        // Only a patient's stretch that begins or ends cuts a region.
        bool patientChange = false;
        // Looks ahead without moving e, because the counts must still describe the SNPs before j
        // when the region is emitted. It looks at changes, not at kP: if one patient leaves where
        // another enters, the count stays but the set of patients differs.
        for (size_t k = e; k < events.size() && events[k].index == j; ++k)
            if (events[k].patients != 0) patientChange = true;
        // The tests for j == 0 and j == n come first so that the column lookups after them stay
        // within range.
        const bool cut = j == 0 || j == n || patientChange || snps.chr[j] != snps.chr[j - 1] ||
                         snps.included[j] != snps.included[j - 1];
        // Inclusion changes force a cut, so the flag at start holds for the whole stretch up to j
        // - 1.
        if (cut && j > 0 && snps.included[start] && kP >= minPatients) {
            CandidateRegion r;
            r.first = start;
            r.last = j - 1;
            r.patients = kP;
            r.controls = fewest;
            r.fewestControlsAt = fewestAt;
            regions.push_back(std::move(r));
        }
        if (j == n) break;
        for (; e < events.size() && events[e].index == j; ++e) {
            kP += events[e].patients;
            kC += events[e].controls;
        }
        if (cut) {
            start = j;
            fewest = kC;
            fewestAt = j;
        } else if (kC < fewest) {
            // A strict comparison keeps the earliest SNP: with control counts 3, 2, 2, 1, 1 the
            // result is 1 at the fourth SNP.
            fewest = kC;
            fewestAt = j;
        }
    }

    // Without a P value function the ranking falls back to the number of patients, though the
    // control lists are still filled.
    const bool withControls = controls != nullptr && settings.minusLog10P != nullptr;
    if (withControls) {
        const int nP = static_cast<int>(patients.samples.size());
        const int nC = static_cast<int>(controls->samples.size());
        struct Values {
            double classic = 0;
            double classicShown = 0;
            double exact = 0;
        };
        // The pool sizes are fixed during a call, so P depends just on the two counts, and regions
        // with the same pair share one computation.
        std::unordered_map<uint64_t, Values> known;
        for (CandidateRegion& r : regions) {
            // Patients fill the upper 32 bits and controls the lower, so different pairs cannot
            // collide.
            const uint64_t key = (static_cast<uint64_t>(r.patients) << 32) | static_cast<uint32_t>(r.controls);
            auto it = known.find(key);
            if (it == known.end()) {
                double v = settings.minusLog10P(nP, nC, r.patients, r.controls);
                // NaN compares false with everything and would break the strict order that sorting
                // needs; as minus infinity it ranks behind finite values.
                if (std::isnan(v)) v = -HUGE_VAL;
                const double exact = minusLog10FisherExact(nP, nC, r.patients, r.controls);
                it = known.emplace(key, Values{v, sixDecimalValue(v), sixDecimalValue(exact)}).first;
            }
            r.minusLog10P = it->second.classic;
            r.rankedMinusLog10P = it->second.classicShown;
            r.minusLog10PExact = it->second.exact;
        }
    }
    // A total order: regions do not overlap, so the final comparison of first settles any
    // remaining tie, and the ranking does not depend on the sort being stable.
    auto better = [&](const CandidateRegion& a, const CandidateRegion& b) {
        if (withControls) {
            // Equal P: the region more patients share, then the one fewer
            // controls share (for a recessive locus every patient should).
            if (a.rankedMinusLog10P != b.rankedMinusLog10P) return a.rankedMinusLog10P > b.rankedMinusLog10P;
            if (a.minusLog10PExact != b.minusLog10PExact) return a.minusLog10PExact > b.minusLog10PExact;
            if (a.patients != b.patients) return a.patients > b.patients;
            if (a.controls != b.controls) return a.controls < b.controls;
        } else if (a.patients != b.patients) {
            return a.patients > b.patients;
        }
        const double la = snps.cM[a.last] - snps.cM[a.first];
        const double lb = snps.cM[b.last] - snps.cM[b.first];
        if (la != lb) return la > lb;
        const int64_t ba = static_cast<int64_t>(snps.pos[a.last]) - snps.pos[a.first];
        const int64_t bb = static_cast<int64_t>(snps.pos[b.last]) - snps.pos[b.first];
        if (ba != bb) return ba > bb;
        return a.first < b.first;
    };
    // Only the listed regions need to be in order, so the rest is dropped without being sorted.
    if (regions.size() > settings.maxRegions) {
        std::partial_sort(regions.begin(), regions.begin() + static_cast<std::ptrdiff_t>(settings.maxRegions),
                          regions.end(), better);
        regions.resize(settings.maxRegions);
    } else {
        std::sort(regions.begin(), regions.end(), better);
    }
    // Done after trimming, so the scans are spent on listed regions alone.
    for (CandidateRegion& r : regions) {
        r.flags = regionFlags(snps, r, settings.largeGap);
        // The patients are the same at each SNP of a region, so its first SNP stands for all. The
        // controls can vary within it, so theirs are taken where they are fewest, which makes the
        // list as long as r.controls.
        r.patientList = coveringSubjects(patientStretches, r.first);
        if (controls != nullptr) r.controlList = coveringSubjects(controlStretches, r.fewestControlsAt);
    }
    return regions;
}

// The rank is the row's place, so the regions must arrive already ranked. Each optional column is
// switched by the same argument in header and rows; change both together.
bool writeCandidateRegionsTsv(FILE* f, const SnpColumns& snps, const std::vector<CandidateRegion>& regions,
                              const PoolRuns& patients, const PoolRuns* controls, bool withGenes, bool withFamilies) {
    BufferedOut out(f, size_t{1} << 20);
    out.write("rank\tlocus\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\t"
              "first_rsID\tlast_rsID");
    putSharingHeader(out, controls != nullptr, withFamilies);
    out.write("\tflags");
    if (withGenes) out.write("\tgenes");
    out.write("\n", 1);
    long rank = 0;
    for (const CandidateRegion& r : regions) {
        putLong(out, ++rank);
        tab(out);
        putLong(out, r.locus);
        tab(out);
        putSpan(out, snps, r.first, r.last);
        tab(out);
        putSharingCells(out, r, patients, controls, withFamilies);
        tab(out);
        out.write(flagText(r.flags).c_str());
        if (withGenes) {
            tab(out);
            putTexts(out, r.genes);
        }
        out.write("\n", 1);
    }
    return finishTable(out);
}

bool writeCandidateRegionsBed(FILE* f, const SnpColumns& snps, const std::vector<CandidateRegion>& regions,
                              const PoolRuns& patients, BedKind kind) {
    BufferedOut out(f, size_t{1} << 20);
    if (kind == BedKind::browserTrack)
        out.write("track name=\"candidate_regions\" description=\"trevasc candidate regions (rank, patients "
              "sharing)\" useScore=1\n");
    const long poolSize = static_cast<long>(patients.samples.size());
    long rank = 0;
    for (const CandidateRegion& r : regions) {
        ++rank;
        putBedStart(out, snps, r.first, r.last, kind);
        out.write("rank", 4);
        putLong(out, rank);
        out.write("_", 1);
        putLong(out, r.patients);
        out.write("of", 2);
        putLong(out, poolSize);
        tab(out);
        // Sharing scaled to the 0 to 1000 of a BED score, rounded to nearest in integers: 3 of 7
        // patients give (3000 + 3) / 7 = 429. An empty pool gets 0 instead of a division by zero.
        putLong(out, poolSize > 0 ? (1000L * r.patients + poolSize / 2) / poolSize : 0);
        out.write("\n", 1);
    }
    return finishTable(out);
}

bool writeRunsTsv(FILE* f, const SnpColumns& snps, const PoolRuns& pool) {
    // Sorts a copy, since the pool is read-only here. Unlike the region search, overlapping runs
    // are not joined: each keeps its own row.
    std::vector<RhsRow> rows(pool.runs);
    std::sort(rows.begin(), rows.end(), [](const RhsRow& a, const RhsRow& b) {
        return a.subject != b.subject ? a.subject < b.subject : a.first < b.first;
    });
    BufferedOut out(f);
    out.write("sample\tchromosome\tstart_bp\tend_bp\tstart_cM\tend_cM\tlength_Mb\tlength_cM\tsnps\t"
              "het_calls\tfirst_rsID\tlast_rsID\tflags\n");
    for (const RhsRow& r : rows) {
        // Such a row has no sample name to print; it is skipped without failing the table.
        if (r.subject < 0 || static_cast<size_t>(r.subject) >= pool.samples.size()) continue;
        putText(out, pool.samples[static_cast<size_t>(r.subject)]);
        tab(out);
        // The pointer to the heterozygous calls supplies het_calls, a column the region table does
        // not have.
        putSpan(out, snps, r.first, r.last, &r.hets);
        tab(out);
        if (r.flags & runKbRuleOnly) out.write("kb_rule_only");
        out.write("\n", 1);
    }
    return finishTable(out);
}

bool writeRunsBed(FILE* f, const SnpColumns& snps, const PoolRuns& pool, BedKind kind) {
    std::vector<RhsRow> rows(pool.runs);
    // Table order is chromosome, then position, so sorting by the first index puts the track in
    // genome order; the subject settles runs that start at the same SNP.
    std::sort(rows.begin(), rows.end(), [](const RhsRow& a, const RhsRow& b) {
        return a.first != b.first ? a.first < b.first : a.subject < b.subject;
    });
    BufferedOut out(f);
    if (kind == BedKind::browserTrack) {
        out.write("track name=\"");
        putText(out, pool.name);
        out.write(" runs\" description=\"trevasc runs of homozygous SNPs, ");
        putText(out, pool.name);
        out.write("\"\n");
    }
    for (const RhsRow& r : rows) {
        if (r.subject < 0 || static_cast<size_t>(r.subject) >= pool.samples.size()) continue;
        putBedStart(out, snps, r.first, r.last, kind);
        putText(out, pool.samples[static_cast<size_t>(r.subject)]);
        out.write("\n", 1);
    }
    return finishTable(out);
}

}  // namespace trevasc::report
