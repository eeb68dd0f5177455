// Short RHSs that many subjects share across a jump of the genetic map.
//
// Where the map climbs several cM over a few kb (a recombination hot spot, or
// a stretch of the map with no markers), a run of a handful of homozygous SNPs
// across the jump reaches any cutoff.  Such runs appear in most subjects and
// tie with, or outrank, a true shared region.  This scan finds the places
// where that happens, so that the run can warn about them.
//
// A short RHS is one with fewer than kShortSnps SNPs or spanning less than
// kShortKb kb (the recommended minimum size of an RHS).  At every SNP the scan
// counts the subjects with a short RHS there.  A place is a maximal stretch of
// SNPs where at least `need` subjects have one, need = max(kMinSubjects, half
// of the scanned subjects, rounded up).  It is reported when the map jumps
// over it: the genetic length of the stretch is at least kMinJumpCm and its
// rate (cM per bp) is at least kMinRateFactor times the chromosome's mean rate.
// Chromosomes of fewer than kMinChromosomeSnps SNPs are not scanned: on data
// that sparse every run is short and a warning would tell nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trevasc {

inline constexpr long kShortSnps = 50;
inline constexpr double kShortKb = 300;
inline constexpr int kMinSubjects = 3;
inline constexpr double kMinJumpCm = 1.0;
inline constexpr double kMinRateFactor = 20.0;
inline constexpr long kMinChromosomeSnps = 1000;

// One place: the first and last SNP of the stretch (indices into the
// chromosome's arrays), its positions, the cM it spans and the largest number
// of subjects with a short RHS inside it.
struct MapJumpPlace {
    long first = 0;
    long last = 0;
    int32_t firstPos = 0;
    int32_t lastPos = 0;
    double cm = 0;
    int subjects = 0;
};

class MapJumpScan {
public:
    // Starts a chromosome of `count` SNPs with genetic positions `genMap` (cM)
    // and positions `pos` (bp); both arrays must outlive the scan.
    void begin(long count, const double* genMap, const int32_t* pos);
    // One subject's RHS, first and last SNP as indices into the chromosome's
    // arrays; only short ones count.  Call it for every RHS of every scanned
    // subject; a subject's RHSs do not overlap but may share an end SNP.
    void addRhs(long start, long end);
    // Closes the subject whose RHSs were just added.
    void endSubject() { ++subjects_; }
    // The places of the chromosome, in chromosome order.
    void finish(std::vector<MapJumpPlace>& out);

private:
    long count_ = 0;
    const double* genMap_ = nullptr;
    const int32_t* pos_ = nullptr;
    int subjects_ = 0;
    long lastEnd_ = -1;
    std::vector<int32_t> delta_;
};

// The console line of a place ("WARNING: ...", line end included).
std::string mapJumpWarning(const MapJumpPlace& place, int chromosome, int scanned, const std::string& poolName);

}  // namespace trevasc
