// The shared test kit of the unit tests: scratch folders and files, stores
// and genomes built in code, and the fixture of the input reader tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/lineReader.h"
#include "input/snpResults.h"
#include "input/store.h"
#include "rhs/chromosomeWork.h"
#include "rhs/detection.h"
#include "rhs/foldOverlapSummary.h"
#include "rhs/runState.h"
#include "rhs/sharedScan.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace testkit {

using namespace trevasc;

// ---- Files and folders --------------------------------------------------

// A fresh empty directory, removed with its content on destruction.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/trevasc-testXXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The message of the fatal error raised by f, or "" when none.
template <class F>
std::string fatalMessage(F&& f) {
    try {
        f();
    } catch (const FatalError& e) {
        return e.message();
    }
    return "";
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// ---- Stores of given SNPs (figures, segments) --------------------------

struct Snp {
    int chr;
    int pos;
    double genMap;
    uint64_t value = 0;  // fold overlap of slot 0 (overlaps.slot[kPatients])
};

// A store with the per-SNP results the figures read beside it (in a run they
// belong to the run state), every column sized like the SNP records.
struct FigureStore : Store {
    FoldOverlaps overlaps;
    SegmentMarks marks;
    SnpShading shading;
};

// A store of the given SNPs (in genome order) with `lastChromosome` slots;
// regions default to one per analysed chromosome slot, the background list
// to its head entry only.
inline FigureStore makeStore(const std::vector<Snp>& snps, int lastChromosome) {
    FigureStore s;
    fitSnpResults(snps.size(), s.overlaps, s.marks, s.shading);
    s.snps.lastChromosome = lastChromosome;
    for (size_t i = 0; i < snps.size(); ++i) {
        SnpRecord r;
        r.chr = snps[i].chr;
        r.pos = snps[i].pos;
        r.genMap = snps[i].genMap;
        r.rsId = "rs" + std::to_string(i + 1);
        r.serial = static_cast<int32_t>(i);
        s.overlaps.slot[kPatients][i] = snps[i].value;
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

inline void setRegions(Store& s, const std::vector<Region>& regions) {
    s.regions.included = regions;
    s.regions.count = static_cast<long>(regions.size());
}

// ---- Genomes of given genotypes (RHS detection and scan) ----------------

// A SNP of a built genome: its position and genetic position.
struct SnpPosition {
    int32_t pos;
    double genMap;
};

// Genotype letters: 'A' = AA, 'B' = BB, 'H' = AB, '.' = no call.
inline int codeOf(char ch) {
    switch (ch) {
        case 'A': return 1;
        case 'B': return 2;
        case 'H': return 3;
        default: return 0;
    }
}

// Everything a stream captured so far.
inline std::string captured(FILE* f) {
    std::fflush(f);
    long at = std::ftell(f);
    std::rewind(f);
    std::string s(static_cast<size_t>(at), '\0');
    size_t got = std::fread(s.data(), 1, s.size(), f);
    s.resize(got);
    std::fseek(f, at, SEEK_SET);
    return s;
}

// A genome of the given autosomes (chromosome slots 0 .. k-1) plus an empty X
// slot, with one pool of subjects whose genotypes are given per chromosome.
struct Genome {
    Store store;
    Run run;
    TempDir dir;
    FILE* err = std::tmpfile();

    // chrs[c] = SNPs of chromosome c; geno[s][c] = letters of subject s on c.
    Genome(const std::vector<std::vector<SnpPosition>>& chrs, const std::vector<std::vector<std::string>>& geno,
           double cutoff, int pool = kPatients, float freqA = 0.5f) {
        store.err = err;
        store.settings.outputDir = dir.path;
        const int k = static_cast<int>(chrs.size());
        store.snps.lastChromosome = k + 1;
        store.snps.chrStart.assign(static_cast<size_t>(k) + 2, 0);
        int idx = 0;
        for (int c = 0; c < k; ++c) {
            store.snps.chrStart[c] = idx;
            for (const SnpPosition& s : chrs[c]) {
                SnpRecord r;
                r.chr = c + 1;
                r.pos = s.pos;
                r.genMap = s.genMap;
                r.rsId = "rs" + std::to_string(idx + 1);
                r.freqA = freqA;
                r.serial = idx;
                store.snps.records.push_back(r);
                ++idx;
            }
        }
        store.snps.chrStart[k] = idx;
        store.snps.chrStart[k + 1] = idx;
        store.snps.count = idx;
        const int n = static_cast<int>(geno.size());
        for (int p = 0; p < 2; ++p) {
            const int size = p == pool ? n : 0;
            store.settings.poolSize[p] = size;
            store.genotypes.stride[p] = size / 4 + 1;
            store.genotypes.packed[p].assign(static_cast<size_t>(idx) * store.genotypes.stride[p], 0);
            store.genotypes.calledSnps[p].assign(static_cast<size_t>(size + 1) * (k), 0);
            for (int s = 0; s < size; ++s) store.settings.genotypeFiles[p].push_back("/data/geno/st" + std::to_string(s + 1) + ".txt");
            run.selected[p].assign(static_cast<size_t>(size), 1);
            run.coveredFraction[p].assign(static_cast<size_t>(size), 0.0);
        }
        for (int s = 0; s < n; ++s)
            for (int c = 0; c < k; ++c) {
                const std::string& g = geno[s][c];
                EXPECT_EQ(g.size(), chrs[c].size()) << "subject " << s << " chromosome " << c;
                for (size_t j = 0; j < g.size() && j < chrs[c].size(); ++j) {
                    const int code = codeOf(g[j]);
                    setGenotype(store.genotypes.of(pool, store.snps.chrStart[c] + static_cast<long>(j)),
                             static_cast<unsigned>(s), code);
                    if (code != 0) ++store.genotypes.calledSnps[pool][static_cast<size_t>(s) * k + c];
                }
            }
        store.snps.meanMajorFrequencyOfChr.assign(static_cast<size_t>(k) + 2, 1.0);
        for (int c = 0; c < k; ++c) {
            if (chrs[c].empty()) continue;
            double sum = 0;
            for (int i = store.snps.chrFirst(c); i < store.snps.chrEnd(c); ++i) {
                const double f = store.snps.records[i].freqA;
                sum += f > 1 - f ? f : 1 - f;
            }
            store.snps.meanMajorFrequencyOfChr[c] = sum / static_cast<double>(chrs[c].size());
        }
        for (int c = 0; c < k; ++c) store.snps.autosomeLength += store.snps.chrSpan(c);
        // One region per chromosome, as without an area file.
        for (int c = 0; c < k; ++c) store.regions.included.push_back(Region{store.snps.chrFirst(c), store.snps.chrEnd(c) - 1});
        store.regions.count = k;
        run.cutoff = cutoff;
        run.maxOverlapOfChr.assign(static_cast<size_t>(k), 0);
        run.fitSnpResults(store.snps);
    }
    ~Genome() {
        closeTempFiles(run.tempFiles);
        std::fclose(err);
    }

    int pool() const { return store.settings.poolSize[kPatients] > 0 ? kPatients : kControls; }
    int subjects() const { return store.settings.poolSize[pool()]; }
    std::string errText() { return captured(err); }
    std::string tempText(int c) { return readFile(tempFileName(store.settings, run.tempFileStem, c)); }
    int16_t startMark(long i) const { return run.marks.start[static_cast<size_t>(i)]; }
    int16_t endMark(long i) const { return run.marks.end[static_cast<size_t>(i)]; }

    // Loads chromosome c and runs detectRhs for every subject, with coverage.
    void detectAll(int c, bool coverage = true) {
        loadChromosome(store, store.workers, run.work, pool(), subjects(), c, coverage);
        for (int s = 0; s < subjects(); ++s) detectRhs(store, store.workers, run.detection(), s, pool(), c, coverage);
    }
    // The temporary lines of one chromosome after detectAll (files reopened).
    std::string linesOf(int c, bool coverage = true) {
        openTempFiles(store, store.output, run.tempFileStem, run.tempFiles);
        detectAll(c, coverage);
        closeTempFiles(run.tempFiles);
        return tempText(c);
    }
};

// Evenly spaced SNPs: positions 1000, 2000, ... and genetic positions
// start, start + step, ...
inline std::vector<SnpPosition> evenSnps(int count, double start = 1.0, double step = 1.0) {
    std::vector<SnpPosition> v;
    for (int i = 0; i < count; ++i) v.push_back(SnpPosition{1000 * (i + 1), start + step * i});
    return v;
}

// ---- The input reader fixture --------------------------------------------

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/trevasc-input-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        errFile = std::tmpfile();
        store.err = errFile;
    }
    void TearDown() override {
        std::fclose(errFile);
        std::filesystem::remove_all(dir);
    }

    // Writes a file inside the scratch folder; returns its path.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Everything written to the store's message stream since the last call.
    std::string messages() {
        std::fflush(errFile);
        const long end = std::ftell(errFile);
        std::string text(static_cast<size_t>(end - taken), '\0');
        std::fseek(errFile, taken, SEEK_SET);
        size_t got = std::fread(text.data(), 1, text.size(), errFile);
        text.resize(got);
        std::fseek(errFile, 0, SEEK_END);
        taken = end;
        return text;
    }

    // The message of the fatal error raised by f, or "" when none.
    template <class F>
    std::string fatalOf(F f) {
        return fatalMessage(f);
    }

    static std::string readFile(const std::string& path) { return testkit::readFile(path); }

    std::string dir;
    FILE* errFile = nullptr;
    long taken = 0;
    Store store;
};

}  // namespace testkit
