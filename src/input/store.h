// The SNP store and the settings shared by both programs.
//
// One `Store` holds everything the input readers build: the settings of the
// analysis file, the SNP table with its chromosome and rs ID indexes, the
// packed genotypes of both pools, the included regions and the background
// stretches.  It is filled once at start-up and read by every later phase.
// Per-SNP working fields (marks, fold overlaps, grey levels) live in the SNP
// records so that each phase can hand its results to the next one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace trevasc {

// Pool indexes; the third slot of the per-SNP fold-overlap field is used by
// the patient-versus-control comparison.
enum PoolIndex { enum_patients = 0, enum_controls = 1, enum_significance = 2 };

// Which program is running: a few readers differ between the two.
enum class Program { trevasc, pellun };

struct SnpRecord {
    int32_t chr = 0;          // 1 .. lastChromosome; X is lastChromosome
    int32_t pos = 0;          // nucleotide position
    double genMap = 0;        // genetic map position in cM
    std::string rsID;         // dbSNP rs ID
    float freqA = 0;          // frequency of allele 'A'
    int32_t serial = 0;       // own index in sumSNP

    // Working fields of the analysis.
    uint64_t foldOverlap[3] = {0, 0, 0};  // per pool slot; slot 2: pair code
    int32_t poolFoldOverlap[2] = {0, 0};  // pool fold overlap kept for the comparison
    int16_t startMark = 0;
    int16_t endMark = 0;
    float grayLevel = 0;
    float minusLog10P = 0;
    uint64_t savedFoldOverlap = 0;
    double aveHetero = 0;
};

struct Region {
    int32_t first = 0;  // table index of the first SNP, included
    int32_t last = 0;   // table index of the last SNP, included
};

struct Store {
    Program program = Program::trevasc;

    // Console streams (standard error carries every message and table).
    // Warnings and errors that do not end the run go to warnings(): `warn`
    // when set (a quiet run), otherwise `err`.
    FILE* err = stderr;
    FILE* warn = nullptr;
    FILE* out = stdout;
    FILE* warnings() const { return warn != nullptr ? warn : err; }

    // Settings of the analysis file.
    std::string annotationFilePath;
    std::string exclusionFilePath;
    std::string targetFilePath;
    std::string outputFilePath;
    int32_t largeGap = 300000;
    double suspectedGenotypingErrorRate = 0;
    // Threads for the per-subject work and the large tables (at least 1);
    // the outputs are the same for every count.
    int threads = 1;

    // Pools.
    int noTgPool[2] = {0, 0};
    std::vector<std::string> stFile[2];
    std::string stringTgPool[2] = {"PatientPool", "ControlPool"};

    // SNP table and indexes.
    std::vector<SnpRecord> sumSNP;         // first-pass size; valid records first
    long totalAnnotationDataCount = 0;     // number of valid records
    int lastChromosome = 0;                // number of chromosome slots; last is X
    std::vector<int32_t> chrPosition;      // lastChromosome + 1 entries
    std::vector<int32_t> pASNP;            // record indexes sorted by rsID

    // Packed genotypes: per pool, gTypeStride[pool] bytes per SNP record.
    std::vector<uint8_t> gType[2];
    int gTypeStride[2] = {1, 1};

    // Called SNPs per subject and autosome: [s * (lastChromosome - 1) + c].
    std::vector<int32_t> nEffectiveSNP[2];

    // Annotation-wide values.
    double totalGenetDistance = 0;
    double totalGenetDistanceWOX = 0;
    double averageMajorAlleleFrequencyWOX = 0;
    double averageMinorAlleleFrequencyWOX = 0;
    std::vector<double> averageMajorAlleleFrequencyWOXForChrNo;
    double memoryAllocated = 0;

    // Included regions and background stretches.
    std::vector<Region> includeRegion;
    long noRegions = 0;
    // Set by setRegion: the regions follow the table order, so isInRegion
    // may search them by halving.
    bool regionsAscending = false;
    // Gap-free stretches in genome order, the head entry (0, 0) first.
    std::vector<Region> backGroundRegions;

    // Map positions and heterozygous-call densities of the analysed SNPs,
    // built once by the genotyping-error screening for all its subjects.
    std::vector<double> screeningGenMap;
    std::vector<double> screeningLambda;

    // --- helpers -------------------------------------------------------
    uint8_t* gTypeOf(int pool, long snp) {
        return gType[pool].data() + static_cast<size_t>(snp) * gTypeStride[pool];
    }
    const uint8_t* gTypeOf(int pool, long snp) const {
        return gType[pool].data() + static_cast<size_t>(snp) * gTypeStride[pool];
    }
    int chrFirst(int c) const { return chrPosition[c]; }
    int chrEnd(int c) const { return chrPosition[c + 1]; }  // one past the last SNP
    bool chrEmpty(int c) const { return chrPosition[c + 1] == chrPosition[c]; }
    int analysedChromosomes() const { return lastChromosome - 1; }  // slots 0 .. L-2
    // Genetic span of chromosome index c (0 for an empty chromosome).
    double chrSpan(int c) const {
        if (chrEmpty(c)) return 0;
        return sumSNP[chrPosition[c + 1] - 1].genMap - sumSNP[chrPosition[c]].genMap;
    }
    std::string outPath(const std::string& name) const { return outputFilePath + "/" + name; }
};

// Genotype packing: 2 bits per subject, 4 subjects per byte.
inline int getGType(const uint8_t* bytes, unsigned s) {
    return (bytes[s >> 2] >> (2 * (s & 3))) & 3;
}
inline void putGType(uint8_t* bytes, unsigned s, int code) {
    const unsigned shift = 2 * (s & 3);
    uint8_t b = static_cast<uint8_t>(bytes[s >> 2] & ~(3u << shift));
    if (code >= 1 && code <= 3) b = static_cast<uint8_t>(b + (code << shift));
    bytes[s >> 2] = b;
}

// Input readers.
// outputDir, when given, stands in for the file's output directory.
void readAnalysisFile(Store& store, const std::string& path,
                      const std::optional<std::string>& outputDir = std::nullopt);
void readAnnotation(Store& store, const std::string& path);
void readGenotypingData(Store& store, int pool, int poolSize);
long setRegion(Store& store, const std::string& excludedPath, const std::string& targetPath,
               long analysedSnps);
int isInRegion(const Store& store, long index, long regions);
void setBackgroundRegion(Store& store);

// rs ID ordering (byte-wise), shared by the annotation index and the matching.
int compareAnnotRsID(const std::string& a, const std::string& b);

}  // namespace trevasc
