// The sex of every subject (see subjectSex.h).
#include "input/subjectSex.h"

#include "common/numberFormat.h"
#include "input/packedGenotypes.h"
#include "input/runInput.h"

namespace trevasc {

// Settles the sex of each subject in both pools and reports it. determineSexes counts a subject's
// calls and heterozygous calls over the last chromosome slot, sums the heterozygosity expected
// over the same calls, and passes the totals to sexFromX for F and a verdict. A pedigree entry of
// 1 or 2 takes precedence, but the X verdict is stored beside it, which is what lets printSexes
// warn where the two disagree.
Sex sexFromX(long calls, double observedHets, double expectedHets, double& f) {
  f = 0;
  // The second test also keeps the division below from a zero divisor: the expected sum is 0 when
  // each called SNP has frequency 0 or 1.
  if (calls < kFewestXCalls || expectedHets <= 0) return Sex::unknown;
  // With 100 calls and 40 expected heterozygous, 5 observed give F = 0.875 (male) and 30 give
  // 0.25, which lies between the limits and stays unknown.
  f = 1 - (observedHets / double(calls)) / (expectedHets / double(calls));
  if (f > kMaleXF) return Sex::male;
  if (f < kFemaleXF) return Sex::female;
  return Sex::unknown;
}

SubjectSexes determineSexes(const RunInput& input, const std::vector<int> pedigree[2]) {
  SubjectSexes sexes;
  const SnpTable& snps = input.snps;
  const int L = snps.lastChromosome;
  // Without chromosome slots the range is empty, so chrStart is not indexed below 0.
  const long xFirst = L > 0 ? snps.chrStart[size_t(L - 1)] : 0, xEnd = L > 0 ? snps.chrStart[size_t(L)] : 0;
  for (int pool = 0; pool < 2; ++pool) {
    const int n = input.settings.poolSize[pool];
    std::vector<SubjectSex>& out = sexes.ofPool[pool];
    out.assign(size_t(n), SubjectSex{});
    std::vector<double> expected(size_t(n), 0);
    for (long i = xFirst; i < xEnd; ++i) {
      const double p = snps.records[size_t(i)].freqA;
      const double het = 2 * p * (1 - p);
      const uint8_t* bytes = input.genotypes.of(pool, i);
      for (int s = 0; s < n; ++s) {
        const int code = genotypeAt(bytes, unsigned(s));
        // A SNP without a call is left out of the expected sum too, so observed and expected cover
        // the same SNPs for each subject.
        if (code == 0) continue;
        ++out[size_t(s)].xCalls;
        out[size_t(s)].xHets += code == 3;
        expected[size_t(s)] += het;
      }
    }
    for (int s = 0; s < n; ++s) {
      SubjectSex& x = out[size_t(s)];
      x.fromX = sexFromX(x.xCalls, double(x.xHets), expected[size_t(s)], x.xF);
      // The pedigree list may be empty or shorter than the pool; a subject beyond its end counts
      // as not given.
      const int given = size_t(s) < pedigree[pool].size() ? pedigree[pool][size_t(s)] : 0;
      if (given == 1 || given == 2) {
        x.sex = given == 1 ? Sex::male : Sex::female;
        x.source = SexSource::pedigree;
      } else if (x.fromX != Sex::unknown) {
        x.sex = x.fromX;
        x.source = SexSource::xHeterozygosity;
      }
    }
  }
  return sexes;
}

void printSexes(FILE* out, FILE* warnings, const RunInput& input, const SubjectSexes& sexes,
                std::vector<std::string>& warningLines) {
  for (int pool = 0; pool < 2; ++pool) {
    const std::vector<SubjectSex>& of = sexes.ofPool[pool];
    if (of.empty()) continue;
    long male = 0, female = 0, unknown = 0, pedigree = 0, fromX = 0;
    for (const SubjectSex& x : of) {
      male += x.sex == Sex::male;
      female += x.sex == Sex::female;
      unknown += x.sex == Sex::unknown;
      pedigree += x.source == SexSource::pedigree;
      fromX += x.source == SexSource::xHeterozygosity;
    }
    std::fprintf(out, "Sex in the %s:\t%ld male, %ld female, %ld unknown (%ld from the pedigree, %ld from X "
                      "heterozygosity)\n",
                 input.settings.poolName[pool].c_str(), male, female, unknown, pedigree, fromX);
  }
  for (int pool = 0; pool < 2; ++pool) {
    const std::vector<SubjectSex>& of = sexes.ofPool[pool];
    for (size_t s = 0; s < of.size(); ++s) {
      const SubjectSex& x = of[s];
      // Only a subject with both a pedigree sex and an X verdict can contradict itself; too few
      // calls or an F between the limits give no warning.
      if (x.source != SexSource::pedigree || x.fromX == Sex::unknown || x.fromX == x.sex) continue;
      const std::string& file = input.settings.genotypeFiles[pool][s];
      const std::string name = file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0
                                   ? file.substr(0, file.size() - 4)
                                   : file;
      std::string line = formatText(
          "WARNING: Subject %s (%zu of the %s) is %s in the pedigree, but its X calls look %s (%ld of %ld "
          "heterozygous, F = %.2f): a swapped sample or a pedigree error?\n",
          name.c_str(), s + 1, input.settings.poolName[pool].c_str(), x.sex == Sex::male ? "male" : "female",
          x.fromX == Sex::male ? "male" : "female", x.xHets, x.xCalls, x.xF);
      std::fputs(line.c_str(), warnings);
      warningLines.push_back(std::move(line));
    }
  }
}

}  // namespace trevasc
