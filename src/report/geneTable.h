// Gene tables: genes read from BED (chromosome, start, end, name), GFF3 or
// GTF (gene features), plain or gzip-compressed, and the genes that overlap
// each candidate region.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/resultTables.h"

namespace trevasc::report {

// Limits of a gene table: the characters of a line (without its line end)
// and of a gene name, and the largest position (an SNP position is an int32_t).
constexpr size_t kMaxGeneTableLine = 1 << 20;
constexpr size_t kMaxGeneName = 255;
constexpr int64_t kMaxGenePosition = INT32_MAX;

// One gene on a numbered chromosome, positions 1-based and both included.
struct Gene {
    int32_t chr = 0;
    int64_t start = 0;
    int64_t end = 0;
    std::string name;
};

// Reads a gene table.  The layout is taken from its first data line: BED when
// its second and third fields are whole numbers, else GFF3/GTF (nine fields,
// the fourth and fifth whole numbers); every later line must fit it.  Lines
// that are empty or begin with '#', "track" or "browser" are skipped.  BED
// positions are 0-based half-open, GFF3/GTF positions 1-based closed.  Of
// GFF3/GTF only features whose type ends in "gene" are taken, named by Name,
// gene_name, gene_id or else ID (without a
// "gene:" prefix).  Genes on chromosomes that are not numbered
// ("chr" prefix allowed: chr7 is 7), such as X, Y, MT and contigs, are skipped.
// A line longer than kMaxGeneTableLine, a gene name longer than
// kMaxGeneName and a position beyond kMaxGenePosition are errors.  On failure
// returns false with a one-line message ("...\n") naming the file and, for a
// bad line, its number.
bool readGeneTable(const std::string& path, std::vector<Gene>& genes, std::string& error);

// Fills every region's gene list: the names of the genes that overlap the
// stretch from its first to its last SNP, by start position, each name once.
void assignGenes(const std::vector<Gene>& genes, const SnpColumns& snps, std::vector<CandidateRegion>& regions);

}  // namespace trevasc::report
