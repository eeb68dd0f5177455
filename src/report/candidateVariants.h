// The candidate variants of the loci: from a variants file (VCF/BCF of the
// subjects' calls), the variants inside each locus for which the patients
// sharing it are homozygous for the alternative allele, with every subject's
// genotype (the family matrix), the controls homozygous for it, an allele
// frequency, gene and consequence, ranked within each locus.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/variantCalls.h"
#include "report/loci.h"
#include "report/resultTables.h"

namespace trevasc::report {

// A locus to look into: its rank, its stretch and the patients sharing it
// (pool indexes, ascending).
struct VariantLocus {
    long rank = 0;
    GenomeInterval stretch;
    std::vector<int> patients;
};

// The loci of a run as the variants are looked for in them: every locus, in
// rank order, from its first to its last SNP, with the patients sharing its
// critical interval (its best region).  Without loci, every candidate region
// stands for one (from its first to its last SNP, with its sharing patients).
std::vector<VariantLocus> variantLociOf(const SnpColumns& snps, const std::vector<CandidateLocus>& loci,
                                        const std::vector<CandidateRegion>& regions);

struct VariantSettings {
    std::string path;                     // the variants file
    std::string frequencyTag;             // INFO field of the allele frequency; empty: none
    std::optional<double> maxFrequency;   // variants more frequent than this are left out
};

// Consequence terms from the most severe down; a term not in the list ranks
// after all of them.
int consequenceSeverity(std::string_view term);
// The most severe of the '&'-joined terms of a consequence.
int mostSevereOf(std::string_view consequence);

// What an annotation (CSQ or ANN) says of one alternative allele: the entry
// of that allele with the most severe consequence.
struct AlleleAnnotation {
    std::string gene;
    std::string consequence;
    std::string impact;
    int severity = consequenceSeverity("");
};

// The places of the fields the annotation's header lists (-1: not listed).
struct AnnotationLayout {
    int allele = -1;
    int consequence = -1;
    int gene = -1;
    int impact = -1;
    static AnnotationLayout of(const std::vector<std::string>& fields);
};

// The annotation of allele `alt` (of reference `ref`) in the annotation text
// (comma-separated entries of '|'-separated fields).  An entry names its
// allele as the file writes it, or without the first base the reference
// shares with it ("-" when nothing is left), as VEP writes insertions and
// deletions; when no entry names the allele and the record has one
// alternative allele, every entry is its.
AlleleAnnotation annotationOf(std::string_view text, const AnnotationLayout& layout, std::string_view ref,
                              std::string_view alt, bool onlyAlternative);

// A call as `bcftools query -f '[%GT]'` writes it ("0/1", "1|1", "./.", ".").
std::string genotypeText(std::span<const int32_t> alleles, std::span<const uint8_t> phased);
// The same, appended to `out`.
void appendGenotypeText(std::string& out, std::span<const int32_t> alleles, std::span<const uint8_t> phased);

struct CandidateVariant {
    size_t locus = 0;               // index into CandidateVariants::loci
    std::string contig;             // as the variants file writes it
    int64_t pos = 0;
    std::string id, ref, alt;
    AlleleAnnotation annotation;
    double frequency = std::nan("");  // NaN: unknown
    int homAltPatients = 0;         // sharing patients homozygous for the allele
    int noCallPatients = 0;         // sharing patients without a call
    int homAltControls = 0;         // controls homozygous for the allele
    // The calls of the matrix subjects, in their order, tab-separated (one
    // string a variant, not one a call: thousands of subjects fit).
    std::string genotypes;
};

struct CandidateVariants {
    std::string path;
    std::string annotationTag;      // "CSQ", "ANN" or empty
    std::string frequencyTag;
    bool withControls = false;
    // The matrix columns: the subjects of the pools found in the file,
    // patients then controls, pool order.
    std::vector<std::string> subjects;
    std::vector<int> subjectPool;
    std::vector<VariantLocus> loci;
    std::vector<CandidateVariant> variants;  // by locus rank, then ranked within the locus
    std::vector<std::string> warnings;       // lines ending in "\n"
};

// Reads the variants file through `reader` and lists the candidate variants
// of `loci`.  Subjects are matched to the file's samples by name.
CandidateVariants findCandidateVariants(VariantCallsReader reader, const VariantSettings& settings,
                                        std::vector<VariantLocus> loci, const PoolRuns& patients,
                                        const PoolRuns* controls);

// candidate_variants.tsv: header line, one row per variant.
bool writeCandidateVariantsTsv(FILE* out, const CandidateVariants& variants);

// An allele frequency as the table writes it: the shortest plain decimal that
// reads back as the same single-precision value (0.0001), "." when unknown.
std::string frequencyText(double frequency);

}  // namespace trevasc::report
