// Gene tables: the BED, GFF3 and GTF readers (plain and gzipped), their
// errors, and the genes of candidate regions.
#include "report/geneTable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace trevasc::report;

namespace {

// The fixture directory comes from the TREVASC_TEST_DATA macro, which must be defined when this is
// compiled. The trailing slash lets each test append a bare file name.
const std::string kData = std::string(TREVASC_TEST_DATA) + "/genes/";

// Writes in binary mode so that "\n" and "\r\n" reach the reader byte for byte, which the line
// length cases depend on. The unnamed stream is destroyed at the end of its statement, so the file
// is flushed and closed before the path is returned. A file of the same name is replaced, so cases
// may reuse a name.
std::string writeTemp(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Turns each gene into one string such as "7:100-200 NAME", so a whole table is compared with a
// single EXPECT_EQ and a mismatch prints readably. The order of the genes is kept, so the
// comparison checks order as well.
std::vector<std::string> describe(const std::vector<Gene>& genes) {
    std::vector<std::string> out;
    for (const Gene& g : genes)
        out.push_back(std::to_string(g.chr) + ":" + std::to_string(g.start) + "-" + std::to_string(g.end) + " " + g.name);
    return out;
}

// The expected GFF3 genes are not sorted by start: CFTR-AS1 at 117560733 stands before ASZ1 at
// 117363222. A reader that sorted its result would fail here.
TEST(GeneTable, ReadsEveryLayout) {
    struct Case {
        std::string path;
        std::vector<std::string> genes;
    };
    // A BED start gains one and its end stays, because genes are held 1-based with both ends
    // included: 117287119 becomes 117287120, and "99 200" becomes 100-200. The browser, comment
    // and blank lines yield no gene and no error, and neither does the chrX row.
    const std::vector<Case> cases = {
        {kData + "grch38_chr7_few.gff3",
         {"7:117275451-117323152 WNT2", "7:117287120-117715971 CFTR", "7:117560733-117564676 CFTR-AS1",
          "7:117363222-117428123 ASZ1"}},
        {kData + "grch38_chr7_few.gtf",
         {"7:117275451-117323152 WNT2", "7:117287120-117715971 CFTR", "7:117363222-117428123 ASZ1-id"}},
        // BED: 0-based half-open, blank-separated lines too, an empty feature skipped.
        {writeTemp("genes_plain.bed", "browser position chr7\n# genes\n\nchr7\t117287119\t117715971\tCFTR\t0\t+\n"
                                      "7 99 200 TWO_BLANK_SEPARATED\nchr1\t10\t10\tEMPTY\nchrX\t5\t9\tONX\n"),
         {"7:117287120-117715971 CFTR", "7:100-200 TWO_BLANK_SEPARATED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<Gene> genes;
        std::string error;
        // The assertion ends the whole test at the first layout that cannot be read, since
        // comparing its genes would then say nothing; the reader's own message is printed.
        ASSERT_TRUE(readGeneTable(c.path, genes, error)) << error;
        EXPECT_EQ(describe(genes), c.genes);
    }
}

TEST(GeneTable, ReadsTheGzippedFixture) {
    std::vector<Gene> genes;
    std::string error;
    ASSERT_TRUE(readGeneTable(kData + "grch38_chr7_110-125Mb.bed.gz", genes, error)) << error;
    const auto all = describe(genes);
    // Looks for one known gene anywhere in the table, so this check does not depend on how many
    // genes the fixture holds.
    EXPECT_NE(std::find(all.begin(), all.end(), "7:117287120-117715971 CFTR"), all.end());
    EXPECT_EQ(all.front(), "7:110662644-111562517 IMMP2L");
}

TEST(GeneTable, BadInputNamesFileAndLine) {
    struct Case {
        const char* text;
        const char* message;  // after "ERROR: Gene table PATH, "
    };
    // A missing fourth field and an empty one give different messages. The lower bound follows the
    // layout: a start of 0 is valid in BED but refused in GFF3, where counting begins at 1. In the
    // two-row GFF3 case the first row is good, so the short second row is reported as lacking
    // fields and not as an unknown layout.
    const std::vector<Case> cases = {
        {"chr7\t10\t20\n", "line 1: a BED line needs four fields: chromosome, start, end, name"},
        {"# head\nchr7\t10\t20\tA\nchr7\t30\tx\tB\n", "line 3: start and end must be whole numbers with 0 <= start <= end"},
        {"chr7\t30\t20\tA\n", "line 1: start and end must be whole numbers with 0 <= start <= end"},
        {"chr7\t10\t20\t\n", "line 1: the gene name is empty"},
        {"just some words\n", "line 1: neither a BED line (chromosome, start, end, name) nor a GFF3/GTF line "
                              "(nine tab-separated fields)"},
        {"7\tsrc\tgene\t10\t20\t.\t+\t.\tName=A\n7\tsrc\tgene\t10\t20\t.\t+\n",
         "line 2: a GFF3/GTF line needs nine tab-separated fields"},
        {"7\tsrc\tgene\t0\t20\t.\t+\t.\tName=A\n", "line 1: start and end must be whole numbers with 1 <= start <= end"},
        {"7\tsrc\tgene\t10\t20\t.\t+\t.\tbiotype=x\n",
         "line 1: the gene has no Name, gene_name, gene_id or ID attribute"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // BED and GFF3 texts share this one name, so the extension gives the reader no hint and
        // the layout has to be told from the content.
        const std::string path = writeTemp("bad_genes.txt", c.text);
        std::vector<Gene> genes;
        std::string error;
        EXPECT_FALSE(readGeneTable(path, genes, error));
        EXPECT_EQ(error, "ERROR: Gene table " + path + ", " + c.message + "\n");
    }
    std::vector<Gene> genes;
    std::string error;
    // A file that cannot be opened has its own message, without a line number.
    EXPECT_FALSE(readGeneTable(kData + "no_such_table.bed", genes, error));
    EXPECT_EQ(error, "ERROR: Cannot read the gene table " + kData + "no_such_table.bed\n");
}

// A region is a range of SNP indices, and a gene belongs to it when the two share at least one
// base on the same chromosome. The positions sit on or one base beside the gene edges, so an
// off-by-one at either end changes a result.
TEST(GeneTable, GenesOfRegions) {
    // Chromosome 7 SNPs at the given positions; chromosome 8 after them.
    SnpColumns snps;
    // Index 1 is WNT2's first base, 3 and 4 lie on either side of ASZ1's start at 117363222, 6 is
    // inside both CFTR and CFTR-AS1, and 7 is one past CFTR's last base, 117715971.
    const std::vector<int32_t> pos = {117200000, 117275451, 117300000, 117363221, 117363222, 117500000,
                                      117562000, 117715972, 117800000};
    // The columns are parallel, so each SNP must be pushed to all of them for an index to mean the
    // same SNP everywhere.
    for (int32_t p : pos) {
        snps.chr.push_back(7);
        snps.pos.push_back(p);
        snps.cM.push_back(p / 1e6);
        snps.rsId.push_back("rs");
    }
    // This SNP, index 9, has a position that lies inside WNT2 and CFTR on chromosome 7, so only
    // the chromosome check keeps its region empty.
    snps.chr.push_back(8);
    snps.pos.push_back(117300000);
    snps.cM.push_back(0);
    snps.rsId.push_back("rs");
    // Sized from the finished chromosome column, so it has to come after the last push.
    snps.included.assign(snps.chr.size(), 1);
    std::vector<Gene> genes;
    std::string error;
    ASSERT_TRUE(readGeneTable(kData + "grch38_chr7_few.gff3", genes, error));
    // Appending an element of the same vector is allowed by push_back, even when the vector has to
    // reallocate.
    genes.push_back(genes[1]);  // CFTR twice: listed once

    struct Case {
        // Indices into the SNP columns, both included, not base positions.
        int32_t first, last;
        std::vector<std::string> genes;
    };
    const std::vector<Case> cases = {
        {0, 0, {}},                          // before every gene
        {0, 1, {"WNT2"}},                    // ends on WNT2's first base
        {2, 3, {"WNT2", "CFTR"}},            // ends one base before ASZ1
        {2, 4, {"WNT2", "CFTR", "ASZ1"}},
        {6, 6, {"CFTR", "CFTR-AS1"}},        // inside two genes
        {7, 8, {}},                          // starts one base after CFTR's end
        {9, 9, {}},                          // same positions on another chromosome
    };
    std::vector<CandidateRegion> regions;
    for (const Case& c : cases) {
        CandidateRegion r;
        r.first = c.first;
        r.last = c.last;
        regions.push_back(r);
    }
    // All regions go through one call, so the results are matched to the cases by index and a
    // region's genes must not leak into its neighbours.
    assignGenes(genes, snps, regions);
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(regions[k].genes, cases[k].genes);
    }
}

}  // namespace

// The limits of a gene table, plain and gzipped: a position beyond what an SNP
// position holds (also beyond int64_t), a gene name or a line beyond its
// length; the longest of each is read.
TEST(GeneTable, LimitsOfPositionsNamesAndLines) {
    // 2147483647 is the largest value of a signed 32-bit integer.
    const std::string beyond = "a position beyond 2147483647, the largest an SNP position may be";
    // The name and line lengths are built from the constants, but the expected messages spell out
    // 255 and 1048576. Changing a constant means changing those texts too.
    const std::string name255(kMaxGeneName, 'N');
    const std::string name256(kMaxGeneName + 1, 'N');
    // Supplies the first eight tab-separated fields; the argument becomes the ninth, the
    // attributes.
    auto gffLine = [](const std::string& rest) { return "7\tsrc\tgene\t10\t20\t.\t+\t.\t" + rest; };
    std::string longest = gffLine("Name=A;x=");
    // Pads the line to exactly the allowed length, without a line ending. The subtraction is
    // unsigned, so the prefix must stay shorter than the limit.
    longest += std::string(kMaxGeneTableLine - longest.size(), 'a');
    struct Case {
        std::string text;
        std::string message;  // after "ERROR: Gene table PATH, "; empty: read
    };
    // A BED start of 2147483646 is still read, as it becomes 2147483647 when counted from 1.
    // Numbers too large for 64 bits give the "beyond" message when positive, but the ordinary
    // range message when negative. The "\r\n" after the longest line does not count towards its
    // length, while one more "a" does. An overlong last line is refused even without a line
    // ending.
    const std::vector<Case> cases = {
        {"chr7\t0\t2147483647\tA\n", ""},
        {"chr7\t2147483646\t2147483647\tA\n", ""},
        {"chr7\t0\t2147483648\tA\n", "line 1: " + beyond},
        {"chr7\t9223372036854775807\t9223372036854775807\tA\n", "line 1: " + beyond},
        {"chr7\t10\t20\tA\nchr7\t99999999999999999999\t99999999999999999999\tB\n", "line 2: " + beyond},
        {"chr7\t-5\t20\tA\n", "line 1: start and end must be whole numbers with 0 <= start <= end"},
        {"chr7\t-99999999999999999999\t20\tA\n", "line 1: start and end must be whole numbers with 0 <= start <= end"},
        {"7\tsrc\tgene\t1\t2147483647\t.\t+\t.\tName=A\n", ""},
        {"7\tsrc\tgene\t1\t2147483648\t.\t+\t.\tName=A\n", "line 1: " + beyond},
        {"7\tsrc\tgene\t20\t10\t.\t+\t.\tName=A\n", "line 1: start and end must be whole numbers with 1 <= start <= end"},
        {"chr7\t10\t20\t" + name255 + "\n", ""},
        {"chr7\t10\t20\t" + name256 + "\n", "line 1: the gene name is longer than 255 characters"},
        {gffLine("Name=" + name256 + "\n"), "line 1: the gene name is longer than 255 characters"},
        {gffLine("gene_id \"" + name256 + "\";\n"), "line 1: the gene name is longer than 255 characters"},
        {longest + "\r\n", ""},
        {"# head\n" + longest + "a\n", "line 2: the line is longer than 1048576 characters"},
        {"# head\n" + longest + longest + longest, "line 2: the line is longer than 1048576 characters"},
    };
    for (const Case& c : cases) {
        // Both forms of a text must give the same verdict, with only the path in the message
        // differing.
        for (const bool gzipped : {false, true}) {
            // Some texts are over a million characters long, so the trace shows only the first 80.
            SCOPED_TRACE(c.text.substr(0, 80) + (gzipped ? " (gzip)" : ""));
            std::string path = writeTemp("limit_genes.txt", c.text);
            if (gzipped) {
                path = testing::TempDir() + "limit_genes.txt.gz";
                gzFile z = gzopen(path.c_str(), "wb");
                ASSERT_NE(z, nullptr);
                // gzwrite takes an unsigned length and returns the uncompressed byte count as an
                // int, hence the two casts. The largest text, three full lines and a short head,
                // is about 3.1 million bytes and fits both.
                ASSERT_EQ(gzwrite(z, c.text.data(), static_cast<unsigned>(c.text.size())), static_cast<int>(c.text.size()));
                // Closing writes the remaining compressed data and the gzip trailer, so it must
                // happen before the table is read.
                gzclose(z);
            }
            std::vector<Gene> genes;
            std::string error;
            if (c.message.empty()) {
                EXPECT_TRUE(readGeneTable(path, genes, error)) << error;
                ASSERT_EQ(genes.size(), 1u);
            } else {
                EXPECT_FALSE(readGeneTable(path, genes, error));
                EXPECT_EQ(error, "ERROR: Gene table " + path + ", " + c.message + "\n");
            }
        }
    }
}
