// Small SNP stores built in code for the figure and fold-overlap tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/store.h"
#include "rhs/runState.h"

namespace figtest {

struct Snp {
    int chr;
    int pos;
    double genMap;
    uint64_t value = 0;  // foldOverlap of slot 0
};

// A store of the given SNPs (in genome order) with `lastChromosome` slots;
// regions default to one per analysed chromosome slot, the background list
// to its head entry only.
inline trevasc::Store makeStore(const std::vector<Snp>& snps, int lastChromosome) {
    trevasc::Store s;
    s.snps.lastChromosome = lastChromosome;
    for (size_t i = 0; i < snps.size(); ++i) {
        trevasc::SnpRecord r;
        r.chr = snps[i].chr;
        r.pos = snps[i].pos;
        r.genMap = snps[i].genMap;
        r.rsId = "rs" + std::to_string(i + 1);
        r.serial = static_cast<int32_t>(i);
        r.foldOverlap[0] = snps[i].value;
        s.snps.records.push_back(r);
    }
    s.snps.count = static_cast<long>(snps.size());
    s.snps.chrStart.assign(static_cast<size_t>(lastChromosome) + 1, 0);
    for (int k = 0; k <= lastChromosome; ++k) {
        int32_t n = 0;
        for (const Snp& p : snps)
            if (p.chr <= k) ++n;
        s.snps.chrStart[static_cast<size_t>(k)] = n;
    }
    for (int k = 0; k < lastChromosome - 1; ++k)
        s.regions.included.push_back({s.snps.chrStart[static_cast<size_t>(k)], s.snps.chrStart[static_cast<size_t>(k) + 1] - 1});
    s.regions.count = static_cast<long>(s.regions.included.size());
    s.regions.background.push_back({0, 0});
    return s;
}

inline void setRegions(trevasc::Store& s, const std::vector<trevasc::Region>& regions) {
    s.regions.included = regions;
    s.regions.count = static_cast<long>(regions.size());
}

// A fresh empty directory, removed with its content on destruction.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/trevasc-figXXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace figtest
