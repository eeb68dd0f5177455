// The genotypes of both pools, packed 2 bits per subject, and the called SNPs
// of every subject per autosome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trevasc {

struct PackedGenotypes {
    // Per pool: stride[pool] bytes per SNP record, 4 subjects per byte.
    std::vector<uint8_t> packed[2];
    int stride[2] = {1, 1};
    // Called SNPs per subject and autosome: [s * (lastChromosome - 1) + c].
    std::vector<int32_t> calledSnps[2];
    // Per pool: the warnings of its reading (a subject without any call), as printed.
    std::vector<std::string> warnings[2];

    uint8_t* of(int pool, long snp) { return packed[pool].data() + static_cast<size_t>(snp) * stride[pool]; }
    const uint8_t* of(int pool, long snp) const {
        return packed[pool].data() + static_cast<size_t>(snp) * stride[pool];
    }
};

// The code (0 no call, 1 AA, 2 BB, 3 AB) of subject s in one SNP's bytes.
inline int genotypeAt(const uint8_t* bytes, unsigned s) { return (bytes[s >> 2] >> (2 * (s & 3))) & 3; }
inline void setGenotype(uint8_t* bytes, unsigned s, int code) {
    const unsigned shift = 2 * (s & 3);
    uint8_t b = static_cast<uint8_t>(bytes[s >> 2] & ~(3u << shift));
    if (code >= 1 && code <= 3) b = static_cast<uint8_t>(b + (code << shift));
    bytes[s >> 2] = b;
}

}  // namespace trevasc
