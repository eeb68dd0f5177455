// Chromosome names as the inputs write them ("20", "chr20", "X", "chrM", PLINK codes 23-26).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trevasc {

enum class ChromKind { Autosome, X, Y, MT, Other };

struct Chrom {
  ChromKind kind = ChromKind::Other;
  int number = 0;  // autosomes only

  // Sort key of the annotation: autosomes by number, X after all of them.
  int key() const { return kind == ChromKind::X ? (1 << 30) : number; }
  // The label written to the annotation: the number, or "X".
  std::string label() const { return kind == ChromKind::X ? std::string("X") : std::to_string(number); }
};

// plinkCodes: numbers 23 (X), 24 (Y), 25 (XY, pseudo-autosomal) and 26 (MT) as PLINK uses them;
// chromosome 0 (unplaced) is Other.
Chrom parseChrom(std::string_view name, bool plinkCodes);

// Whether a name carries a chromosome prefix ("chr7", "Chr7", "CHRX"), which the outputs keep.
bool hasChromosomePrefix(std::string_view name);

// The genotype input's own names of its chromosomes where they carry a prefix, by the
// chromosome's number in the SNP table (X: the last slot).  The classic files write the
// numbers; the result tables, tracks and the report write these names where given.
struct ChromosomeSpellings {
  std::vector<std::string> byNumber;  // empty text: no name of the input's own

  // The input's name of chromosome number, or nullptr.
  const std::string* of(int number) const {
    if (number < 0 || static_cast<size_t>(number) >= byNumber.size() || byNumber[number].empty()) return nullptr;
    return &byNumber[number];
  }
  void set(int number, std::string name) {
    if (number < 0) return;
    if (static_cast<size_t>(number) >= byNumber.size()) byNumber.resize(static_cast<size_t>(number) + 1);
    byNumber[static_cast<size_t>(number)] = std::move(name);
  }
};

}  // namespace trevasc
