// Haplotype groups of the sharing patients and the controls by haplotype.
#include "report/haplotypes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trevasc::report {

namespace {

bool homozygous(int code) { return code == 1 || code == 2; }

// Two call sequences over a stretch: the SNPs where both are homozygous, the
// opposite calls among them, and the longest window of those SNPs that holds
// no more opposite calls than the whole stretch tolerates.  Two subjects of
// one haplotype near a locus may part towards the ends of the stretch (their
// families' haplotypes differ beyond the shared core), so one window of
// concordance over at least half the compared SNPs is enough; subjects of
// unrelated haplotypes differ all along.
class Agreement {
public:
    explicit Agreement(double errorRate) : errorRate_(errorRate) {}
    // The next SNP where both are homozygous.
    void add(bool opposite) {
        if (opposite) oppositeAt_.push_back(both_);
        ++both_;
    }
    int32_t both() const { return both_; }
    int32_t opposite() const { return static_cast<int32_t>(oppositeAt_.size()); }
    bool concordant() const {
        const int32_t tolerated = toleratedOppositeCalls(errorRate_, both_);
        if (opposite() <= tolerated) return true;
        // The windows after the opposite call k - 1 and before the call
        // k + tolerated: each holds `tolerated` opposite calls.
        int32_t longest = 0;
        const size_t n = oppositeAt_.size();
        const size_t step = static_cast<size_t>(tolerated);
        for (size_t k = 0; k + step <= n; ++k) {
            const int32_t from = k == 0 ? 0 : oppositeAt_[k - 1] + 1;
            const int32_t to = k + step < n ? oppositeAt_[k + step] : both_;
            longest = std::max(longest, to - from);
        }
        return 2 * static_cast<int64_t>(longest) >= both_;
    }
    void clear() {
        both_ = 0;
        oppositeAt_.clear();
    }

private:
    double errorRate_;
    int32_t both_ = 0;
    std::vector<int32_t> oppositeAt_;  // the opposite calls, as counts of compared SNPs before them
};

void compare(const PoolCalls& calls, int a, int b, int32_t first, int32_t last, Agreement& out) {
    out.clear();
    for (int32_t i = first; i <= last; ++i) {
        const int x = calls.code(i, a);
        const int y = calls.code(i, b);
        if (!homozygous(x) || !homozygous(y)) continue;
        out.add(x != y);
    }
}

}  // namespace

int32_t toleratedOppositeCalls(double errorRate, int32_t bothHomozygous) {
    const double rate = errorRate > 0 && std::isfinite(errorRate) ? errorRate : 0;
    return 1 + static_cast<int32_t>(std::floor(2 * rate * bothHomozygous));
}

int countFamilies(const std::vector<int>& patients, const std::vector<int>* familyOfPatient) {
    if (familyOfPatient == nullptr) return static_cast<int>(patients.size());
    std::vector<int> families;
    families.reserve(patients.size());
    int own = 0;
    for (const int p : patients) {
        if (p >= 0 && static_cast<size_t>(p) < familyOfPatient->size() && (*familyOfPatient)[static_cast<size_t>(p)] >= 0)
            families.push_back((*familyOfPatient)[static_cast<size_t>(p)]);
        else
            ++own;
    }
    std::sort(families.begin(), families.end());
    return own + static_cast<int>(std::unique(families.begin(), families.end()) - families.begin());
}

HaplotypeIdentity groupHaplotypes(const PoolCalls& patientCalls, const PoolCalls& controlCalls, int32_t first,
                                  int32_t last, const std::vector<int>& patients,
                                  const std::vector<ControlStretch>& controls, const HaplotypeInputs& inputs) {
    HaplotypeIdentity out;
    if (patients.empty() || first > last) return out;

    // Patients by their homozygous calls, most first.
    std::vector<std::pair<int32_t, int>> order;
    order.reserve(patients.size());
    for (const int p : patients) {
        int32_t calls = 0;
        for (int32_t i = first; i <= last; ++i) calls += homozygous(patientCalls.code(i, p)) ? 1 : 0;
        order.emplace_back(calls, p);
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });

    std::vector<std::vector<int>> groups;
    Agreement agreement(inputs.errorRate);
    for (const auto& [calls, p] : order) {
        bool placed = false;
        for (auto& group : groups) {
            compare(patientCalls, group.front(), p, first, last, agreement);
            if (agreement.concordant()) {
                group.push_back(p);
                placed = true;
                break;
            }
        }
        if (!placed) groups.push_back({p});
    }
    for (auto& group : groups) std::sort(group.begin(), group.end());
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
    });
    out.groups = static_cast<int>(groups.size());

    // Per SNP each group's consensus: its majority homozygous allele
    // (0 when none or a tie).  A SNP is discordant when two groups'
    // consensus calls are opposite; the largest group's are kept for the
    // controls.
    const size_t n = static_cast<size_t>(last - first + 1);
    std::vector<uint8_t> largestConsensus(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const int32_t i = first + static_cast<int32_t>(k);
        bool seenA = false;
        bool seenB = false;
        for (size_t g = 0; g < groups.size(); ++g) {
            int a = 0;
            int b = 0;
            for (const int p : groups[g]) {
                const int code = patientCalls.code(i, p);
                a += code == 1 ? 1 : 0;
                b += code == 2 ? 1 : 0;
            }
            const uint8_t consensus = a > b ? 1 : b > a ? 2 : 0;
            if (g == 0) largestConsensus[k] = consensus;
            seenA = seenA || consensus == 1;
            seenB = seenB || consensus == 2;
        }
        if (seenA && seenB) ++out.discordantSnps;
    }
    out.largestFamilies = countFamilies(groups.front(), inputs.familyOfPatient);
    out.members = std::move(groups);

    for (const ControlStretch& c : controls) {
        agreement.clear();
        const int32_t from = std::max(first, c.first);
        const int32_t to = std::min(last, c.last);
        for (int32_t i = from; i <= to; ++i) {
            const int code = controlCalls.code(i, c.subject);
            const uint8_t consensus = largestConsensus[static_cast<size_t>(i - first)];
            if (!homozygous(code) || consensus == 0) continue;
            agreement.add(code != consensus);
        }
        (agreement.concordant() ? out.sameHaplotypeControls : out.otherHaplotypeControls)
            .push_back(c.subject);
    }
    std::sort(out.sameHaplotypeControls.begin(), out.sameHaplotypeControls.end());
    std::sort(out.otherHaplotypeControls.begin(), out.otherHaplotypeControls.end());
    return out;
}

}  // namespace trevasc::report
