// Random numbers of the simulator: the seeding of the streams (see random.h).
#include "random.h"

namespace sim {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}


Rng::Rng(uint64_t seed, uint64_t stream, uint64_t index) {
    uint64_t x = seed;
    x = splitmix64(x) ^ (stream * 0xd1b54a32d192ed03ULL);
    x = splitmix64(x) ^ (index * 0x8cb92ba72f3d8dd7ULL);
    for (auto& w : s_) w = splitmix64(x);
}

}  // namespace sim
