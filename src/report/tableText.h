// The cell writers of the result tables (candidate regions, loci, runs): text
// with its tabs and line ends replaced, whole numbers, six-decimal numbers,
// Mb, sample-name lists, the span of SNPs a row covers and a BED row's start.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/bufferedOut.h"
#include "report/resultTables.h"

namespace trevasc::report {

// Text with every tab and line end written as '_' (it would break the table).
void putText(BufferedOut& out, std::string_view text);
void putLong(BufferedOut& out, long long v);
void putFixed6(BufferedOut& out, double v);
// A distance in bp as Mb with six decimals, exactly.
void putMb(BufferedOut& out, int64_t bp);
inline void tab(BufferedOut& out) { out.write("\t", 1); }
// The names of the pool's subjects `list`, comma-separated.
void putNames(BufferedOut& out, const std::vector<int>& list, const PoolRuns& pool);
// Whole numbers, comma-separated.
void putNumbers(BufferedOut& out, const std::vector<long long>& list);
// First and last bp and cM, lengths, SNPs, the heterozygous calls when given,
// first and last rs ID (without the chromosome).
void putSpanCells(BufferedOut& out, const SnpColumns& snps, int32_t first, int32_t last,
                  const int32_t* hets = nullptr);
// The chromosome as the input names it (its number when the input gave no
// name of its own).
void putChromosome(BufferedOut& out, const SnpColumns& snps, int32_t first);
// The chromosome, then the span's cells.
void putSpan(BufferedOut& out, const SnpColumns& snps, int32_t first, int32_t last, const int32_t* hets = nullptr);
// "chrN<TAB>start<TAB>end<TAB>" of a BED row (0-based start); "N<TAB>..." in
// a plain BED; the input's own name of the chromosome in both when it has one.
void putBedStart(BufferedOut& out, const SnpColumns& snps, int32_t first, int32_t last,
                 BedKind kind = BedKind::browserTrack);
// v as the tables print it (six decimals) and read back: what ranks, so that
// values printed alike rank as equals.
double sixDecimalValue(double v);
// A row's haplotype cells: groups, the largest group's size and samples, the
// discordant SNPs and, with controls, the controls of the largest group's
// haplotype (count, samples) and of another haplotype (count).
void putHaplotypeCells(BufferedOut& out, const CandidateRegion& r, const PoolRuns& patients, const PoolRuns* controls);
// A region's sharing cells: patients (count, samples), with a family list the
// families, with controls the controls (count, samples) and the classic and
// exact -log10 P, the haplotype cells and, with controls, the haplotype test.
void putSharingCells(BufferedOut& out, const CandidateRegion& r, const PoolRuns& patients, const PoolRuns* controls,
                     bool withFamilies);
// The header cells of those, each after a tab: "\tpatients\tpatient_samples" ... "minus_log10_P_haplotype".
void putSharingHeader(BufferedOut& out, bool withControls, bool withFamilies);
// Texts, comma-separated.
void putTexts(BufferedOut& out, const std::vector<std::string>& texts);
// Flushes; true when every write reached the stream.
bool finishTable(BufferedOut& out);

}  // namespace trevasc::report
