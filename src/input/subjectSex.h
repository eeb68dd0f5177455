// The sex of every subject: from the pedigree (a PLINK .fam or .ped) where it says, else from
// the heterozygosity of the subject's calls on X.  A male has one X: his X calls are all
// homozygous, which says nothing of autozygosity, and X is never analysed for RHSs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>


namespace trevasc {

struct RunInput;

enum class Sex : uint8_t { unknown, male, female };
enum class SexSource : uint8_t { none, pedigree, xHeterozygosity };

// The X figures of one subject and the sex taken.
struct SubjectSex {
  Sex sex = Sex::unknown;
  SexSource source = SexSource::none;
  long xCalls = 0;      // called SNPs on X
  long xHets = 0;       // heterozygous ones among them
  double xF = 0;        // 1 - observed / expected heterozygosity on X (0 without enough calls)
  Sex fromX = Sex::unknown;  // what the X heterozygosity alone says
};

// Per pool, in subject order.
struct SubjectSexes {
  std::vector<SubjectSex> ofPool[2];
};

// X heterozygosity taken as male above this F, as female below the other; fewer X calls
// than kFewestXCalls say nothing.
constexpr double kMaleXF = 0.8;
constexpr double kFemaleXF = 0.2;
constexpr long kFewestXCalls = 20;

// What the X calls alone say: F from the observed heterozygous share of the calls and the
// expected one of their frequencies (the mean of 2p(1 - p) over the called SNPs).
Sex sexFromX(long calls, double observedHets, double expectedHets, double& f);

// The sexes of both pools' subjects: pedigree[pool][s] (1 male, 2 female, 0 unknown; empty:
// none given) first, else from X.
SubjectSexes determineSexes(const RunInput& input, const std::vector<int> pedigree[2]);

// One line per pool (males, females, unknown and from where), then a warning for each subject
// whose pedigree sex the X calls contradict.
void printSexes(FILE* out, FILE* warnings, const RunInput& input, const SubjectSexes& sexes,
                std::vector<std::string>& warningLines);

}  // namespace trevasc
