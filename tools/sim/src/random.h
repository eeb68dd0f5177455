// Random numbers of the simulator: xoshiro256** seeded through splitmix64, one stream per purpose.
#pragma once

#include <cmath>
#include <cstdint>

namespace sim {

// Random numbers: xoshiro256** seeded through splitmix64.  Each purpose (SNP placement, allele
// frequencies, one subject's haplotypes, ...) has its own stream derived from the seed, so that
// changing one setting (say the number of controls) leaves everything else as it was.

uint64_t splitmix64(uint64_t& x);

class Rng {
public:
    Rng(uint64_t seed, uint64_t stream, uint64_t index);
    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Uniform in [0, 1) with 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform integer in [0, n).
    uint64_t below(uint64_t n) { return static_cast<uint64_t>(uniform() * static_cast<double>(n)); }
    double exponential(double mean) { return -mean * std::log1p(-uniform()); }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

enum Stream : uint64_t {
    streamPlacement = 1,
    streamFrequency = 2,
    streamLocusEnds = 3,
    streamFounder = 4,
    streamLocus = 5,
    streamSubject = 10,  // + pool
    streamErrors = 20,   // + pool
    streamAnnotation = 30,
};

}  // namespace sim
