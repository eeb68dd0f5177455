// The simulated genome: chromosomes (human lengths, given lengths or a genetic map), the SNPs'
// positions, cM, allele frequencies, alleles and rs IDs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "options.h"

namespace sim {

struct Chromosome {
    std::string name;  // "1", "2", ..., "X"
    bool isX = false;
    long lo = 1, hi = 0;                          // SNPs are placed in [lo, hi] (base pairs)
    std::vector<std::pair<long, double>> map;     // (pos, cM) points; empty: linear
    std::vector<std::pair<long, long>> covered;   // the stretches of [lo, hi] outside the map's gaps
    long first = 0, end = 0;                      // SNP index range
    // Base pairs that receive SNPs: [lo, hi] without the map's gaps.
    long coveredLength() const {
        long total = 0;
        for (const auto& [a, b] : covered) total += b - a;
        return total;
    }
    // The position at an offset of base pairs into the covered stretches.
    long coveredPosition(double offset) const {
        for (const auto& [a, b] : covered) {
            if (offset < static_cast<double>(b - a)) return a + static_cast<long>(offset);
            offset -= static_cast<double>(b - a);
        }
        return covered.back().second;
    }
};

struct Genome {
    std::vector<Chromosome> chrs;  // autosomes in ascending number, X last
    std::vector<int32_t> pos;
    std::vector<double> cm;
    std::vector<double> freqA;  // rounded to four decimals, as written
    std::vector<int> chrOf;
    std::vector<char> alleleA, alleleB;
    std::vector<std::string> rs;
};

// Chromosomes, SNP placement and allele frequencies, by the options and the seed.
Genome buildGenome(const Options& o);

}  // namespace sim
