// The settings read from the analysis file, and which of its parts a program
// reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/readFilters.h"

namespace trevasc {

// Pool indexes; the third slot of the per-SNP fold-overlap field is used by
// the patient-versus-control comparison.
enum Pool { kPatients = 0, kControls = 1, kComparisonSlot = 2 };

// What the readers of a program take in: the analysis program reads every
// label of the analysis file, the cutoff program neither the areas, nor the
// control pool, nor the error rate.  recordBytes is what one SNP record
// counts in the memory estimate printed after the annotation.
struct InputOptions {
    bool areas = true;
    bool controls = true;
    bool errorRate = true;
    bool geneTable = true;
    int64_t recordBytes = 88;
    // A folder given on the command line stands in for the file's output directory.
    std::optional<std::string> outputDir;

    static InputOptions analysis() { return {}; }
    static InputOptions cutoffSweep() { return {false, false, false, false, 48, std::nullopt}; }
};

// SNPs on each side of a heterozygous call inside an RHS, without the label.
constexpr long kDefaultHetCallMargin = 20;

// Genotypes read straight from the user's files (a VCF/BCF or a PLINK
// fileset with a genetic map and the pool lists) in place of the annotation
// and genotyping files.
struct GenotypeInput {
    enum class Format { none, vcf, bedFileset, pedFileset };
    Format format = Format::none;
    std::string path;      // the VCF/BCF, or the PLINK fileset's prefix
    std::string map;       // a file, a folder or a pattern with {chr}
    std::string patients;  // sample lists; empty: from the phenotypes (PLINK) or every sample (VCF)
    std::string controls;
    // What the reader filters: indels kept, the mask's path (empty: none), the call filters.
    bool keepIndels = false;
    std::string mask;
    CallFilters callFilters;
    bool given() const { return format != Format::none; }
    // The input as the summary names it: "PATH (VCF/BCF)", "PREFIX (.bed/.bim/.fam)",
    // "PREFIX (.ped/.map)"; empty when none is given.
    std::string description() const {
        switch (format) {
            case Format::vcf: return path + " (VCF/BCF)";
            case Format::bedFileset: return path + " (.bed/.bim/.fam)";
            case Format::pedFileset: return path + " (.ped/.map)";
            case Format::none: break;
        }
        return {};
    }
};

struct AnalysisSettings {
    // The genotype input read straight in; when given, annotationPath is
    // empty and the genotype "files" are the subjects' names.
    GenotypeInput genotypeInput;
    std::string annotationPath;
    std::string excludedAreaPath;  // empty when not set
    std::string targetAreaPath;    // empty when not set, or when an excluded area file is
    std::string outputDir;         // without a trailing '/'
    int32_t largeGap = 300000;     // bp at which neighbouring SNPs cut every run
    double errorRate = 0;          // suspected genotyping error rate; 0: no screening
    std::string geneTablePath;     // empty: no gene table
    // "::chromosome names": lines "LABEL NAME", the annotation's label of a chromosome (its
    // number, or X) and the genotype input's own name of it ("chr7").
    std::vector<std::string> chromosomeNames;
    std::string genomeBuild;       // "GRCh37", "GRCh38"; empty when not given
    std::string geneTypes;         // the gene types listed; empty: every gene
    std::string variantsPath;      // the variants file; empty: none
    std::string frequencyTag;      // its INFO field of the allele frequency; empty: none
    double maxFrequency = -1;      // variants more frequent are left out; below 0: none
    std::string familyListPath;    // patients' families (sample, family per line); empty: none
    bool classicRanking = false;   // rank regions and loci as before loci (classic P), not by haplotype
    // Minimum size of an RHS besides its genetic length: SNPs from its first
    // to its last SNP, both included, and kb between their positions.  0: no
    // limit.
    long minSnpsPerRhs = 0;
    double minKbPerRhs = 0;
    // A run this many kb long, or longer, passes the cutoff whatever its
    // genetic length (the minimum size still applies).  0: runs pass by
    // their genetic length only.
    double passKbPerRhs = 0;
    // Heterozygous calls an RHS may hold inside it, each with at least
    // hetCallMargin SNPs on both sides that are no heterozygous call and no
    // cut (0: none, every heterozygous call ends a run).
    long hetCallsPerRhs = 0;
    long hetCallMargin = kDefaultHetCallMargin;
    // When set, a large gap between SNPs does not cut a run: a run goes on
    // across it, and its length in kb (for the minimum and the pass length)
    // counts the steps between its SNPs that are shorter than largeGap only.
    bool rhsCrossLargeGaps = false;
    // Threads for the per-subject work and the large tables (at least 1);
    // the outputs are the same for every count.
    int threads = 1;

    // Per pool: the genotype files, their number and the pool's name in file names.
    std::vector<std::string> genotypeFiles[2];
    int poolSize[2] = {0, 0};
    std::string poolName[2] = {"PatientPool", "ControlPool"};

    std::string outPath(const std::string& name) const { return outputDir + "/" + name; }
    // True when RHS detection measures runs in base pairs.
    bool rhsUsesPositions() const { return minKbPerRhs > 0 || passKbPerRhs > 0; }
};

}  // namespace trevasc
