// Candidate loci: the peaks of sharing over the candidate regions.  A locus
// is a stretch of touching candidate regions of one chromosome grown from its
// best region (the critical interval) while each next region's patients are
// mostly (at least half of them) patients of the critical interval; a region
// whose sharing set is mostly other patients starts a locus of its own.
//
// The loci rank by evidence that neither a patient affected through another
// locus (a chance run that cuts the core into pieces: the pieces stay one
// locus) nor a few controls autozygous for another haplotype can split or
// sink: the exact test of the sharing patients' families against the
// controls homozygous for the patients' haplotype (`RankOrder::haplotype`,
// the default), or in the classic order of the region table
// (`RankOrder::classic`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/haplotypes.h"
#include "report/resultTables.h"

namespace trevasc::report {

// How regions and loci are ranked.
enum class RankOrder {
    haplotype,  // by -log10 of the exact P of the families against the controls of the patients' haplotype
    classic,    // by the classic -log10 P (with controls) or the patients, as before loci
};
// "haplotype", "classic": the option's values and the run record's text.
const char* rankOrderName(RankOrder order);

// Flags of a locus (beside the region flags of its critical interval).
enum LocusFlag : unsigned {
    locusFewSnps = 1u,            // the whole locus holds fewer than kFewSnps SNPs
    locusNarrowCore = 2u,         // its critical interval holds fewer than kFewSnps SNPs, the locus more
    locusSeveralHaplotypes = 4u,  // the critical interval's patients are more than one haplotype
    locusKbRuleOnly = 8u,         // its critical interval passes only by the kb rule over a flat map
};

struct CandidateLocus {
    int32_t first = 0;                  // table index of the first SNP of its first region
    int32_t last = 0;                   // table index of the last SNP of its last region
    size_t criticalRegion = 0;          // index in the ranked regions of its best region
    std::vector<size_t> regions;        // indexes in the ranked regions of all its regions, by position
    std::vector<int> patientList;       // patients sharing any of its regions, ascending
    double score = 0;                   // its critical interval's haplotype test (-log10 P; without controls its families)
    unsigned flags = 0;                 // LocusFlag bits
    std::vector<std::string> genes;     // genes overlapping its extent, by position
};

// Settings of the locus step.
struct LocusSettings {
    RankOrder order = RankOrder::haplotype;
    HaplotypeInputs haplotypes;
    PoolCalls patientCalls;
    PoolCalls controlCalls;
};

// Fills every region's families, haplotype identity, haplotype evidence and
// the flags several_haplotypes and kb_rule_only (from the runs' flags),
// reorders `regions` by `settings.order`, finds the loci (in the same order:
// the best region not yet in a locus starts the next one) and sets every
// region's `locus` (its locus's rank, from 1).  `controls` is null without a
// control pool.
std::vector<CandidateLocus> findCandidateLoci(const SnpColumns& snps, std::vector<CandidateRegion>& regions,
                                              const PoolRuns& patients, const PoolRuns* controls,
                                              const LocusSettings& settings);

// The flag runKbRuleOnly of every run of `pool`: set when the run is shorter
// than `cutoff` in cM, so that only the kb rule (`passKb` > 0) let it pass.
void flagKbRuleRuns(const SnpColumns& snps, double cutoff, double passKb, PoolRuns& pool);

// The locus flags as written in the table ("narrow_core,several_haplotypes").
std::string locusFlagText(unsigned flags);

// candidate_loci.tsv: one row per locus, rank 1 first.
bool writeCandidateLociTsv(FILE* out, const SnpColumns& snps, const std::vector<CandidateLocus>& loci,
                           const std::vector<CandidateRegion>& regions, const PoolRuns& patients,
                           const PoolRuns* controls, bool withFamilies, bool withGenes);
// candidate_loci.bed: the loci as one BED track, the critical interval drawn
// thick; of the kind `kind` (the plain BED beside the track: candidate_loci.plain.bed).
bool writeCandidateLociBed(FILE* out, const SnpColumns& snps, const std::vector<CandidateLocus>& loci,
                           const std::vector<CandidateRegion>& regions, const PoolRuns& patients,
                           BedKind kind = BedKind::browserTrack);

}  // namespace trevasc::report
