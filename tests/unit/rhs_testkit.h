// Small genomes built in code for the RHS tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/lineReader.h"
#include "input/store.h"
#include "rhs/chromosomeWork.h"
#include "rhs/detection.h"
#include "rhs/foldOverlapSummary.h"
#include "rhs/runState.h"
#include "rhs/sharedScan.h"
#include "rhs/summaryTable.h"
#include "rhs/tempFiles.h"

namespace rhs_test {

using namespace trevasc;

// A test chooses just these two values. Genome derives chromosome, rsId and serial number from the
// place of the entry in the lists.
struct SnpSpec {
    int32_t pos;
    double genMap;
};

// Genotype letters: 'A' = AA, 'B' = BB, 'H' = AB, '.' = no call.
inline int codeOf(char ch) {
    switch (ch) {
        case 'A': return 1;
        case 'B': return 2;
        case 'H': return 3;
        // Letters other than A, B and H, not just '.', fall here and become no calls, so a
        // mistyped letter lowers the called count without an error.
        default: return 0;
    }
}

// A scratch output directory, removed with the object.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so the template has to be a
        // writable array and not a string literal.
        char tmpl[] = "/tmp/rhs_testXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

inline std::string readFile(const std::string& path) {
    // A file that can't be opened gives an empty string, so a comparison with expected text fails
    // instead of the read stopping the test.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Everything a stream captured so far.
inline std::string captured(FILE* f) {
    // The stream is flushed and repositioned before it changes from writing to reading. The
    // position before the rewind is the number of bytes to read.
    std::fflush(f);
    long at = std::ftell(f);
    std::rewind(f);
    std::string s(static_cast<size_t>(at), '\0');
    size_t got = std::fread(s.data(), 1, s.size(), f);
    s.resize(got);
    // Returning to the old end lets later messages be appended, so the text can be taken several
    // times while the code under test keeps writing.
    std::fseek(f, at, SEEK_SET);
    return s;
}

// A genome of the given autosomes (chromosome slots 0 .. k-1) plus an empty X
// slot, with one pool of subjects whose genotypes are given per chromosome.
struct Genome {
    Store store;
    Run run;
    TempDir dir;
    // This initializer runs before the constructor body, which hands the same stream to the store.
    // Genome keeps ownership and closes it in its destructor.
    FILE* err = std::tmpfile();

    // chrs[c] = SNPs of chromosome c; geno[s][c] = letters of subject s on c.
    Genome(const std::vector<std::vector<SnpSpec>>& chrs, const std::vector<std::vector<std::string>>& geno,
           double cutoff, int pool = kPatients, float freqA = 0.5f) {
        store.err = err;
        store.settings.outputDir = dir.path;
        const int k = static_cast<int>(chrs.size());
        // The X slot counts as a chromosome. Two autosomes give lastChromosome 3 and four chrStart
        // entries, the final one being the end of X.
        store.snps.lastChromosome = k + 1;
        store.snps.chrStart.assign(static_cast<size_t>(k) + 2, 0);
        int idx = 0;
        for (int c = 0; c < k; ++c) {
            store.snps.chrStart[c] = idx;
            for (const SnpSpec& s : chrs[c]) {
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
        // Equal start and end make the X slot empty. For autosomes of 40 and 25 SNPs chrStart
        // becomes 0, 40, 65, 65.
        store.snps.chrStart[k] = idx;
        store.snps.chrStart[k + 1] = idx;
        store.snps.count = idx;
        const int n = static_cast<int>(geno.size());
        for (int p = 0; p < 2; ++p) {
            const int size = p == pool ? n : 0;
            store.settings.poolSize[p] = size;
            // Four subjects share a byte. Rounding down and adding one covers a partly filled
            // byte: 5 subjects need 2 bytes, and an empty pool still gets a stride of 1.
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
                // A wrong length is reported here, and the loop below stops at the shorter of the
                // two, so surplus letters can't spill into the next chromosome.
                EXPECT_EQ(g.size(), chrs[c].size()) << "subject " << s << " chromosome " << c;
                for (size_t j = 0; j < g.size() && j < chrs[c].size(); ++j) {
                    const int code = codeOf(g[j]);
                    setGenotype(store.genotypes.of(pool, store.snps.chrStart[c] + static_cast<long>(j)),
                             static_cast<unsigned>(s), code);
                    // The counts lie subject by subject with k entries each: with two chromosomes,
                    // subject 1 on chromosome 0 uses entry 2.
                    if (code != 0) ++store.genotypes.calledSnps[pool][static_cast<size_t>(s) * k + c];
                }
            }
        // Empty chromosomes keep this 1.0, because the loop below skips them rather than divide by
        // zero SNPs.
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
    }
    ~Genome() {
        // The temporary files are closed in the destructor body, before the members go and dir
        // deletes the directory that holds them.
        closeTempFiles(run);
        std::fclose(err);
    }

    // A genome without subjects also reports kControls, with subjects() then 0.
    int pool() const { return store.settings.poolSize[kPatients] > 0 ? kPatients : kControls; }
    int subjects() const { return store.settings.poolSize[pool()]; }
    std::string errText() { return captured(err); }
    std::string tempText(int c) { return readFile(tempFileName(store, run, c)); }
    int16_t startMark(long i) const { return store.snps.records[i].startMark; }
    int16_t endMark(long i) const { return store.snps.records[i].endMark; }

    // Loads chromosome c and runs detectRhs for every subject, with coverage.
    void detectAll(int c, bool coverage = true) {
        loadChromosome(store, run.work, pool(), subjects(), c, coverage);
        for (int s = 0; s < subjects(); ++s) detectRhs(store, run, s, pool(), c, coverage);
    }
    // The temporary lines of one chromosome after detectAll (files reopened).
    std::string linesOf(int c, bool coverage = true) {
        // Closing before tempText matters: lines still in a stream buffer would be absent from the
        // file that is read back.
        openTempFiles(store, run);
        detectAll(c, coverage);
        closeTempFiles(run);
        return tempText(c);
    }
};

// Evenly spaced SNPs: positions 1000, 2000, ... and genetic positions
// start, start + step, ...
inline std::vector<SnpSpec> evenSnps(int count, double start = 1.0, double step = 1.0) {
    std::vector<SnpSpec> v;
    // Multiplying by i avoids the rounding error that repeated addition would collect. evenSnps(3,
    // 0.5, 0.25) gives genetic positions 0.5, 0.75 and 1.0.
    for (int i = 0; i < count; ++i) v.push_back(SnpSpec{1000 * (i + 1), start + step * i});
    return v;
}

}  // namespace rhs_test
