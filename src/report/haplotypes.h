// The haplotype identity of the patients who share a stretch: the sharing
// patients grouped by the alleles of their homozygous calls (two patients are
// one haplotype when their homozygous calls agree within the genotyping
// error), the SNPs that tell the groups apart, and the controls weighed by
// the haplotype they are homozygous for.
//
// A pure function over values: the calls come as a view of one pool's packed
// genotypes (input/packedGenotypes.h), the stretch and the subjects as table
// and pool indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevasc::report {

// One pool's calls, SNP-major: `stride` bytes per SNP (table index), four
// subjects per byte, codes 0 no call, 1 AA, 2 BB, 3 AB.
struct PoolCalls {
    const uint8_t* packed = nullptr;
    int stride = 0;
    // The code of pool subject s at table index snp (0 without calls).
    int code(int32_t snp, int s) const {
        if (packed == nullptr) return 0;
        const uint8_t* bytes = packed + static_cast<size_t>(snp) * static_cast<size_t>(stride);
        return (bytes[s >> 2] >> (2 * (s & 3))) & 3;
    }
};

// The opposite homozygous calls two subjects may have over a stretch and
// still be one haplotype: 1 + floor(2 * errorRate * n), n the SNPs where both
// are homozygous (a single opposite call is always read as an error).  With
// more, they are still one haplotype when a window of at least half those n
// SNPs holds no more than that many: subjects of one haplotype at a locus part
// towards the ends of the stretch, where their families' haplotypes differ,
// while subjects of unrelated haplotypes differ all along it.
int32_t toleratedOppositeCalls(double errorRate, int32_t bothHomozygous);

struct HaplotypeIdentity {
    int groups = 0;                          // haplotype groups of the sharing patients (0: no patient shares)
    std::vector<std::vector<int>> members;   // each group's patients (pool indexes, ascending), largest first
    int32_t discordantSnps = 0;              // SNPs where two groups' consensus calls are opposite homozygotes
    int largestFamilies = 0;                 // families among the largest group (each patient its own without a family list)
    // The stretch's controls (the region's control list) by the haplotype
    // they are homozygous for: the largest group's (evidence against the
    // locus) or another one (little evidence); pool indexes, ascending.
    std::vector<int> sameHaplotypeControls;
    std::vector<int> otherHaplotypeControls;

    // The size of the largest group (0 when no patient shares).
    int largestSize() const { return members.empty() ? 0 : static_cast<int>(members.front().size()); }
    bool several() const { return groups > 1; }
};

// What the grouping reads besides the calls.
struct HaplotypeInputs {
    double errorRate = 0;                    // the suspected genotyping error rate of the run
    const std::vector<int>* familyOfPatient = nullptr;  // family number per patient; null: each its own
};

// A control's part of a stretch: the SNPs its runs cover there (table
// indexes, both included).
struct ControlStretch {
    int subject = 0;
    int32_t first = 0;
    int32_t last = 0;
};

// Groups `patients` (pool indexes, ascending) by their homozygous calls from
// table index `first` to `last` (both included), and sorts `controls` by
// haplotype against the largest group.  Patients are taken by the number of
// their homozygous calls (most first, then by index); each joins the first
// group whose first patient it agrees with (see toleratedOppositeCalls), or
// starts a group of its own.  Groups are listed largest first
// (then by their first patient).  A control is the largest group's haplotype
// when its homozygous calls within its own stretch agree with the group's
// consensus (the majority homozygous allele per SNP) by the same rule.
HaplotypeIdentity groupHaplotypes(const PoolCalls& patientCalls, const PoolCalls& controlCalls, int32_t first,
                                  int32_t last, const std::vector<int>& patients,
                                  const std::vector<ControlStretch>& controls, const HaplotypeInputs& inputs);

// The number of distinct families among `patients` (each patient its own
// family when familyOfPatient is null).
int countFamilies(const std::vector<int>& patients, const std::vector<int>* familyOfPatient);

}  // namespace trevasc::report
