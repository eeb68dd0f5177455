// Candidate variants: the consequence annotations (field names from the
// header, the entry of an allele, the most severe consequence), the calls as
// text, and the listing and ranking of the variants of overlapping loci
// from a variants file's records.
#include "report/candidateVariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/variantCalls.h"

using namespace trevasc;
using namespace trevasc::report;

namespace {

// A description that has neither "Format:" nor a quoted list must give an empty list, not a single
// name made of the whole text.
TEST(CandidateVariants, AnnotationFieldsComeFromTheHeaderDescription) {
    struct Case {
        std::string description;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        // VEP: the names after "Format:".
        {"Consequence annotations from Ensembl VEP. Format: Allele|Consequence|IMPACT|SYMBOL|Gene",
         {"Allele", "Consequence", "IMPACT", "SYMBOL", "Gene"}},
        // SnpEff: the names between single quotes, blanks around them.
        {"Functional annotations: 'Allele | Annotation | Annotation_Impact | Gene_Name | Gene_ID' ",
         {"Allele", "Annotation", "Annotation_Impact", "Gene_Name", "Gene_ID"}},
        {"Format: Allele", {"Allele"}},
        {"Some annotation without a list of fields", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(annotationFieldNames(c.description), c.fields) << c.description;
}

// Commas separate entries and '|' separates fields. The layout finds the allele, consequence and
// gene columns from the header's names, which is why VEP's SYMBOL and SnpEff's Gene_Name both end
// up in gene. Among the entries for the allele the lowest severity number wins, and its
// consequence text is returned whole, joined terms included.
TEST(CandidateVariants, TheAllelesEntryWithTheMostSevereConsequence) {
    const AnnotationLayout vep = AnnotationLayout::of({"Allele", "Consequence", "IMPACT", "SYMBOL"});
    const AnnotationLayout snpEff =
        AnnotationLayout::of({"Allele", "Annotation", "Annotation_Impact", "Gene_Name", "Gene_ID"});
    struct Case {
        const char* name;
        AnnotationLayout layout;
        // Both alleles are needed to recognise an entry, since annotators drop the base they
        // share: CT to C is named "-", and C to CTT is named "TT".
        std::string text, ref, alt;
        // True if alt is the record's only alternative allele. Only then may an entry that names
        // some other allele count as its own; with several alternatives the same text gives an
        // empty gene and consequence.
        bool onlyAlternative;
        std::string gene, consequence;
    };
    const std::vector<Case> cases = {
        {"most severe entry of the allele", vep, "T|intron_variant|MODIFIER|A1,T|stop_gained|HIGH|A2", "C", "T", true,
         "A2", "stop_gained"},
        {"joined terms rank by their most severe", vep,
         "T|missense_variant|MODERATE|A1,T|intron_variant&splice_acceptor_variant|HIGH|A2", "C", "T", true, "A2",
         "intron_variant&splice_acceptor_variant"},
        {"entries of another allele are not its", vep, "G|stop_gained|HIGH|B1,T|synonymous_variant|LOW|B2", "C", "T",
         false, "B2", "synonymous_variant"},
        {"a deletion named without the shared base", vep, "-|frameshift_variant|HIGH|D1", "CT", "C", true, "D1",
         "frameshift_variant"},
        {"an insertion named without the shared base", vep, "TT|frameshift_variant|HIGH|I1", "C", "CTT", true, "I1",
         "frameshift_variant"},
        {"no entry names the only allele: every entry is its", vep, "X|missense_variant|MODERATE|E1", "C", "T", true,
         "E1", "missense_variant"},
        {"no entry names one of several alleles", vep, "X|missense_variant|MODERATE|E1", "C", "T", false, "", ""},
        {"SnpEff's fields", snpEff, "A|missense_variant|MODERATE|F1|ID1,A|upstream_gene_variant|MODIFIER|F2|ID2", "G",
         "A", true, "F1", "missense_variant"},
        {"unknown terms rank after known ones", vep, "T|some_new_term|HIGH|U1,T|intergenic_variant|MODIFIER|", "C", "T",
         true, "", "intergenic_variant"},
        {"an empty annotation", vep, "", "C", "T", true, "", ""},
    };
    for (const Case& c : cases) {
        const AlleleAnnotation a = annotationOf(c.text, c.layout, c.ref, c.alt, c.onlyAlternative);
        EXPECT_EQ(a.gene, c.gene) << c.name;
        EXPECT_EQ(a.consequence, c.consequence) << c.name;
    }
    // Severity counts downwards: a smaller number is more severe, and a term not in the list comes
    // after the known ones. Code that sorts by it must therefore sort ascending.
    EXPECT_LT(consequenceSeverity("splice_donor_variant"), consequenceSeverity("stop_gained"));
    EXPECT_LT(consequenceSeverity("missense_variant"), consequenceSeverity("synonymous_variant"));
    EXPECT_LT(consequenceSeverity("intergenic_variant"), consequenceSeverity("no_such_term"));
    EXPECT_EQ(consequenceSeverity("conservative_inframe_deletion"), consequenceSeverity("inframe_deletion"));
}

TEST(CandidateVariants, CallsAreWrittenAsBcftoolsWritesThem) {
    struct Case {
        std::vector<int32_t> alleles;
        // phased[i] sets the separator in front of allele i, '|' for 1 and '/' for 0, so {0, 0, 1}
        // on alleles 0, 2, 12 gives 0/2|12. kMissingAllele prints as '.', while kNoAllele is
        // padding for a lower ploidy and prints nothing, unless no allele is left at all: then a
        // single '.' stands for the call.
        std::vector<uint8_t> phased;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{0, 1}, {0, 0}, "0/1"},
        {{1, 1}, {0, 1}, "1|1"},
        {{kMissingAllele, kMissingAllele}, {0, 0}, "./."},
        {{kMissingAllele, kMissingAllele}, {0, 1}, ".|."},
        {{1, kNoAllele}, {0, 0}, "1"},                    // haploid in a diploid record
        {{kMissingAllele, kNoAllele}, {0, 0}, "."},
        {{kNoAllele, kNoAllele}, {0, 0}, "."},
        {{0, 2, 12}, {0, 0, 1}, "0/2|12"},
    };
    for (const Case& c : cases) EXPECT_EQ(genotypeText(c.alleles, c.phased), c.text) << c.text;
    // An unknown frequency is not a number and prints as '.', which keeps it apart from a
    // frequency of 0.
    EXPECT_EQ(frequencyText(std::nan("")), ".");
    // 0.0001f widened to double is about 0.00009999999747, so the text must be rounded to what a
    // float can hold for 0.0001 to come out.
    EXPECT_EQ(frequencyText(static_cast<double>(0.0001f)), "0.0001");
    EXPECT_EQ(frequencyText(static_cast<double>(0.25f)), "0.25");
}

// A variants file of records given here, on chromosome 3, samples S0 (a
// control), P0, P1, P2 (patients).
struct Record {
    int64_t pos;
    std::vector<std::string_view> alleles;
    std::vector<double> frequency;
    std::string annotation;
    // In the header's sample order S0, P0, P1, P2, so values 0 and 1 are the control's and 2 and 3
    // belong to P0.
    std::vector<int32_t> calls;  // two per sample
};
// fakeReader has a fixed signature with no room for test data, so the records reach it through
// this pointer. It must be set before findCandidateVariants runs, and the vector must outlive that
// call.
const std::vector<Record>* gRecords = nullptr;
std::vector<GenomeInterval> gWanted;

// Takes the place of the file reader that findCandidateVariants is handed. It sends the header
// first, then every record in the order given, whether or not it lies in a wanted interval and
// without sorting by position, so choosing and ordering are left to the caller's sink.
void fakeReader(const std::string& path, const std::string&, const std::vector<GenomeInterval>& wanted,
                VariantCallsSink& sink) {
    gWanted = wanted;
    VariantFileHeader header;
    header.path = path;
    header.samples = {"S0", "P0", "P1", "P2"};
    header.annotationTag = "CSQ";
    header.annotationFields = {"Allele", "Consequence", "IMPACT", "SYMBOL"};
    sink.header(header);
    // One flag for each of the 2 x 4 call values, all 0, hence '/' in every expected genotype.
    const std::vector<uint8_t> phased(8, 0);
    for (const Record& r : *gRecords) {
        VariantRecordView v;
        v.chr = 3;
        v.contig = "chr3";
        v.pos = r.pos;
        v.id = ".";
        v.alleles = r.alleles;
        v.frequency = r.frequency;
        v.annotation = r.annotation;
        v.ploidy = 2;
        v.calls = r.calls;
        v.phased = phased;
        sink.record(v);
    }
}

TEST(CandidateVariants, ListsPerLocusTheVariantsItsPatientsAreHomozygousFor) {
    const std::vector<Record> records = {
        // In both loci; P0, P1 homozygous, P2 heterozygous: only in locus 2 (P0, P1).
        {150, {"A", "G"}, {0.01}, "G|missense_variant|MODERATE|GA", {0, 0, 1, 1, 1, 1, 0, 1}},
        // Locus 1 only (P0, P1, P2): a no-call counts, the control is homozygous too.
        {120, {"C", "T"}, {NAN}, "T|synonymous_variant|LOW|GB", {1, 1, 1, 1, kMissingAllele, kMissingAllele, 1, 1}},
        // Rarer than the one at 110, equally severe: first.
        {130, {"C", "A"}, {0.001}, "A|stop_gained|HIGH|GC", {0, 0, 1, 1, 1, 1, 1, 1}},
        {110, {"C", "G"}, {0.002}, "G|stop_gained|HIGH|GD", {0, 0, 1, 1, 1, 1, 1, 1}},
        // Too frequent for --max-af 0.05.
        {140, {"C", "G"}, {0.2}, "G|stop_gained|HIGH|GE", {0, 0, 1, 1, 1, 1, 1, 1}},
        // Every sharing patient without a call: not listed.
        {160, {"C", "G"}, {0.0}, "", {0, 0, kMissingAllele, kMissingAllele, kMissingAllele, kMissingAllele, 0, 0}},
    };
    gRecords = &records;
    PoolRuns patients;
    patients.samples = {"P0", "P1", "P2", "P3"};  // P3 is not in the file
    PoolRuns controls;
    controls.samples = {"S0"};
    // Each locus is its rank, an interval (chromosome, start, end) and the indices of the patients
    // who share it. The two overlap from 145 to 155, so the record at 150 is tested against both:
    // P2's 0/1 rules it out for locus 1, but P2 doesn't share locus 2, where P0 and P1 are both
    // 1/1.
    std::vector<VariantLocus> loci = {
        {1, {3, 100, 155}, {0, 1, 2, 3}},
        {2, {3, 145, 200}, {0, 1}},
    };
    // The limit of 0.05 drops the record at 140 with its 0.2; the unknown frequency at 120 is
    // kept.
    VariantSettings settings{"calls.vcf", "AF", 0.05};
    const CandidateVariants found = findCandidateVariants(fakeReader, settings, loci, patients, &controls);
    // The reader is asked for one interval per locus, even though these two overlap.
    ASSERT_EQ(gWanted.size(), 2u);
    // Genotype columns list the patients found in the file, then the controls. The file has S0
    // first, so its call moves from the first place to the last.
    EXPECT_EQ(found.subjects, (std::vector<std::string>{"P0", "P1", "P2", "S0"}));
    ASSERT_EQ(found.warnings.size(), 1u);
    EXPECT_EQ(found.warnings[0], "Warning: 1 subject is not in the variants file calls.vcf: P3\n");
    std::vector<std::string> rows;
    for (const CandidateVariant& v : found.variants) {
        // The three counts are homozygous patients, patients without a call and homozygous
        // controls. The record at 120 gives 2/1/1: P0 and P1, then P2, then S0. P3 shares the
        // locus but is not in the file, and is counted in none of them.
        std::string row = std::to_string(found.loci[v.locus].rank) + " " + std::to_string(v.pos) + " " +
                          v.annotation.gene + " " + std::to_string(v.homAltPatients) + "/" +
                          std::to_string(v.noCallPatients) + "/" + std::to_string(v.homAltControls);
        row += " " + v.genotypes;
        rows.push_back(row);
    }
    // Sorted by locus, then severity, then frequency: 130 precedes 110 because 0.001 is below
    // 0.002, and the synonymous variant at 120 comes last in locus 1. Position does not decide
    // here.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "1 130 GC 3/0/0 1/1\t1/1\t1/1\t0/0",
                        "1 110 GD 3/0/0 1/1\t1/1\t1/1\t0/0",
                        "1 120 GB 2/1/1 1/1\t./.\t1/1\t1/1",
                        "2 150 GA 2/0/0 1/1\t1/1\t0/1\t0/0",
                    }));
}

}  // namespace
