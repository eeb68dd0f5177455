/*
 * Turns a chromosome's name into a kind and, for autosomes, a number, by cutting off a prefix,
 * trying the letter names and then the digits; a name that fits none of these keeps the default
 * kind Other.
 */
#include "input/chromosomeName.h"

namespace trevasc {

bool hasChromosomePrefix(std::string_view name) {
  return name.size() > 3 && (name.substr(0, 3) == "chr" || name.substr(0, 3) == "Chr" || name.substr(0, 3) == "CHR");
}

Chrom parseChrom(std::string_view name, bool plinkCodes) {
  Chrom c;
  if (hasChromosomePrefix(name)) name.remove_prefix(3);
  if (name == "X" || name == "x") {
    c.kind = ChromKind::X;
    return c;
  }
  if (name == "Y" || name == "y") {
    c.kind = ChromKind::Y;
    return c;
  }
  if (name == "M" || name == "MT" || name == "Mt" || name == "m" || name == "mt") {
    c.kind = ChromKind::MT;
    return c;
  }
  // Six digits at most keep n at or below 999999, so the sum below cannot overflow an int. Leading
  // zeros are harmless: "07" gives 7.
  if (name.empty() || name.size() > 6) return c;
  int n = 0;
  for (char ch : name) {
    if (ch < '0' || ch > '9') return c;
    n = n * 10 + (ch - '0');
  }
  if (n == 0) return c;
  if (plinkCodes) {
    if (n == 23) { c.kind = ChromKind::X; return c; }
    if (n == 24) { c.kind = ChromKind::Y; return c; }
    if (n == 25) return c;  // XY: pseudo-autosomal stretches, no chromosome of their own
    if (n == 26) { c.kind = ChromKind::MT; return c; }
  }
  c.kind = ChromKind::Autosome;
  c.number = n;
  return c;
}

}  // namespace trevasc
