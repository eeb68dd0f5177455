// Chromosome names as the inputs write them ("20", "chr20", "X", "chrM", PLINK codes 23-26).
#pragma once

#include <string>
#include <string_view>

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

}  // namespace trevasc
