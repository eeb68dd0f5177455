// The simulator's files: the analysis program's inputs, PLINK text and binary files, VCF with its
// pool lists and maps, the genetic map and the truth of what was planted.
#pragma once

#include <filesystem>
#include <vector>

#include "cohort.h"
#include "genome.h"
#include "options.h"

namespace sim {

// Creates a folder of the output (and its parents) or ends the run.
void makeFolder(const std::filesystem::path& path);

void writeTrevascInputs(const Options& o, const Genome& g, const std::vector<Subject>& subjects,
                        const std::filesystem::path& dir);
void writePlink(const Genome& g, const std::vector<Subject>& subjects, const std::filesystem::path& dir);
void writeBed(const Genome& g, const std::vector<Subject>& subjects, const std::filesystem::path& dir);
void writePoolLists(const std::vector<Subject>& subjects, const std::filesystem::path& dir);
// The causal variant planted with --causal-variant: a deletion of one base
// right after the locus SNP.
struct CausalVariant {
    int32_t pos = 0;
    std::string ref, alt, gene;
    double frequency = 0.0001;
};
CausalVariant causalVariantOf(const Genome& g, const Locus& L);

void writeVcf(const Options& o, const Genome& g, const Locus& L, const std::vector<Subject>& subjects,
              const std::filesystem::path& dir);
void writeGeneticMap(const Genome& g, const std::filesystem::path& dir);
void writeTruth(const Options& o, const Genome& g, const Locus& L, const std::vector<Subject>& subjects,
                const std::filesystem::path& dir);

}  // namespace sim
