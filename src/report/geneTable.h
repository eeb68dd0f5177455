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
    std::string type;  // the table's gene type (biotype), empty when it gives none
};

// A gene table as read: the genes of numbered chromosomes, and the
// chromosome names of every gene line (each once, in order of appearance,
// the first kMaxNamesKept) to tell a table of another naming.
struct GeneTable {
    std::vector<Gene> genes;
    std::vector<std::string> chromosomeNames;
    bool withTypes = false;  // some gene has a type
    static constexpr size_t kMaxNamesKept = 64;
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
// The same, with the chromosome names and types.  Of GFF3/GTF a gene's type
// is its biotype, gene_biotype or gene_type attribute.
bool readGeneTable(const std::string& path, GeneTable& table, std::string& error);

// Keeps the genes of the types in `types` (comma-separated, blanks ignored;
// "all" keeps every gene).  Genes without a type are kept.
void keepGeneTypes(const std::string& types, std::vector<Gene>& genes);
// The default of --gene-types: protein-coding genes.
inline constexpr const char* kDefaultGeneTypes = "protein_coding";

// The gene table shipped for a genome build ("GRCh37", "GRCh38"): the first
// of BUILD.gff3.gz and BUILD.gtf.gz in share/trevasc/genes beside the
// program or in the program's ../share/trevasc/genes; empty when none is
// installed.
std::string shippedGeneTable(const std::string& build);

// The warning when no chromosome of the table matches one of the annotation
// (`annotated`: chromosome numbers that hold SNPs); empty when one does.
std::string geneChromosomeWarning(const std::string& path, const GeneTable& table,
                                  const std::vector<int32_t>& annotated);

// Fills every region's gene list: the names of the genes that overlap the
// stretch from its first to its last SNP, by start position, each name once.
void assignGenes(const std::vector<Gene>& genes, const SnpColumns& snps, std::vector<CandidateRegion>& regions);

}  // namespace trevasc::report
