// The check of every subject before its results are read: call rate,
// heterozygosity, FROH, sex from the X chromosome, and the pairs of subjects
// whose calls look duplicated or first-degree related (identity by state on a
// thinned set of SNPs, counted with popcounts on packed bit planes).  The
// table goes to the console, the run record and the report; its outliers
// become warnings.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "input/runInput.h"
#include "input/subjectRhs.h"
#include "report/htmlWriter.h"
#include "report/runRecord.h"

namespace trevasc::report {

// The thresholds of the check's warnings, as the guide states them.
struct SubjectCheckLimits {
    double minCallRate = 0.95;         // a lower call rate is an outlier
    double maxHetOverMedian = 1.5;     // heterozygosity above 1.5 times the median of all subjects
    double maxFroh = 0.25;             // FROH above this
    long minSnpsForOutliers = 1000;    // fewer analysed SNPs: heterozygosity and FROH are no outliers
    long ibsSnps = 10000;              // at most this many SNPs (minor allele frequency >= 0.05) for IBS
    long minSharedCalls = 300;         // fewer SNPs called in both: the pair is not judged
    double duplicateIbs2 = 0.98;       // share of identical calls at or above: duplicate
    double firstDegreeIbs0 = 0.35;     // opposite homozygotes over the unrelated expectation below: first-degree
};

// The sex as the tables write it: "male", "female" or "-" (unknown); withSource adds where it
// is from, " (pedigree)" or " (X)" (the console's table: the record and the report write the
// sex alone, as a run on the imported files of the same input finds it).
std::string sexText(const SubjectSex& sex, bool withSource);

struct SubjectCheckRow {
    int pool = 0;  // kPatients, kControls
    std::string name;
    long analysedSnps = 0, calledSnps = 0, hetCalls = 0;
    double callRate = 0, heterozygosity = 0;  // heterozygosity: heterozygous calls over called SNPs
    int64_t rhsBp = 0;                        // summed length of the subject's RHSs
    double froh = 0;                          // rhsBp over the analysed autosomal length
    SubjectSex sex;  // the run's (input/subjectSex: the pedigree's, else from X)
};

enum class PairKind { duplicate, firstDegree };
struct RelatedPair {
    int first = 0, second = 0;  // rows of the table
    long sharedCalls = 0;       // SNPs of the IBS set called in both
    double ibs2Share = 0;       // identical calls over sharedCalls
    double ibs0Ratio = 0;       // opposite homozygotes over the count expected of unrelated subjects
    PairKind kind = PairKind::duplicate;
};

struct SubjectCheck {
    SubjectCheckLimits limits;
    int64_t autosomalLengthBp = 0;  // FROH's denominator: each analysed chromosome's first to last SNP, summed
    long analysedSnps = 0;
    long ibsSnps = 0;               // SNPs of the IBS set
    std::vector<SubjectCheckRow> rows;  // patients, then controls
    std::vector<RelatedPair> pairs;     // in row order
    std::vector<std::string> warnings;  // "WARNING: ..." lines
};

// The summed length of the analysed autosomes: first to last SNP of each, in bp.
int64_t analysedAutosomalLength(const SnpTable& snps);

// FROH of one subject: the summed bp of its RHSs over the analysed autosomal length.
double froh(std::span<const SubjectRhs> rhs, const SnpTable& snps, int64_t autosomalLengthBp, int64_t& rhsBp);

// Identity by state of every pair of the packed bit planes: the pairs that look duplicated or
// first-degree.  planes holds per subject three planes (AA, BB, AB) of `words` words each;
// expectedIbs0 is the share of opposite homozygotes expected of two unrelated subjects.
std::vector<RelatedPair> relatedPairs(const std::vector<uint64_t>& planes, int subjects, size_t words,
                                      double expectedIbs0, const SubjectCheckLimits& limits, WorkerPool& workers);

// The whole check; names[pool] are the samples of each pool, rhs[pool] their RHSs; the sexes
// are the input's (input.sexes).
SubjectCheck checkSubjects(const RunInput& input, const std::vector<std::string> names[2],
                           const std::span<const SubjectRhs> rhs[2], WorkerPool& workers,
                           const SubjectCheckLimits& limits = {});

// The table and its warnings as the console shows them.
void printSubjectCheck(FILE* out, const SubjectCheck& check);

// The table as the run record holds it ("subject_check").
RecordTable subjectCheckRecord(const SubjectCheck& check);

// The report's section of the table ("Subject check"); nothing without a check.
void subjectCheckSection(HtmlWriter& w, const SubjectCheck* check);

}  // namespace trevasc::report
