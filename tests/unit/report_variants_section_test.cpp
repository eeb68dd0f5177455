// The candidate variants on the report page: one table per locus with its
// variants, names escaped, the calls classed for colour, the rows beyond the
// shown ones left to the table.
#include "report/reportVariants.h"

#include <gtest/gtest.h>

#include <string>

using namespace trevasc;
using namespace trevasc::report;

namespace {

CandidateVariants twoRegions() {
    CandidateVariants v;
    v.path = "calls.vcf";
    v.frequencyTag = "gnomAD_AF";
    v.withControls = true;
    v.subjects = {"P<1>", "P2", "C1"};
    v.subjectPool = {0, 0, 1};
    v.loci = {{1, {7, 1000, 2000}, {0, 1}}, {2, {8, 5000, 6000}, {0, 1}}};
    const AlleleAnnotation gene{.gene = "G&<x>", .consequence = "missense_variant", .impact = "MODERATE", .severity = 13};
    const std::string calls = "1/1\t./.\t0|1";
    v.variants = {
        {.locus = 0, .contig = "chr7", .pos = 1500, .id = ".", .ref = "A", .alt = "G", .annotation = gene,
         .homAltPatients = 2, .genotypes = calls},
        {.locus = 0, .contig = "chr7", .pos = 1501, .id = "rs1", .ref = "A", .alt = "G", .annotation = gene,
         .homAltPatients = 2, .genotypes = calls},
        {.locus = 1, .contig = "chr8", .pos = 5500, .id = "rs2", .ref = "A", .alt = "G", .annotation = gene,
         .homAltPatients = 2, .genotypes = calls},
    };
    return v;
}

TEST(ReportVariants, OneTablePerLocusWithItsMatrix) {
    std::string page;
    HtmlWriter w(page);
    page::variantsSection(w, twoRegions(), 1);
    // Names are escaped.
    EXPECT_NE(page.find("<th class=\"pt\">P&lt;1&gt;</th>"), std::string::npos);
    EXPECT_EQ(page.find("P<1>"), std::string::npos);
    EXPECT_NE(page.find("<td>G&amp;&lt;x&gt;</td>"), std::string::npos);
    // Locus 1 shows one of its two variants, then says how many more.
    EXPECT_NE(page.find("<h3>Locus 1: chr7:1,000\xE2\x80\x93" "2,000, 2 patients, 2 variants</h3>"), std::string::npos);
    EXPECT_NE(page.find("1 more in candidate_variants.tsv."), std::string::npos);
    EXPECT_EQ(page.find("rs1"), std::string::npos);
    EXPECT_NE(page.find("<h3>Locus 2: chr8:"), std::string::npos);
    // Calls: homozygous alternative, no call, heterozygous.
    EXPECT_NE(page.find("<td class=\"hom\">1/1</td><td class=\"nc\">./.</td><td>0|1</td>"), std::string::npos);
    EXPECT_NE(page.find("table.variants"), std::string::npos);
}

TEST(ReportVariants, SaysWhenNoLocusHoldsAVariant) {
    CandidateVariants v = twoRegions();
    v.variants.clear();
    std::string page;
    HtmlWriter w(page);
    page::variantsSection(w, v);
    EXPECT_NE(page.find("<p>No locus holds such a variant.</p>"), std::string::npos);
}

}  // namespace
