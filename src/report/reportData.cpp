// The report's data from the result tables' data.
#include "report/reportData.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <utility>
#include <cstdint>

#include "input/chromosomeName.h"
#include "common/parallel.h"

namespace trevasc::report {

namespace {

// A subject's RHSs as covered stretches of table indexes: sorted, touching
// or overlapping RHSs joined.
struct Stretch {
    int32_t subject;
    int32_t first;
    int32_t last;
};

// Rows with a subject or indexes out of range are dropped. The result is ordered by subject, then
// by `first`, and no two stretches of one subject overlap or touch; the counts and searches below
// rely on this.
std::vector<Stretch> stretches(const PoolRuns& pool, size_t snps) {
    std::vector<Stretch> out;
    out.reserve(pool.runs.size());
    for (const RhsRow& r : pool.runs)
        if (r.subject >= 0 && static_cast<size_t>(r.subject) < pool.samples.size() && r.first >= 0 &&
            r.first <= r.last && static_cast<size_t>(r.last) < snps)
            out.push_back({r.subject, r.first, r.last});
    std::sort(out.begin(), out.end(), [](const Stretch& a, const Stretch& b) {
        return a.subject != b.subject ? a.subject < b.subject : a.first < b.first;
    });
    size_t kept = 0;
    for (const Stretch& s : out) {
        // The + 1 joins neighbours too: 10-20 and 21-30 become 10-30, while 22-30 would stay
        // apart. The larger end is kept because the later RHS may lie wholly inside the earlier.
        if (kept > 0 && out[kept - 1].subject == s.subject && s.first <= out[kept - 1].last + 1) {
            out[kept - 1].last = std::max(out[kept - 1].last, s.last);
        } else {
            // Packs the joined stretches into the front of the same vector; `kept` never passes
            // the element being read, so nothing unread is overwritten.
            out[kept++] = s;
        }
    }
    out.resize(kept);
    return out;
}

// Sharing counts of one pool from its covered stretches: the number of
// stretches that cover SNP i, and the number that cover both SNP i and SNP
// i + 1, counted by binary search and then step by step along a chromosome.
class Sharing {
public:
    // Starts and ends are sorted apart, which loses the pairs but is enough to count: the
    // stretches over a SNP are those started by it less those ended before it. Joined stretches
    // make a subject count once at most.
    Sharing(const PoolRuns& pool, size_t snps) {
        for (const Stretch& st : stretches(pool, snps)) {
            firsts_.push_back(st.first);
            lasts_.push_back(st.last);
        }
        std::sort(firsts_.begin(), firsts_.end());
        std::sort(lasts_.begin(), lasts_.end());
    }

    // A walk along the SNPs from `from` on, one SNP at a time.
    class Walk {
    public:
        // Binary searches set the counts at any SNP, so each chromosome can be walked on its own,
        // without the ones before it.
        Walk(const Sharing& s, size_t from) : s_(s), i_(static_cast<int32_t>(from)) {
            started_ = std::upper_bound(s.firsts_.begin(), s.firsts_.end(), i_) - s.firsts_.begin();
            endedBefore_ = std::lower_bound(s.lasts_.begin(), s.lasts_.end(), i_) - s.lasts_.begin();
            endedAt_ = std::upper_bound(s.lasts_.begin(), s.lasts_.end(), i_) - s.lasts_.begin();
        }
        // With stretches 3-8 and 5-10 at SNP 8, two have started, none has ended before it and one
        // ends at it: 2 cover SNP 8, and 1 goes on to SNP 9.
        int32_t atSnp() const { return static_cast<int32_t>(started_ - endedBefore_); }
        int32_t afterSnp() const { return static_cast<int32_t>(started_ - endedAt_); }
        // The counters only move forward, so a walk along a chromosome costs one pass over its
        // starts and ends, not a search per SNP.
        void next() {
            ++i_;
            const auto& f = s_.firsts_;
            const auto& l = s_.lasts_;
            while (started_ < static_cast<long>(f.size()) && f[static_cast<size_t>(started_)] <= i_) ++started_;
            // What ended at or before the old SNP is just what ended before the new one, so this
            // copy must come before `endedAt_` moves on.
            endedBefore_ = endedAt_;
            while (endedAt_ < static_cast<long>(l.size()) && l[static_cast<size_t>(endedAt_)] <= i_) ++endedAt_;
        }

    private:
        // A reference, so the Sharing must outlive its walks.
        const Sharing& s_;
        int32_t i_;
        long started_;      // stretches with first <= i
        long endedBefore_;  // stretches with last < i
        long endedAt_;      // stretches with last <= i
    };

private:
    std::vector<int32_t> firsts_;
    std::vector<int32_t> lasts_;
};

// -log10 P of every pair of counts, computed once per pair, on any thread
// (two threads may both compute a pair; they store the same value).
class PTable {
public:
    // Counts from 0 up to the pool size are possible, hence one more row and column than subjects.
    // Every slot is marked unknown before threads share the table.
    PTable(int nP, int nC, double (*f)(int, int, int, int))
        : nP_(nP), nC_(nC), f_(f), values_(static_cast<size_t>(nP + 1) * static_cast<size_t>(nC + 1)) {
        for (auto& v : values_) v.store(kUnknown, std::memory_order_relaxed);
    }
    double operator()(int kP, int kC) {
        // Without a function, or with a count outside the table, the answer is 0 and no slot is
        // touched.
        if (f_ == nullptr || kP < 0 || kC < 0 || kP > nP_ || kC > nC_) return 0;
        // Rows by patients, columns by controls: with nC_ = 3, the pair (2, 1) is slot 2 * 4 + 1 =
        // 9.
        std::atomic<uint64_t>& slot =
            values_[static_cast<size_t>(kP) * static_cast<size_t>(nC_ + 1) + static_cast<size_t>(kC)];
        // Relaxed order is enough, as the slot holds the whole result and no other memory depends
        // on it.
        const uint64_t known = slot.load(std::memory_order_relaxed);
        if (known != kUnknown) return std::bit_cast<double>(known);
        double v = f_(nP_, nC_, kP, kC);
        // This also keeps NaN out of the table, so a stored value cannot be taken for the unknown
        // mark.
        if (!(v >= 0)) v = 0;  // not a number or below 0: nothing to draw
        slot.store(std::bit_cast<uint64_t>(v), std::memory_order_relaxed);
        return v;
    }

private:
    // A NaN pattern: never a stored value, which is 0 or more.
    static constexpr uint64_t kUnknown = ~uint64_t{0};
    int nP_;
    int nC_;
    double (*f_)(int, int, int, int);
    std::vector<std::atomic<uint64_t>> values_;
};

// Replaces what `out` held. Numbers outside the pool are skipped, so the result can be shorter
// than the list.
void names(const PoolRuns& pool, const std::vector<int>& list, std::vector<std::string>& out) {
    out.clear();
    out.reserve(list.size());
    for (int k : list)
        if (k >= 0 && static_cast<size_t>(k) < pool.samples.size()) out.push_back(pool.samples[static_cast<size_t>(k)]);
}

// The words of a comma-separated flag text.
std::vector<std::string> flagWords(const std::string& flags) {
    std::vector<std::string> words;
    for (size_t a = 0; a < flags.size();) {
        size_t b = flags.find(',', a);
        if (b == std::string::npos) b = flags.size();
        // Empty words are dropped: "a,,b" gives a and b, and an empty text gives none.
        if (b > a) words.push_back(flags.substr(a, b - a));
        a = b + 1;
    }
    return words;
}

// Where each chromosome of the table begins (a chromosome is a run of SNPs
// of one number, as fillFromResults draws them), and the view index of a SNP.
class ChromosomeStarts {
public:
    explicit ChromosomeStarts(const SnpColumns& snps) {
        for (size_t i = 0; i < snps.size(); ++i)
            if (i == 0 || snps.chr[i] != snps.chr[i - 1]) begin_.push_back(i);
    }
    // Counts the chromosomes that begin at or before SNP i, less one: with starts 0, 100 and 250,
    // SNP 100 gives 2 - 1 = 1. SNP i must be in the table.
    int viewOf(size_t i) const {
        return static_cast<int>(std::upper_bound(begin_.begin(), begin_.end(), i) - begin_.begin()) - 1;
    }

private:
    std::vector<size_t> begin_;
};

}  // namespace

// Extends a track whose pieces must arrive in ascending order of position. Touching pieces of one
// value become one step: 1-5 and 6-6 of value 2, then 7-9 of value 3, are stored as 1-6 and 7-9.
void appendStep(std::vector<Step>& track, int64_t start, int64_t end, double value) {
    if (!track.empty()) {
        Step& back = track.back();
        if (start <= back.endBp) {
            if (end <= back.endBp) {
                // Two SNPs can have the same position; when the last step is that single position,
                // the larger of their values stays.
                if (value > back.value && back.startBp == back.endBp) back.value = value;
                return;
            }
            // Only the part past the last step is new; the positions already covered keep their
            // value.
            start = back.endBp + 1;
        }
        if (back.value == value && start == back.endBp + 1) {
            back.endBp = end;
            return;
        }
    }
    track.push_back({start, end, value});
}

// Turns each region's table indexes into positions and its subject numbers into names. `regions`
// must already be in rank order, since the rank is the index plus 1.
std::vector<RegionView> regionViews(const SnpColumns& snps, const PoolRuns& patients,
                                    const PoolRuns* controls, const std::vector<CandidateRegion>& regions) {
    const size_t n = snps.size();
    const ChromosomeStarts starts(snps);
    std::vector<RegionView> views;
    views.reserve(regions.size());
    for (size_t k = 0; k < regions.size(); ++k) {
        const CandidateRegion& r = regions[k];
        // Tested before the table is read at either end. The rank comes from k, so leaving a
        // region out does not renumber the later ones.
        if (r.first < 0 || r.first > r.last || static_cast<size_t>(r.last) >= n) continue;
        const auto f = static_cast<size_t>(r.first);
        const auto l = static_cast<size_t>(r.last);
        RegionView v;
        v.rank = static_cast<int>(k) + 1;
        v.chromosome = starts.viewOf(f);
        v.startBp = snps.pos[f];
        v.endBp = snps.pos[l];
        v.startCm = snps.cM[f];
        v.endCm = snps.cM[l];
        v.snps = r.last - r.first + 1;
        v.firstRs = std::string(snps.rsId[f]);
        v.lastRs = std::string(snps.rsId[l]);
        names(patients, r.patientList, v.patients);
        if (controls != nullptr) names(*controls, r.controlList, v.controls);
        v.minusLog10P = r.minusLog10P;
        v.minusLog10PExact = r.minusLog10PExact;
        v.genes = r.genes;
        // Goes through the table's own flag text, so the page shows the same words as the region
        // table.
        v.flags = flagWords(flagText(r.flags));
        v.locus = r.locus;
        for (const std::vector<int>& group : r.haplotype.members) {
            v.haplotypeGroups.emplace_back();
            names(patients, group, v.haplotypeGroups.back());
        }
        v.discordantSnps = r.haplotype.discordantSnps;
        if (controls != nullptr) {
            names(*controls, r.haplotype.sameHaplotypeControls, v.sameHaplotypeControls);
            names(*controls, r.haplotype.otherHaplotypeControls, v.otherHaplotypeControls);
        }
        views.push_back(std::move(v));
    }
    return views;
}

// Stands in when there are no loci: every region becomes a locus of its own, with itself as
// critical interval and the same rank.
std::vector<LocusView> lociOfRegions(const std::vector<RegionView>& regions) {
    std::vector<LocusView> views;
    for (size_t k = 0; k < regions.size(); ++k) {
        const RegionView& r = regions[k];
        LocusView v;
        v.rank = static_cast<int>(k) + 1;
        v.chromosome = r.chromosome;
        v.startBp = r.startBp;
        v.endBp = r.endBp;
        v.criticalRegion = k;
        v.regions = {k};
        v.patients = r.patients;
        v.genes = r.genes;
        views.push_back(std::move(v));
    }
    return views;
}

// The region views must be built first: the loci refer to them by index, and indexes past their
// end are not followed.
std::vector<LocusView> locusViews(const SnpColumns& snps, const PoolRuns& patients,
                                  const std::vector<RegionView>& regionViews,
                                  const std::vector<CandidateLocus>& loci) {
    if (loci.empty()) return lociOfRegions(regionViews);
    std::vector<LocusView> views;
    const size_t n = snps.size();
    const ChromosomeStarts starts(snps);
    for (size_t k = 0; k < loci.size(); ++k) {
        const CandidateLocus& l = loci[k];
        // A locus whose span does not fit the table, or whose critical region has no view, is left
        // out; the others keep their rank.
        if (l.first < 0 || l.first > l.last || static_cast<size_t>(l.last) >= n ||
            l.criticalRegion >= regionViews.size())
            continue;
        LocusView v;
        v.rank = static_cast<int>(k) + 1;
        v.chromosome = starts.viewOf(static_cast<size_t>(l.first));
        v.startBp = snps.pos[static_cast<size_t>(l.first)];
        v.endBp = snps.pos[static_cast<size_t>(l.last)];
        v.criticalRegion = l.criticalRegion;
        for (size_t r : l.regions)
            if (r < regionViews.size()) v.regions.push_back(r);
        names(patients, l.patientList, v.patients);
        v.genes = l.genes;
        v.flags = flagWords(locusFlagText(l.flags));
        views.push_back(std::move(v));
    }
    return views;
}

// Chromosomes come first, because the tracks and view numbers build on them; then the tracks, the
// regions, the loci that refer to the regions, and last the subjects with their runs. A null
// `minusLog10P` draws zeros, and null `workers` uses a local pool.
void fillFromResults(ReportData& data, const SnpColumns& snps, const PoolRuns& patients, const PoolRuns* controls,
                     const std::vector<CandidateRegion>& regions, const std::vector<CandidateLocus>& loci,
                     double (*minusLog10P)(int, int, int, int), WorkerPool* workers) {
    const size_t n = snps.size();
    data.hasControls = controls != nullptr;
    data.patientCount = static_cast<int>(patients.samples.size());
    data.controlCount = controls != nullptr ? static_cast<int>(controls->samples.size()) : 0;

    // Chromosomes in table order: where each begins.
    data.chromosomes.clear();
    std::vector<size_t> begin;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || snps.chr[i] != snps.chr[i - 1]) {
            ChromosomeView c;
            const std::string* spelt = snps.names.of(snps.chr[i]);
            // A chromosome number with no recorded spelling is shown as the number.
            c.name = spelt ? *spelt : std::to_string(snps.chr[i]);
            data.chromosomes.push_back(std::move(c));
            begin.push_back(i);
        }
    }
    // An end mark, so that chromosome c is always begin[c] up to begin[c + 1], the last one
    // included.
    begin.push_back(n);
    // The view index of SNP i.
    auto viewOf = [&](size_t i) {
        // The end mark is kept out of the search, as it begins no chromosome.
        return static_cast<int32_t>(std::upper_bound(begin.begin(), begin.end() - 1, i) - begin.begin() - 1);
    };

    // The step tracks, chromosome by chromosome on threads.
    const Sharing sp(patients, n);
    // Both counts are built before the threads start and only read by them.
    const Sharing sc = controls != nullptr ? Sharing(*controls, n) : Sharing(PoolRuns{}, n);
    PTable pTable(data.patientCount, data.controlCount, minusLog10P);
    WorkerPool alone;
    // Each task writes to its own chromosome's view, and the vector of views does not grow here,
    // so the tasks need no lock; the P table is shared through its atomic slots.
    parallelFor(workers != nullptr ? *workers : alone, static_cast<long>(data.chromosomes.size()), [&](long index) {
        const auto c = static_cast<size_t>(index);
        ChromosomeView& v = data.chromosomes[c];
        // The tracks get the same pieces in the same order. Without controls only the patients'
        // track is filled.
        auto piece = [&](int64_t start, int64_t end, int32_t kP, int32_t kC) {
            appendStep(v.patients, start, end, kP);
            if (controls == nullptr) return;
            appendStep(v.controls, start, end, kC);
            appendStep(v.minusLog10P, start, end, pTable(kP, kC));
        };
        // The walks start at the chromosome's first SNP and step with i in the loop header, so
        // their counts always belong to SNP i.
        Sharing::Walk wp(sp, begin[c]);
        Sharing::Walk wc(sc, begin[c]);
        for (size_t i = begin[c]; i < begin[c + 1]; ++i, wp.next(), wc.next()) {
            const int64_t pos = snps.pos[i];
            // The length is the largest position seen in the table, not a known length of the
            // chromosome.
            v.lengthBp = std::max<int64_t>(v.lengthBp, pos);
            const bool in = snps.included[i] != 0;
            const bool nextIn = i + 1 < n && snps.included[i + 1] != 0 && snps.chr[i + 1] == snps.chr[i];
            // A SNP gives a piece of one position; a SNP left out of the analysis counts as no
            // sharing, even inside a stretch.
            piece(pos, pos, in ? wp.atSnp() : 0, controls != nullptr && in ? wc.atSnp() : 0);
            // The gap up to the next SNP takes the stretches that cover both ends, and 0 if either
            // SNP is left out. With SNPs at 1000 and 1500 and one stretch ending at the first,
            // 1000 counts 1 and 1001-1499 counts 0.
            if (i + 1 < begin[c + 1] && snps.pos[i + 1] > pos + 1) {
                const bool both = in && nextIn;
                piece(pos + 1, snps.pos[i + 1] - 1, both ? wp.afterSnp() : 0,
                      controls != nullptr && both ? wc.afterSnp() : 0);
            }
        }
    });

    data.regions = regionViews(snps, patients, controls, regions);
    data.loci = locusViews(snps, patients, data.regions, loci);

    data.subjects.clear();
    // Patients first, then controls: fillZoomAlleles numbers its subjects in this same order, so
    // the two must change together.
    for (int g = 0; g < 2; ++g) {
        const PoolRuns* pool = g == 0 ? &patients : controls;
        if (pool == nullptr) continue;
        // Where this pool begins in the joint list; a run's subject number counts within its own
        // pool and is shifted by it.
        const size_t first = data.subjects.size();
        for (const std::string& name : pool->samples) {
            SubjectView s;
            s.name = name;
            s.control = g == 1;
            data.subjects.push_back(std::move(s));
        }
        for (const RhsRow& r : pool->runs) {
            if (r.subject < 0 || static_cast<size_t>(r.subject) >= pool->samples.size()) continue;
            if (r.first < 0 || r.first > r.last || static_cast<size_t>(r.last) >= n) continue;
            const auto f = static_cast<size_t>(r.first);
            const auto l = static_cast<size_t>(r.last);
            data.subjects[first + static_cast<size_t>(r.subject)].runs.push_back(
                {viewOf(f), snps.pos[f], snps.pos[l], snps.cM[l] - snps.cM[f], static_cast<long>(r.last - r.first + 1)});
        }
        // Sorts the runs by place, as the pool's rows may come in any order.
        for (size_t s = first; s < data.subjects.size(); ++s) {
            auto& runs = data.subjects[s].runs;
            std::sort(runs.begin(), runs.end(), [](const RunView& a, const RunView& b) {
                return a.chromosome != b.chromosome ? a.chromosome < b.chromosome : a.startBp < b.startBp;
            });
        }
    }
}

// Adds half the region's length on each side, at least 250,000 bp, within the chromosome.
// 10,000,000-12,000,000 gives 9,000,000-13,000,000, and 1,000,000-1,100,000 gives
// 750,000-1,350,000.
ZoomWindow zoomWindow(int64_t chromosomeLengthBp, int64_t startBp, int64_t endBp) {
    const int64_t length = std::max<int64_t>(endBp - startBp, 0);
    const int64_t pad = std::max<int64_t>(length / 2, 250000);
    const int64_t from = std::max<int64_t>(0, startBp - pad);
    // The outer max keeps the region's end inside and the window at least 1 bp wide even if the
    // chromosome length is too small; the picture's columns divide by that width.
    const int64_t to = std::max(std::min(chromosomeLengthBp, endBp + pad), std::max(from + 1, endBp));
    return {from, to};
}

ZoomWindow locusWindow(int64_t chromosomeLengthBp, const LocusView& locus, const RegionView& critical) {
    const int64_t extent = locus.endBp - locus.startBp;
    const int64_t core = std::max<int64_t>(critical.endBp - critical.startBp, 0);
    // A wide locus around a small core would show the core as a sliver, so the window is drawn
    // round the core alone: a 10 Mb locus with a 1 Mb core does this, with a 3 Mb core (12 Mb) it
    // does not.
    if (extent > 2'000'000 && extent > 4 * core) return zoomWindow(chromosomeLengthBp, critical.startBp, critical.endBp);
    return zoomWindow(chromosomeLengthBp, locus.startBp, locus.endBp);
}

namespace {

// A pool's covered stretches (stretches()), with where each subject's begin.
struct PoolStretches {
    std::vector<Stretch> all;
    std::vector<size_t> begin;  // subject s: all[begin[s] .. begin[s + 1] - 1]

    PoolStretches(const PoolRuns* pool, size_t snps) {
        // A missing pool leaves `begin` empty, and subjects() then gives 0.
        if (pool == nullptr) return;
        all = stretches(*pool, snps);
        begin.assign(pool->samples.size() + 1, all.size());
        // Runs backwards, so the lowest index of each subject is the one left standing.
        for (size_t k = all.size(); k-- > 0;) begin[static_cast<size_t>(all[k].subject)] = k;
        // Gives a subject without stretches the start of the next, so its range is empty.
        // Stretches of subjects 0, 0 and 2 in a pool of three give begin {0, 2, 2, 3}.
        for (size_t s = pool->samples.size(); s-- > 0;) begin[s] = std::min(begin[s], begin[s + 1]);
    }
    size_t subjects() const { return begin.empty() ? 0 : begin.size() - 1; }
};

// The alleles of one locus picture.
class ZoomColumns {
public:
    ZoomColumns(const SnpColumns& snps, int32_t first, int32_t last, const ZoomWindow& window)
        : snps_(snps), first_(first), last_(last), window_(window), marks_(kZoomColumns, 0) {}

    // The allele most of `patients` are homozygous for at every SNP of the
    // window (0 where none is).
    void setReference(const PoolCalls& calls, const std::vector<int>& patients) {
        // Must run before subject(), which compares every call with this list. It is indexed from
        // `first_`, not from the start of the table.
        reference_.assign(static_cast<size_t>(last_ - first_ + 1), 0);
        for (int32_t j = first_; j <= last_; ++j) {
            int a = 0;
            int b = 0;
            for (int p : patients) {
                const int code = calls.code(j, p);
                // Codes 1 and 2 are the two homozygous calls; other codes count for neither
                // allele.
                a += code == 1;
                b += code == 2;
            }
            // A tie goes to allele 1: three against three gives 1, and 0 is left only where
            // neither was seen.
            reference_[static_cast<size_t>(j - first_)] = static_cast<uint8_t>(b > a ? 2 : (a > 0 ? 1 : 0));
        }
    }

    // The columns of subject s of a pool where a call inside its stretches in
    // the window is homozygous for the other allele.
    std::vector<ColumnRun> subject(const PoolCalls& calls, const PoolStretches& pool, size_t s) {
        // Starts as an empty range, so a subject without a differing call skips the last loop and
        // gets no runs.
        int lo = kZoomColumns;
        int hi = -1;
        const auto at = pool.all.begin() + static_cast<long>(pool.begin[s]);
        const auto end = pool.all.begin() + static_cast<long>(pool.begin[s + 1]);
        // A subject's joined stretches end in ascending order, so the first one that reaches the
        // window can be found by binary search.
        auto it = std::lower_bound(at, end, first_, [](const Stretch& st, int32_t i) { return st.last < i; });
        for (; it != end && it->first <= last_; ++it) {
            for (int32_t j = std::max(it->first, first_); j <= std::min(it->last, last_); ++j) {
                const int code = calls.code(j, static_cast<int>(s));
                if (code != 1 && code != 2) continue;
                const uint8_t ref = reference_[static_cast<size_t>(j - first_)];
                // SNPs with no reference allele are passed over, since there is nothing to differ
                // from.
                if (ref == 0 || code == ref) continue;
                // The call holds from halfway to the SNP before to halfway to
                // the one after, within the stretch.
                const auto i = static_cast<size_t>(j);
                // At an end of the stretch the SNP's own position is the limit, which also keeps i
                // - 1 and i + 1 inside the table. With SNPs at 1000, 1200 and 1600 in one stretch,
                // the middle call holds from 1100 to 1400.
                const int64_t from = j == it->first ? snps_.pos[i] : (int64_t{snps_.pos[i - 1]} + snps_.pos[i]) / 2;
                const int64_t to = j == it->last ? snps_.pos[i] : (int64_t{snps_.pos[i]} + snps_.pos[i + 1]) / 2;
                const int c0 = column(from);
                const int c1 = column(to);
                // Several SNPs may fall in one column, and one differing call is enough to mark
                // it.
                for (int c = c0; c <= c1; ++c) marks_[static_cast<size_t>(c)] = 1;
                lo = std::min(lo, c0);
                hi = std::max(hi, c1);
            }
        }
        std::vector<ColumnRun> runs;
        for (int c = lo; c <= hi; ++c) {
            const bool other = marks_[static_cast<size_t>(c)] != 0;
            // Wiped as it is read, so the next subject finds all marks at 0 without clearing the
            // whole row; `lo` to `hi` spans every mark made.
            marks_[static_cast<size_t>(c)] = 0;
            if (!other) continue;
            if (!runs.empty() && runs.back().last + 1 == c) {
                runs.back().last = c;
            } else {
                runs.push_back({c, c, 1});
            }
        }
        return runs;
    }

private:
    int column(int64_t bp) const {
        const double span = static_cast<double>(window_.to - window_.from);
        const double c = std::floor(static_cast<double>(bp - window_.from) * kZoomColumns / span);
        // The halfway points of the outer SNPs can lie outside the window, and its end would give
        // column kZoomColumns, so both sides are held to the row; clamping comes before the cast,
        // while the value still fits.
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(kZoomColumns - 1)));
    }

    const SnpColumns& snps_;
    int32_t first_;
    int32_t last_;
    ZoomWindow window_;
    std::vector<uint8_t> reference_;
    std::vector<uint8_t> marks_;  // 1: a column of the other allele; all 0 between subjects
};

// The table indexes [first, last] of chromosome `chr` from fromBp to toBp
// (first > last when none).
std::pair<int32_t, int32_t> snpsBetween(const SnpColumns& snps, int32_t chr, int64_t fromBp, int64_t toBp) {
    // A binary search that needs the table in ascending order of chromosome number, then of
    // position.
    size_t lo = 0;
    size_t hi = snps.size();
    auto before = [&](size_t i, int64_t bp) { return snps.chr[i] < chr || (snps.chr[i] == chr && snps.pos[i] < bp); };
    auto search = [&](int64_t bp) {
        size_t a = lo;
        size_t b = hi;
        while (a < b) {
            const size_t m = a + (b - a) / 2;
            if (before(m, bp)) {
                a = m + 1;
            } else {
                b = m;
            }
        }
        return a;
    };
    const size_t first = search(fromBp);
    // Finds the first SNP past toBp, so SNPs at toBp itself are included; one less is the last
    // index. With no SNP between, both searches meet and last is first - 1.
    const size_t end = search(toBp + 1);
    return {static_cast<int32_t>(first), static_cast<int32_t>(end) - 1};
}

}  // namespace

// Runs after fillFromResults, whose chromosomes, regions and loci it reads. `regions` must still
// be in the order that gave those loci their indexes.
void fillZoomAlleles(ReportData& data, const SnpColumns& snps, const PoolRuns& patients, const PoolRuns* controls,
                     const std::vector<CandidateRegion>& regions, const PoolCalls& patientCalls,
                     const PoolCalls& controlCalls, WorkerPool* workers) {
    const PoolStretches pools[2] = {PoolStretches(&patients, snps.size()), PoolStretches(controls, snps.size())};
    const PoolCalls* calls[2] = {&patientCalls, &controlCalls};
    // Only the first loci, by rank, get alleles, up to the number of pictures.
    const size_t pictured = std::min(data.loci.size(), kLocusPictures);
    WorkerPool alone;
    parallelFor(workers != nullptr ? *workers : alone, static_cast<long>(pictured), [&](long k) {
        LocusView& locus = data.loci[static_cast<size_t>(k)];
        // Reset first, so a locus that returns early below holds no alleles of an earlier call and
        // is not marked computed.
        locus.alleles = ZoomAlleles();
        if (locus.criticalRegion >= regions.size() || locus.chromosome < 0 ||
            static_cast<size_t>(locus.chromosome) >= data.chromosomes.size())
            return;
        const CandidateRegion& critical = regions[locus.criticalRegion];
        if (critical.first < 0 || static_cast<size_t>(critical.first) >= snps.size()) return;
        if (locus.criticalRegion >= data.regions.size()) return;
        const ZoomWindow window = locusWindow(data.chromosomes[static_cast<size_t>(locus.chromosome)].lengthBp, locus,
                                              data.regions[locus.criticalRegion]);
        const auto [first, last] =
            snpsBetween(snps, snps.chr[static_cast<size_t>(critical.first)], window.from, window.to);
        if (first > last) return;
        locus.alleles.computed = true;
        locus.alleles.fromBp = window.from;
        locus.alleles.toBp = window.to;
        ZoomColumns columns(snps, first, last, window);
        // The critical interval's patients set the reference for the whole window, and the
        // controls are compared with it too.
        columns.setReference(patientCalls, critical.patientList);
        // Turns a number within a pool into one in the joint list: with 10 patients, control 2 is
        // subject 12.
        size_t subjectBase = 0;
        for (int g = 0; g < 2; ++g) {
            for (size_t s = 0; s < pools[g].subjects(); ++s) {
                std::vector<ColumnRun> runs = columns.subject(*calls[g], pools[g], s);
                // Subjects with nothing to draw are not listed, so the entries must be found by
                // their subject number, not by their place.
                if (!runs.empty()) locus.alleles.subjects.push_back({subjectBase + s, std::move(runs)});
            }
            subjectBase += pools[g].subjects();
        }
    });
}

// Gives the warnings that follow from the filled data: flagged regions in the order of the views,
// then a count of those not spelt out, then subjects without calls.
std::vector<std::string> derivedWarnings(const ReportData& data) {
    std::vector<std::string> out;
    size_t more = 0;
    for (const RegionView& r : data.regions) {
        const bool jump = std::find(r.flags.begin(), r.flags.end(), "map_jump") != r.flags.end();
        const bool few = std::find(r.flags.begin(), r.flags.end(), "few_snps") != r.flags.end();
        if (!jump && !few) continue;
        // Past the limit the regions are only counted, so many flagged regions cannot flood the
        // list.
        if (out.size() >= kFlaggedRegionWarnings) {
            ++more;
            continue;
        }
        const std::string name = r.chromosome >= 0 && static_cast<size_t>(r.chromosome) < data.chromosomes.size()
                                     ? data.chromosomes[static_cast<size_t>(r.chromosome)].name
                                     : "?";
        std::string w = "Candidate region rank " + std::to_string(r.rank) + " (";
        // Adds "chr" only where the name lacks such a prefix, to avoid "chrchr1".
        w += hasChromosomePrefix(name) ? name : "chr" + name;
        w += ':' + std::to_string(r.startBp) + '-' + std::to_string(r.endBp) + ") ";
        if (jump) {
            w += "rests on one large step of the genetic map (map_jump)";
            if (few) w += " and ";
        }
        if (few) w += "holds only " + std::to_string(r.snps) + (r.snps == 1 ? " SNP" : " SNPs") + " (few_snps)";
        w += ": check the map before trusting it.";
        out.push_back(std::move(w));
    }
    if (more > 0)
        out.push_back(std::to_string(more) + " more candidate " + (more == 1 ? "region is" : "regions are") +
                      " flagged map_jump or few_snps: see the Flags column.");
    for (const SubjectView& s : data.subjects)
        if (!s.hasCalls)
            out.push_back((s.control ? "Control " : "Patient ") + s.name +
                          " has no genotype call on the analysed chromosomes: with no call to break them, its runs span "
                          "whole chromosomes and count as RHSs.");
    return out;
}

}  // namespace trevasc::report
