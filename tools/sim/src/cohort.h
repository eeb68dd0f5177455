// The simulated cohort: the recessive locus, and every patient's and control's calls with their
// autozygous stretches, genotyping errors and no-calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "genome.h"
#include "options.h"

namespace sim {

enum Call : uint8_t { noCall = 0, callAA = 1, callBB = 2, callAB = 3 };

struct Segment {
    long first, last;  // SNP indices, both inside
};

struct Subject {
    std::string id;
    int pool = 0;                 // 0 patients, 1 controls
    std::vector<uint8_t> packed;  // 2 bits per SNP, four SNPs per byte
    std::vector<Segment> autozygous;
    Segment locus{-1, -1};
    Call get(size_t i) const { return static_cast<Call>((packed[i >> 2] >> ((i & 3) * 2)) & 3); }
    void put(size_t i, Call c) { packed[i >> 2] = static_cast<uint8_t>(packed[i >> 2] | (c << ((i & 3) * 2))); }
};

struct Locus {
    int chr = 0;  // index into Genome::chrs
    long snp = 0;
    Segment core{0, 0};
};


// The locus: its chromosome and SNP, given or drawn.
Locus placeLocus(const Options& o, const Genome& g);
// Patients, then controls; narrows L.core to the stretch every patient carries.
std::vector<Subject> simulateCohort(const Options& o, const Genome& g, Locus& L);

}  // namespace sim
