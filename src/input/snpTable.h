// The SNP table read from the annotation file: one record per SNP in genome
// order, the chromosome index, the rs ID order and the genome-wide figures.
// The records hold the annotation only; what the later steps find at each SNP
// lives in columns of their own (input/snpResults.h, owned by the run state).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/chromosomeName.h"
#include "input/rsId.h"

namespace trevasc {

struct SnpRecord {
    int32_t chr = 0;          // 1 .. lastChromosome; X is lastChromosome
    int32_t pos = 0;          // nucleotide position
    double genMap = 0;        // genetic map position in cM
    std::string rsId;         // dbSNP rs ID
    float freqA = 0;          // frequency of allele 'A'
    int32_t serial = 0;       // own index in the table
};

struct SnpTable {
    std::vector<SnpRecord> records;   // first-pass size; valid records first
    long count = 0;                   // number of valid records
    int lastChromosome = 0;           // number of chromosome slots; the last is X
    std::vector<int32_t> chrStart;    // lastChromosome + 1 entries: first record of each slot
    RsIdIndex rsIndex;                // the rs IDs of the valid records, for the genotype files
    ChromosomeSpellings chromosomeNames;  // the genotype input's own names, where it has them

    double geneticLength = 0;         // summed spans of all chromosomes, cM
    double autosomeLength = 0;        // the same without X
    double meanMajorFrequency = 0;    // without X
    double meanMinorFrequency = 0;    // without X
    std::vector<double> meanMajorFrequencyOfChr;
    double memoryEstimate = 0;        // bytes, as printed after the annotation

    int chrFirst(int c) const { return chrStart[c]; }
    int chrEnd(int c) const { return chrStart[c + 1]; }  // one past the last SNP
    bool chrEmpty(int c) const { return chrStart[c + 1] == chrStart[c]; }
    int analysedChromosomes() const { return lastChromosome - 1; }  // slots 0 .. L-2
    // Genetic span of chromosome index c (0 for an empty chromosome).
    double chrSpan(int c) const {
        if (chrEmpty(c)) return 0;
        return records[chrStart[c + 1] - 1].genMap - records[chrStart[c]].genMap;
    }
};

}  // namespace trevasc
