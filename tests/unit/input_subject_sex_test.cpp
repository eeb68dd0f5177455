// The sex of a subject: the pedigree's where it says, else the F of its X calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/packedGenotypes.h"
#include "input/runInput.h"
#include "input/subjectSex.h"

namespace trevasc {
namespace {

// One autosome SNP, then `xSnps` SNPs on X (slot 2), all of allele frequency 0.5, and one
// pool whose subject s has the calls codes[s] on X (1 AA, 2 BB, 3 AB, 0 none), repeated.
RunInput inputWith(int xSnps, const std::vector<std::vector<int>>& codes) {
    RunInput in;
    in.snps.lastChromosome = 2;
    in.snps.records.resize(size_t(1 + xSnps));
    for (size_t i = 0; i < in.snps.records.size(); ++i) {
        in.snps.records[i].chr = i == 0 ? 1 : 2;
        in.snps.records[i].freqA = 0.5f;
    }
    in.snps.count = 1 + xSnps;
    in.snps.chrStart = {0, 1, 1 + xSnps};
    const int n = int(codes.size());
    in.settings.poolSize[kPatients] = n;
    for (int s = 0; s < n; ++s) {
        std::string file = "S";
        file += std::to_string(s + 1);
        file += ".txt";
        in.settings.genotypeFiles[kPatients].push_back(file);
    }
    in.genotypes.stride[kPatients] = n / 4 + 1;
    in.genotypes.packed[kPatients].assign(size_t(1 + xSnps) * size_t(n / 4 + 1), 0);
    for (int i = 1; i <= xSnps; ++i)
        for (int s = 0; s < n; ++s) {
            const std::vector<int>& pattern = codes[size_t(s)];
            setGenotype(in.genotypes.of(kPatients, i), unsigned(s), pattern[size_t(i - 1) % pattern.size()]);
        }
    return in;
}

TEST(SubjectSex, FromTheXCallsAlone) {
    // Expected heterozygosity 0.5 a SNP: F = 1 - 2 x the heterozygous share.
    struct Case {
        const char* what;
        std::vector<int> calls;  // repeated over the X SNPs
        Sex sex;
    } cases[] = {
        {"no heterozygous call: one X", {1, 2}, Sex::male},
        {"one call in 20 heterozygous (F 0.9): a miscall or two", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 3},
         Sex::male},
        {"half heterozygous (F 0)", {3, 1}, Sex::female},
        {"a third heterozygous (F 1/3): neither", {3, 1, 2}, Sex::unknown},
        {"no call", {0}, Sex::unknown},
    };
    std::vector<std::vector<int>> codes;
    for (const Case& c : cases) codes.push_back(c.calls);
    const RunInput in = inputWith(60, codes);
    const std::vector<int> noPedigree[2];
    const SubjectSexes sexes = determineSexes(in, noPedigree);
    for (size_t k = 0; k < std::size(cases); ++k) {
        EXPECT_EQ(sexes.ofPool[kPatients][k].sex, cases[k].sex) << cases[k].what;
        EXPECT_EQ(sexes.ofPool[kPatients][k].source,
                  cases[k].sex == Sex::unknown ? SexSource::none : SexSource::xHeterozygosity)
            << cases[k].what;
    }
}

TEST(SubjectSex, TooFewXCallsSayNothing) {
    const RunInput in = inputWith(int(kFewestXCalls) - 1, {{1}});
    const std::vector<int> noPedigree[2];
    EXPECT_EQ(determineSexes(in, noPedigree).ofPool[kPatients][0].sex, Sex::unknown);
}

TEST(SubjectSex, ThePedigreeFirstAndAContradictionWarned) {
    // S1: male in the pedigree, X of a female; S2: female in the pedigree and by X; S3: not
    // given, male by X.
    const RunInput in = inputWith(40, {{3, 1}, {3, 2}, {1}});
    const std::vector<int> pedigree[2] = {{1, 2, 0}, {}};
    const SubjectSexes sexes = determineSexes(in, pedigree);
    EXPECT_EQ(sexes.ofPool[kPatients][0].sex, Sex::male);
    EXPECT_EQ(sexes.ofPool[kPatients][0].source, SexSource::pedigree);
    EXPECT_EQ(sexes.ofPool[kPatients][0].fromX, Sex::female);
    EXPECT_EQ(sexes.ofPool[kPatients][1].sex, Sex::female);
    EXPECT_EQ(sexes.ofPool[kPatients][2].sex, Sex::male);
    EXPECT_EQ(sexes.ofPool[kPatients][2].source, SexSource::xHeterozygosity);

    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    std::vector<std::string> warnings;
    printSexes(out, out, in, sexes, warnings);
    std::fclose(out);
    EXPECT_EQ(std::string(text, size),
              "Sex in the PatientPool:\t2 male, 1 female, 0 unknown (2 from the pedigree, 1 from X heterozygosity)\n"
              "WARNING: Subject S1 (1 of the PatientPool) is male in the pedigree, but its X calls look female (20 "
              "of 40 heterozygous, F = 0.00): a swapped sample or a pedigree error?\n");
    std::free(text);
    ASSERT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace trevasc
