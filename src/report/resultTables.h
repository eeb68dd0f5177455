// The result tables a person reads: the candidate regions of a run (ranked
// stretches of the genome with the patients and controls whose runs of
// homozygous SNPs cover them) and every subject's runs, as TSV tables and as
// BED tracks for genome browsers.
//
// The tables are built from plain data: the analysed SNPs (table order) and,
// per pool, the sample names and every RHS found in the pool's own run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "input/chromosomeName.h"
#include "report/haplotypes.h"

namespace trevasc::report {

// The analysed SNPs, one entry per table index, in table order (chromosome,
// then position).
struct SnpColumns {
    std::vector<int32_t> chr;              // chromosome number
    std::vector<int32_t> pos;              // position in bp (1-based)
    std::vector<double> cM;                // genetic position
    std::vector<std::string_view> rsId;    // views into the SNP table
    std::vector<uint8_t> included;         // 1 inside an analysed (included) region
    ChromosomeSpellings names;             // the input's own names of the chromosomes, where given
    size_t size() const { return chr.size(); }
};

// One RHS of one subject: table indices of its first and last SNP (both
// belong to it) and the heterozygous calls strictly between them.
struct RhsRow {
    int32_t subject = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t hets = 0;
    unsigned flags = 0;  // RunFlag bits
};

// Flags of a run.
enum RunFlag : unsigned {
    runKbRuleOnly = 1u,  // shorter than the cutoff in cM, it passed by the kb rule where the map is flat
};

// One pool of a run: its name ("PatientPool", "ControlPool"), the sample
// names in pool order and every RHS of its subjects.
struct PoolRuns {
    std::string name;
    std::vector<std::string> samples;
    std::vector<RhsRow> runs;
};

// Flags of a candidate region.
enum RegionFlag : unsigned {
    flagFewSnps = 1u,    // fewer than kFewSnps SNPs
    flagMapJump = 2u,    // of 3 SNPs or more, one SNP-to-SNP step holds at least half its genetic length
                         // and is at least twice every other step
    flagLargeGap = 4u,   // it spans a large gap between two of its SNPs
    flagSeveralHaplotypes = 8u,  // its patients are more than one haplotype
    flagKbRuleOnly = 16u,        // fewer than two of its patients have a run over it that passes the cutoff in cM
};
constexpr int32_t kFewSnps = 10;
// At most this many regions are listed (the best ranked).
constexpr size_t kMaxCandidateRegions = 1000;

struct CandidateRegion {
    int32_t first = 0;                 // table index of its first SNP
    int32_t last = 0;                  // table index of its last SNP
    int patients = 0;                  // patients whose RHSs cover it
    int controls = 0;                  // the fewest controls whose RHSs cover one of its SNPs
    int32_t fewestControlsAt = 0;      // the first of its SNPs that so few controls cover
    double minusLog10P = 0;            // with a control pool
    double rankedMinusLog10P = 0;      // minusLog10P as the table prints it (six decimals): what ranks
    unsigned flags = 0;
    std::vector<int> patientList;      // patient indexes, ascending
    std::vector<int> controlList;      // control indexes, ascending
    std::vector<std::string> genes;    // genes it overlaps, by position
    int32_t locus = 0;                 // the rank of its locus (from 1; 0 before the loci are found)
    double minusLog10PExact = 0;       // one-sided Fisher exact test, with a control pool (0: no patient shares)
    int families = 0;                  // families among its patients (each patient its own without a family list)
    HaplotypeIdentity haplotype;       // its patients' haplotype groups, its controls by haplotype
    // -log10 of the exact P of its patients' families against the controls
    // homozygous for the largest group's haplotype (of all families and
    // controls): what ranks by default.
    double haplotypeMinusLog10P = 0;
};

struct RegionSettings {
    int32_t largeGap = 300000;         // bp at which neighbouring SNPs are apart
    // -log10 of the one-sided P value of kP of nP patients against kC of nC
    // controls; needed with a control pool.
    double (*minusLog10P)(int nP, int nC, int kP, int kC) = nullptr;
    size_t maxRegions = kMaxCandidateRegions;
};

// The candidate regions, ranked (rank 1 first).
//
// A SNP's sharing is the set of patients whose RHSs cover it.  A region is a
// maximal stretch of consecutive included SNPs of one chromosome with the same
// sharing; so neighbouring stretches that only a large gap separates are one
// region when every patient covers both.  A control's RHS does not cut a
// region: the region's controls are those at the first of its SNPs that the
// fewest controls cover, where the locus is the likeliest.
// Listed are the regions shared by at least two patients (by the one patient
// of a one-patient pool), ranked by -log10 P when there is a control pool
// (as printed, six decimals; of equal P the one of the larger exact -log10 P,
// then the region more patients share, then the one fewer controls share), else by the number of patients;
// further ties go to the longer region in cM, then in bp, then to the one that
// comes first in the genome.  Only the first
// `maxRegions` are kept.  `controls` is null without a control pool.
std::vector<CandidateRegion> findCandidateRegions(const SnpColumns& snps, const PoolRuns& patients,
                                                  const PoolRuns* controls, const RegionSettings& settings);

// Writes candidate_regions.tsv into `out` (header line, one row per region).
// The control columns, the P values and the haplotype's controls come only
// with a control pool, the families only with a family list (`withFamilies`),
// the gene column only when `withGenes` is set.  Returns false when a write failed.
bool writeCandidateRegionsTsv(FILE* out, const SnpColumns& snps, const std::vector<CandidateRegion>& regions,
                              const PoolRuns& patients, const PoolRuns* controls, bool withGenes,
                              bool withFamilies = false);
// The two kinds of BED file: a track for genome browsers (a track line,
// chromosomes written chr1, chr2, ...), and the plain BED other tools take as
// it is (bcftools view -R, bedtools intersect): no track line, the
// chromosomes named as the annotation names them.
enum class BedKind { browserTrack, plain };

// The same regions as a BED file of either kind.
bool writeCandidateRegionsBed(FILE* out, const SnpColumns& snps, const std::vector<CandidateRegion>& regions,
                              const PoolRuns& patients, BedKind kind);
inline bool writeCandidateRegionsBed(FILE* out, const SnpColumns& snps, const std::vector<CandidateRegion>& regions,
                                     const PoolRuns& patients) {
    return writeCandidateRegionsBed(out, snps, regions, patients, BedKind::browserTrack);
}

// runs_<pool>.tsv: one row per RHS, by sample (pool order) and position.
bool writeRunsTsv(FILE* out, const SnpColumns& snps, const PoolRuns& pool);
// runs_<pool>.bed: the same runs as one BED track, by position.
bool writeRunsBed(FILE* out, const SnpColumns& snps, const PoolRuns& pool, BedKind kind);
inline bool writeRunsBed(FILE* out, const SnpColumns& snps, const PoolRuns& pool) {
    return writeRunsBed(out, snps, pool, BedKind::browserTrack);
}

// The flags of a region as written in the tables ("few_snps,map_jump").
std::string flagText(unsigned flags);

}  // namespace trevasc::report
