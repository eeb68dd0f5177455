// The check of every subject (see subjectCheck.h).
#include "report/subjectCheck.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "common/numberFormat.h"

namespace trevasc::report {

// An unknown sex returns before the source is looked at, so "-" carries no suffix even with
// withSource set. A source that is neither the pedigree nor X heterozygosity adds nothing to the
// word.
std::string sexText(const SubjectSex& sex, bool withSource) {
    if (sex.sex == Sex::unknown) return "-";
    std::string text = sex.sex == Sex::male ? "male" : "female";
    if (!withSource) return text;
    if (sex.source == SexSource::pedigree) text += " (pedigree)";
    if (sex.source == SexSource::xHeterozygosity) text += " (X)";
    return text;
}

// Each chromosome adds the distance between its first and last SNP, not its full length: SNPs from
// 1,000,000 to 248,000,000 add 247,000,000 bp, and a chromosome with a single SNP adds 0. froh()
// divides by this sum, so both must measure from SNP to SNP.
int64_t analysedAutosomalLength(const SnpTable& snps) {
    int64_t length = 0;
    // chrEnd is one past the chromosome's last record, hence the - 1. An empty chromosome has to
    // be skipped, because that index would then land on a record that is not its own. The cast
    // comes before the subtraction and the sum is 64 bits wide, since the human autosomes together
    // exceed the range of a 32-bit int.
    for (int c = 0; c < snps.analysedChromosomes(); ++c)
        if (!snps.chrEmpty(c))
            length += int64_t(snps.records[static_cast<size_t>(snps.chrEnd(c) - 1)].pos) -
                      snps.records[static_cast<size_t>(snps.chrFirst(c))].pos;
    return length;
}

// Both first and last are record indexes inside the run, so a run's length is the distance between
// its end SNPs. Runs of 10 Mb and 15 Mb over an analysed length of 2500 Mb give 25 / 2500 = 0.01.
// The summed length goes back through rhsBp, which is overwritten, not added to.
double froh(std::span<const SubjectRhs> rhs, const SnpTable& snps, int64_t autosomalLengthBp, int64_t& rhsBp) {
    rhsBp = 0;
    for (const SubjectRhs& r : rhs)
        rhsBp += int64_t(snps.records[static_cast<size_t>(r.last)].pos) - snps.records[static_cast<size_t>(r.first)].pos;
    // Without any analysed length the share is given as 0 instead of dividing by zero; rhsBp still
    // holds the sum.
    return autosomalLengthBp > 0 ? static_cast<double>(rhsBp) / static_cast<double>(autosomalLengthBp) : 0.0;
}

namespace {

// The counts of one pair over its planes: SNPs called in both, opposite homozygotes, identical
// calls.  Integer counts, the same on every target; the processor's popcount instruction where
// it has one.
struct PairCounts {
    long both = 0, ibs0 = 0, ibs2 = 0;
};

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
// GCC builds the function twice, with and without the popcnt instruction, and the choice is made
// at load time for the processor at hand. Other compilers and targets get the plain function.
__attribute__((target_clones("popcnt", "default")))
#endif
PairCounts countPair(const uint64_t* aaI, const uint64_t* bbI, const uint64_t* abI, const uint64_t* aaJ,
                     const uint64_t* bbJ, const uint64_t* abJ, size_t words) {
    PairCounts c;
    for (size_t w = 0; w < words; ++w) {
        // A subject's bit is set in one of its three planes when the SNP is called and in none
        // when it is not, so the OR of the planes is its mask of called SNPs. The AND of two masks
        // leaves the SNPs called in both.
        c.both += std::popcount((aaI[w] | bbI[w] | abI[w]) & (aaJ[w] | bbJ[w] | abJ[w]));
        // Opposite homozygotes are AA against BB either way round. An uncalled SNP has no bit in
        // any plane, so it cannot be counted here or among the identical calls.
        c.ibs0 += std::popcount((aaI[w] & bbJ[w]) | (bbI[w] & aaJ[w]));
        c.ibs2 += std::popcount((aaI[w] & aaJ[w]) | (bbI[w] & bbJ[w]) | (abI[w] & abJ[w]));
    }
    return c;
}

}  // namespace

std::vector<RelatedPair> relatedPairs(const std::vector<uint64_t>& planes, int subjects, size_t words,
                                      double expectedIbs0, const SubjectCheckLimits& limits, WorkerPool& workers) {
    // Each first subject has a list of its own, so the threads never append to the same vector and
    // need no lock.
    std::vector<std::vector<RelatedPair>> ofFirst(static_cast<size_t>(std::max(subjects, 0)));
    // The planes of a subject lie side by side, each `words` long. With 157 words, plane 1 (BB) of
    // subject 2 starts at word (2 * 3 + 1) * 157 = 1099.
    auto plane = [&](int s, int k) { return planes.data() + (static_cast<size_t>(s) * 3 + static_cast<size_t>(k)) * words; };
    parallelFor(workers, subjects, [&](long first) {
        const int i = static_cast<int>(first);
        const uint64_t *aaI = plane(i, 0), *bbI = plane(i, 1), *abI = plane(i, 2);
        // Starting at i + 1 visits each pair once, with first < second, and never compares a
        // subject with itself.
        for (int j = i + 1; j < subjects; ++j) {
            const uint64_t *aaJ = plane(j, 0), *bbJ = plane(j, 1), *abJ = plane(j, 2);
            const PairCounts counts = countPair(aaI, bbI, abI, aaJ, bbJ, abJ, words);
            const long both = counts.both, ibs0 = counts.ibs0, ibs2 = counts.ibs2;
            // Shares from few common SNPs are too noisy to judge. With a positive limit this also
            // keeps a zero count out of the divisions below.
            if (both < limits.minSharedCalls) continue;
            RelatedPair p;
            p.first = i;
            p.second = j;
            p.sharedCalls = both;
            p.ibs2Share = static_cast<double>(ibs2) / static_cast<double>(both);
            // The ratio sets the opposite homozygotes seen against those expected of unrelated
            // subjects. With 10000 shared calls and an expected share of 0.08, 800 are expected;
            // 200 seen give 0.25, which is below the default 0.35. A parent and child share an
            // allele at every SNP, so apart from genotyping errors their count is near 0. Without
            // an expectation the ratio is set to 1, as for an unrelated pair.
            p.ibs0Ratio = expectedIbs0 > 0 ? static_cast<double>(ibs0) / (static_cast<double>(both) * expectedIbs0) : 1.0;
            // Duplicates are tested first, because they have hardly any opposite homozygotes
            // either and would otherwise be taken for first-degree relatives.
            if (p.ibs2Share >= limits.duplicateIbs2) {
                p.kind = PairKind::duplicate;
            } else if (p.ibs0Ratio < limits.firstDegreeIbs0) {
                p.kind = PairKind::firstDegree;
            } else {
                continue;
            }
            ofFirst[static_cast<size_t>(i)].push_back(p);
        }
    });
    std::vector<RelatedPair> pairs;
    // Joining the lists by first subject gives the pairs in row order, whichever thread finished
    // first.
    for (const std::vector<RelatedPair>& list : ofFirst) pairs.insert(pairs.end(), list.begin(), list.end());
    return pairs;
}

namespace {

// Called SNPs and heterozygous calls of every subject of a pool over records [from, to),
// counted in blocks of SNPs on the threads.
void countCalls(const PackedGenotypes& genotypes, int pool, int subjects, long from, long to, WorkerPool& workers,
                std::vector<long>& called, std::vector<long>& hets) {
    // Both results get one zero per subject before the early return, so the caller can index them
    // even when there are no SNPs to count.
    called.assign(static_cast<size_t>(subjects), 0);
    hets.assign(static_cast<size_t>(subjects), 0);
    if (to <= from || subjects == 0) return;
    constexpr long kBlock = 1L << 14;
    // The division rounds up, so a last, shorter block is counted too: 40000 SNPs give (40000 +
    // 16383) / 16384 = 3 blocks, the third covering 32768 to 39999.
    const long blocks = (to - from + kBlock - 1) / kBlock;
    // The threads count into vectors of their own block, so no counter is shared between them. A
    // block adds at most 16384 to a counter, which fits in 32 bits; the totals are kept in long.
    std::vector<std::vector<int32_t>> blockCalled(static_cast<size_t>(blocks)), blockHets(static_cast<size_t>(blocks));
    parallelFor(workers, blocks, [&](long b) {
        std::vector<int32_t>& c = blockCalled[static_cast<size_t>(b)];
        std::vector<int32_t>& h = blockHets[static_cast<size_t>(b)];
        c.assign(static_cast<size_t>(subjects), 0);
        h.assign(static_cast<size_t>(subjects), 0);
        const long end = std::min(to, from + (b + 1) * kBlock);
        // SNPs form the outer loop because the genotypes of one SNP are packed together for the
        // whole pool; the bytes are looked up once and then read for all subjects.
        for (long snp = from + b * kBlock; snp < end; ++snp) {
            const uint8_t* bytes = genotypes.of(pool, snp);
            for (int s = 0; s < subjects; ++s) {
                const int code = genotypeAt(bytes, static_cast<unsigned>(s));
                // Code 0 is a missing call and code 3 a heterozygous one, so every heterozygous
                // call is also counted as called.
                c[static_cast<size_t>(s)] += code != 0;
                h[static_cast<size_t>(s)] += code == 3;
            }
        }
    });
    // The blocks are added up on the calling thread after parallelFor. Integer sums do not depend
    // on the order in which the blocks were counted.
    for (long b = 0; b < blocks; ++b)
        for (int s = 0; s < subjects; ++s) {
            called[static_cast<size_t>(s)] += blockCalled[static_cast<size_t>(b)][static_cast<size_t>(s)];
            hets[static_cast<size_t>(s)] += blockHets[static_cast<size_t>(b)][static_cast<size_t>(s)];
        }
}

// The values are taken by copy because they are sorted here. An even count gives the mean of the
// middle two: 0.20, 0.30, 0.32 and 0.40 give 0.31. No values give 0, which checkSubjects reads as
// "no median to compare with".
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string poolText(int pool) { return pool == kPatients ? "patient" : "control"; }

}  // namespace

SubjectCheck checkSubjects(const RunInput& input, const std::vector<std::string> names[2],
                           const std::span<const SubjectRhs> rhs[2], WorkerPool& workers,
                           const SubjectCheckLimits& limits) {
    SubjectCheck check;
    check.limits = limits;
    const SnpTable& snps = input.snps;
    const int lastSlot = snps.lastChromosome - 1;  // the X slot
    // The records before the first one of the X slot are the analysed SNPs, so [0, analysed) can
    // be used as a plain index range below. This relies on the records being ordered by chromosome
    // with X in the last slot.
    const long analysed = lastSlot >= 0 ? snps.chrFirst(lastSlot) : 0;
    check.analysedSnps = analysed;
    check.autosomalLengthBp = analysedAutosomalLength(snps);

    // The per-subject figures.
    for (int pool = 0; pool < 2; ++pool) {
        const int subjects = input.settings.poolSize[pool];
        std::vector<long> called, hets;
        countCalls(input.genotypes, pool, subjects, 0, analysed, workers, called, hets);
        const std::vector<SubjectSex>& sexes = input.sexes.ofPool[pool];
        // The RHSs of each subject, side by side.
        std::vector<SubjectRhs> sorted(rhs[pool].begin(), rhs[pool].end());
        // The list is sorted in a copy, as the caller's span is read-only. The stable sort keeps
        // each subject's runs in the order they came in.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const SubjectRhs& a, const SubjectRhs& b) { return a.subject < b.subject; });
        // A subject without any run keeps an empty span, for which froh() gives 0. The spans point
        // into `sorted`, which must not be changed or destroyed while they are in use.
        std::vector<std::span<const SubjectRhs>> ofSubject(static_cast<size_t>(subjects));
        const std::span<const SubjectRhs> list = sorted;
        // Each pass takes the stretch [k, e) of one subject and then jumps to its end. Since e
        // moves at least one past k, the loop always advances.
        for (size_t k = 0; k < list.size();) {
            size_t e = k;
            while (e < list.size() && list[e].subject == list[k].subject) ++e;
            // Runs whose subject index lies outside the pool are left out; storing them would
            // write beyond ofSubject.
            if (list[k].subject >= 0 && list[k].subject < subjects)
                ofSubject[static_cast<size_t>(list[k].subject)] = list.subspan(k, e - k);
            k = e;
        }
        for (int s = 0; s < subjects; ++s) {
            SubjectCheckRow row;
            row.pool = pool;
            // A pool with fewer names than subjects leaves the remaining names empty instead of
            // reading past the list.
            row.name = static_cast<size_t>(s) < names[pool].size() ? names[pool][static_cast<size_t>(s)] : "";
            row.analysedSnps = analysed;
            row.calledSnps = called[static_cast<size_t>(s)];
            row.hetCalls = hets[static_cast<size_t>(s)];
            row.callRate = analysed > 0 ? static_cast<double>(row.calledSnps) / static_cast<double>(analysed) : 0;
            // Heterozygosity is taken over the called SNPs, not the analysed ones, so missing
            // calls do not lower it. With 900 of 1000 SNPs called and 270 heterozygous, it is 0.30
            // and the call rate 0.90.
            row.heterozygosity =
                row.calledSnps > 0 ? static_cast<double>(row.hetCalls) / static_cast<double>(row.calledSnps) : 0;
            // This call also fills row.rhsBp, through its last argument.
            row.froh = froh(ofSubject[static_cast<size_t>(s)], snps, check.autosomalLengthBp, row.rhsBp);
            if (static_cast<size_t>(s) < sexes.size()) row.sex = sexes[static_cast<size_t>(s)];
            check.rows.push_back(std::move(row));
        }
    }

    // The IBS set: analysed SNPs of minor allele frequency 0.05 or more, evenly thinned.
    std::vector<long> ibsSnps;
    for (long i = 0; i < analysed; ++i) {
        const double p = snps.records[static_cast<size_t>(i)].freqA;
        // A frequency of allele A from 0.05 to 0.95 is the same as a minor allele frequency of at
        // least 0.05. A frequency that is NaN fails both comparisons and drops out.
        if (p >= 0.05 && p <= 0.95) ibsSnps.push_back(i);
    }
    if (static_cast<long>(ibsSnps.size()) > limits.ibsSnps) {
        std::vector<long> thinned;
        const size_t n = ibsSnps.size();
        // The k-th SNP kept is number k * n / limit of the list. With n = 25000 and a limit of
        // 10000 these are 0, 2, 5, 7 and so on. As n is larger than the limit the numbers strictly
        // rise, so no SNP is taken twice, and the set is the same on every run.
        for (long k = 0; k < limits.ibsSnps; ++k)
            thinned.push_back(ibsSnps[static_cast<size_t>(static_cast<unsigned long long>(k) * n /
                                                          static_cast<unsigned long long>(limits.ibsSnps))]);
        ibsSnps.swap(thinned);
    }
    check.ibsSnps = static_cast<long>(ibsSnps.size());
    const int subjects = static_cast<int>(check.rows.size());
    // One bit per SNP, rounded up to whole words: 10000 SNPs need 157 words per plane.
    const size_t words = (ibsSnps.size() + 63) / 64;
    // All bits start at zero, which stands for "not called" in every plane.
    std::vector<uint64_t> planes(static_cast<size_t>(subjects) * 3 * words, 0);
    double expectedIbs0 = 0;
    for (size_t k = 0; k < ibsSnps.size(); ++k) {
        const double p = snps.records[static_cast<size_t>(ibsSnps[k])].freqA, q = 1 - p;
        // With genotype frequencies p², 2pq and q², two unrelated subjects are AA and BB with
        // probability p² * q², and as much again the other way round. At p = 0.5 this is 0.125, at
        // p = 0.05 about 0.0045, which is why the mean over the SNPs actually used is needed.
        expectedIbs0 += 2 * p * p * q * q;
    }
    if (!ibsSnps.empty()) expectedIbs0 /= static_cast<double>(ibsSnps.size());
    // Each row writes the 3 * words words of its own planes and no others, so the threads never
    // update the same word.
    parallelFor(workers, subjects, [&](long r) {
        const SubjectCheckRow& row = check.rows[static_cast<size_t>(r)];
        // Rows number both pools in one sequence, whereas the genotypes are addressed within a
        // pool. With 40 patients, row 45 is control 5.
        const int s = static_cast<int>(r) - (row.pool == kPatients ? 0 : input.settings.poolSize[kPatients]);
        uint64_t* base = planes.data() + static_cast<size_t>(r) * 3 * words;
        for (size_t k = 0; k < ibsSnps.size(); ++k) {
            const int code = genotypeAt(input.genotypes.of(row.pool, ibsSnps[k]), static_cast<unsigned>(s));
            if (code == 0) continue;
            // Codes 1, 2 and 3 select the planes AA, BB and AB, the order that relatedPairs
            // expects. SNP 70 of the set is bit 6 of word 1.
            base[static_cast<size_t>(code - 1) * words + k / 64] |= uint64_t{1} << (k % 64);
        }
    });
    // The planes were filled in row order, so the subject numbers in the pairs are indexes into
    // check.rows.
    check.pairs = relatedPairs(planes, subjects, words, expectedIbs0, limits, workers);

    // The warnings.
    std::vector<double> heterozygosities;
    // A subject without called SNPs has a heterozygosity of 0 that was not measured; it would pull
    // the median down.
    for (const SubjectCheckRow& row : check.rows)
        if (row.calledSnps > 0) heterozygosities.push_back(row.heterozygosity);
    // Heterozygosity and FROH of a few SNPs say nothing of a sample.
    const bool judged = check.analysedSnps >= limits.minSnpsForOutliers;
    const double medianHet = judged ? median(heterozygosities) : 0;
    for (const SubjectCheckRow& row : check.rows) {
        const std::string who = "Subject " + row.name + " (" + poolText(row.pool) + " pool)";
        // Unlike the two tests below, the call rate is judged however few SNPs were analysed.
        if (row.callRate < limits.minCallRate)
            check.warnings.push_back(formatText("WARNING: %s has a call rate of %.4f, below %g.", who.c_str(),
                                                row.callRate, limits.minCallRate));
        // A median of 0 switches this test off, both when there are too few SNPs and when no
        // subject is heterozygous anywhere. With a median of 0.30 the default limit is 0.45.
        if (medianHet > 0 && row.heterozygosity > limits.maxHetOverMedian * medianHet)
            check.warnings.push_back(formatText("WARNING: %s has a heterozygosity of %.4f, above %g times the median "
                                                "of all subjects (%.4f): a mixed or contaminated sample?",
                                                who.c_str(), row.heterozygosity, limits.maxHetOverMedian, medianHet));
        if (judged && row.froh > limits.maxFroh)
            check.warnings.push_back(
                formatText("WARNING: %s has an FROH of %.4f, above %g.", who.c_str(), row.froh, limits.maxFroh));
    }
    for (const RelatedPair& p : check.pairs) {
        const SubjectCheckRow &a = check.rows[static_cast<size_t>(p.first)], &b = check.rows[static_cast<size_t>(p.second)];
        if (p.kind == PairKind::duplicate)
            check.warnings.push_back(formatText("WARNING: Subjects %s and %s look duplicated: %.4f of their calls on "
                                                "%ld SNPs are identical.",
                                                a.name.c_str(), b.name.c_str(), p.ibs2Share, p.sharedCalls));
        else
            check.warnings.push_back(formatText("WARNING: Subjects %s and %s look first-degree related (parent and "
                                                "child, or siblings): opposite homozygotes at %.4f of the rate of "
                                                "unrelated subjects on %ld SNPs.",
                                                a.name.c_str(), b.name.c_str(), p.ibs0Ratio, p.sharedCalls));
    }
    return check;
}

// The console shows the sex with its source, unlike the record and the report. Lengths are kept in
// bp and divided by 1e6 here for Mb.
void printSubjectCheck(FILE* out, const SubjectCheck& check) {
    std::fprintf(out, "\nSubject check: %ld analysed SNPs; FROH is the RHS length over the analysed autosomal length "
                      "of %.6f Mb (each chromosome's first to last SNP)\n",
                 check.analysedSnps, static_cast<double>(check.autosomalLengthBp) / 1e6);
    std::fprintf(out, "pool\tsubject\tcall_rate\theterozygosity\tRHS_Mb\tFROH\tsex\n");
    for (const SubjectCheckRow& row : check.rows)
        std::fprintf(out, "%s\t%s\t%.4f\t%.4f\t%.6f\t%.4f\t%s\n", poolText(row.pool).c_str(), row.name.c_str(),
                     row.callRate, row.heterozygosity, static_cast<double>(row.rhsBp) / 1e6, row.froh,
                     sexText(row.sex, true).c_str());
    // The heading is printed even without pairs and then ends in " none", so a reader can tell
    // that the comparison was made.
    std::fprintf(out, "Pairs that look related (identity by state on %ld SNPs):%s\n", check.ibsSnps,
                 check.pairs.empty() ? " none" : "");
    for (const RelatedPair& p : check.pairs)
        std::fprintf(out, "%s\t%s\t%s\tidentical %.4f\topposite homozygotes %.4f of unrelated\t%ld SNPs\n",
                     check.rows[static_cast<size_t>(p.first)].name.c_str(),
                     check.rows[static_cast<size_t>(p.second)].name.c_str(),
                     p.kind == PairKind::duplicate ? "duplicate" : "first-degree", p.ibs2Share, p.ibs0Ratio,
                     p.sharedCalls);
    for (const std::string& w : check.warnings) std::fprintf(out, "%s\n", w.c_str());
}

}  // namespace trevasc::report

namespace trevasc::report {

// Rates and ratios go into the record as numbers, without the four-decimal rounding of the
// console, and lengths stay in bp. The sex is "unknown" here where the tables write "-", and pairs
// name their subjects instead of giving row numbers.
RecordTable subjectCheckRecord(const SubjectCheck& check) {
    using V = RecordValue;
    RecordTable t;
    t.present = true;
    t.facts = {V::num("analysed_snps", static_cast<long long>(check.analysedSnps)),
               V::num("analysed_autosomal_bp", static_cast<long long>(check.autosomalLengthBp)),
               V::str("froh", "RHS length over the analysed autosomal length (each chromosome's first to last SNP)"),
               V::num("ibs_snps", static_cast<long long>(check.ibsSnps))};
    for (const SubjectCheckRow& row : check.rows)
        t.rows.push_back({V::str("pool", poolText(row.pool)), V::str("subject", row.name),
                          V::num("called_snps", static_cast<long long>(row.calledSnps)),
                          V::num("call_rate", row.callRate), V::num("heterozygosity", row.heterozygosity),
                          V::num("rhs_bp", static_cast<long long>(row.rhsBp)), V::num("froh", row.froh),
                          V::str("sex", row.sex.sex == Sex::unknown ? "unknown" : sexText(row.sex, false))});
    for (const RelatedPair& p : check.pairs)
        t.pairs.push_back({V::str("first", check.rows[static_cast<size_t>(p.first)].name),
                           V::str("second", check.rows[static_cast<size_t>(p.second)].name),
                           V::str("looks", p.kind == PairKind::duplicate ? "duplicate" : "first-degree"),
                           V::num("shared_snps", static_cast<long long>(p.sharedCalls)),
                           V::num("identical_share", p.ibs2Share), V::num("opposite_homozygotes_ratio", p.ibs0Ratio)});
    return t;
}

void subjectCheckSection(HtmlWriter& w, const SubjectCheck* check) {
    if (check == nullptr) return;
    w.raw("<section id=\"subject-check\"><h2>Subject check</h2>\n");
    // This paragraph is opened through the tag writer but closed by the raw text that follows the
    // note, so the two must be changed together.
    w.tag("p").attr("class", "note").open();
    w.text(formatText("FROH is the length of a subject's RHSs over the analysed autosomal length, %.6f Mb (each "
                      "analysed chromosome from its first to its last SNP). Related pairs from identity by state on "
                      "%ld SNPs.",
                      static_cast<double>(check->autosomalLengthBp) / 1e6, check->ibsSnps));
    w.raw("</p>\n<table class=\"check\"><thead><tr><th>Pool</th><th>Subject</th><th>Call rate</th>"
          "<th>Heterozygosity</th><th>RHS Mb</th><th>FROH</th><th>Sex</th></tr></thead><tbody>\n");
    for (const SubjectCheckRow& row : check->rows) {
        w.raw("<tr>");
        w.element("td", poolText(row.pool));
        w.element("td", row.name);
        w.element("td", formatText("%.4f", row.callRate));
        w.element("td", formatText("%.4f", row.heterozygosity));
        w.element("td", formatText("%.6f", static_cast<double>(row.rhsBp) / 1e6));
        w.element("td", formatText("%.4f", row.froh));
        w.element("td", sexText(row.sex, false));
        w.raw("</tr>\n");
    }
    w.raw("</tbody></table>\n");
    // The list is opened only when there are pairs; otherwise a sentence states that none was
    // found.
    if (check->pairs.empty()) {
        w.raw("<p>No pair of subjects looks duplicated or first-degree related.</p>\n");
    } else {
        w.raw("<ul class=\"warn\">\n");
        for (const RelatedPair& p : check->pairs)
            w.element("li", formatText("%s and %s look %s (identical calls %.4f, opposite homozygotes %.4f of the rate "
                                       "of unrelated subjects, %ld SNPs)",
                                       check->rows[static_cast<size_t>(p.first)].name.c_str(),
                                       check->rows[static_cast<size_t>(p.second)].name.c_str(),
                                       p.kind == PairKind::duplicate ? "duplicated" : "first-degree related",
                                       p.ibs2Share, p.ibs0Ratio, p.sharedCalls));
        w.raw("</ul>\n");
    }
    w.raw("</section>\n");
}

}  // namespace trevasc::report
