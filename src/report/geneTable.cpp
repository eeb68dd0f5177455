// Gene table readers (BED, GFF3, GTF; plain or gzipped through zlib) and the
// genes of the candidate regions.
#include "report/geneTable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "input/lineReader.h"

namespace trevasc::report {

namespace {

// The line rules of gene tables: every CR before a line's end belongs to the
// end, a NUL byte ends the text of its line and joins the next line to it, and
// a line may hold kMaxGeneTableLine characters (the reader stops at more than
// that with a CR LF before its LF; the length without the CRs is checked below).
TextRules geneTableRules() {
    TextRules rules;
    rules.crsBeforeLf = rules.crsAtEndPlain = rules.crsAtEndGzip = TextRules::kAll;
    rules.refuseBinary = false;
    rules.nulEndsLineText = true;
    rules.maxLineBytes = kMaxGeneTableLine + 2;
    return rules;
}

// The fields are views into the line, so they hold only as long as its text does. Between tabs an
// empty field is kept, which preserves the column numbers the callers index by. A line without a
// tab is split at runs of blanks instead, and no empty field can arise there.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t from = 0;
    for (;;) {
        const size_t tab = line.find('\t', from);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(from));
            break;
        }
        fields.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
    if (fields.size() == 1) {
        // Blank-separated BED, as some tools write it.
        fields.clear();
        size_t k = 0;
        while (k < line.size()) {
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
            const size_t b = k;
            while (k < line.size() && line[k] != ' ' && line[k] != '\t') ++k;
            if (k > b) fields.push_back(line.substr(b, k - b));
        }
    }
    return fields;
}

// A whole number filling the text; one beyond the range of int64_t is one
// too, held at the end of the range (so that it is refused as too large).
bool wholeNumber(std::string_view text, int64_t& value) {
    // std::from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused, and
    // "12x" is refused because parsing stops before the end of the text.
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size()) {
        value = text[0] == '-' ? INT64_MIN : INT64_MAX;
        return true;
    }
    return ec == std::errc() && end == text.data() + text.size();
}

bool startsWith(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// Chromosome number of a name such as 7 or chr7; 0 for any other name.
int32_t chromosomeNumber(std::string_view name) {
    // The prefix is dropped only when something follows it. With it gone chr7 gives 7, while chrX
    // leaves X, which is no whole number and gives 0. The upper bound also keeps the value well
    // inside int32_t for the cast.
    if (name.size() > 3 && (name[0] == 'c' || name[0] == 'C') && (name[1] == 'h' || name[1] == 'H') &&
        (name[2] == 'r' || name[2] == 'R'))
        name.remove_prefix(3);
    int64_t v = 0;
    if (!wholeNumber(name, v) || v < 1 || v > 100000) return 0;
    return static_cast<int32_t>(v);
}

// An attribute of a GFF3 (key=value;...) or GTF (key "value"; ...) column.
bool attribute(std::string_view attrs, std::string_view key, std::string& value) {
    // Walks the items between semicolons; the first one that carries the key decides, even when
    // its value is empty, and then the result is false. Without such an item `value` keeps its old
    // content.
    size_t k = 0;
    while (k < attrs.size()) {
        size_t end = attrs.find(';', k);
        if (end == std::string_view::npos) end = attrs.size();
        std::string_view item = attrs.substr(k, end - k);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        // The item must be longer than the key so that there is a next character to look at. That
        // character has to be '=' or a blank, which keeps the key gene_id from matching an item
        // such as gene_id_version.
        if (startsWith(item, key) && item.size() > key.size()) {
            std::string_view rest = item.substr(key.size());
            if (rest.front() == '=') {
                value.assign(rest.substr(1));
                return !value.empty();
            }
            if (rest.front() == ' ') {
                while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
                while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
                if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
                value.assign(rest);
                return !value.empty();
            }
        }
        k = end + 1;
    }
    return false;
}

// Stays unknown until the first data line settles it, and is not changed after that.
enum class Layout { unknown, bed, gff };

}  // namespace

// On failure `genes` holds what was read before the bad line, so callers must go by the return
// value and not by whether the list is empty.
bool readGeneTable(const std::string& path, std::vector<Gene>& genes, std::string& error) {
    GeneTable table;
    const bool ok = readGeneTable(path, table, error);
    genes = std::move(table.genes);
    return ok;
}

// Each data line passes through the same steps: split, layout check, range checks, name and type,
// chromosome name, and last the chromosome number that decides whether the gene is stored. A bad
// line ends the reading at once and leaves the genes before it in the table. `error` is written
// only on failure.
bool readGeneTable(const std::string& path, GeneTable& table, std::string& error) {
    std::vector<Gene>& genes = table.genes;
    genes.clear();
    table.chromosomeNames.clear();
    table.withTypes = false;
    // The chromosome of the previous gene line. Tables usually list a chromosome's genes together,
    // so comparing with it spares most searches of the name list.
    std::string lastName;
    struct stat st;
    const bool regular = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    LineReader source;
    if (!regular || !source.openTable(path, geneTableRules())) {
        error = "ERROR: Cannot read the gene table " + path + "\n";
        return false;
    }
    auto bad = [&](long lineNo, const std::string& what) {
        error = "ERROR: Gene table " + path + ", line " + std::to_string(lineNo) + ": " + what + "\n";
        return false;
    };
    const std::string beyond =
        "a position beyond " + std::to_string(kMaxGenePosition) + ", the largest an SNP position may be";
    const std::string longName =
        "the gene name is longer than " + std::to_string(kMaxGeneName) + " characters";
    Layout layout = Layout::unknown;
    std::string_view line;
    std::string name;
    long lineNo = 0;
    bool tooLong = false;
    while (source.next(line)) {
        // Tested before the line is counted, so lineNo + 1 names the offending line in the message
        // after the loop.
        if (line.size() > kMaxGeneTableLine) {
            tooLong = true;
            break;
        }
        ++lineNo;
        std::string_view text(line);
        if (text.empty() || text[0] == '#' || startsWith(text, "track") || startsWith(text, "browser")) {
            // In GFF3 the ##FASTA directive ends the features and sequence follows, whose lines
            // would fail the nine-field check.
            if (layout == Layout::gff && startsWith(text, "##FASTA")) break;
            continue;
        }
        if (text.find_first_not_of(" \t") == std::string_view::npos) continue;
        const auto f = splitFields(text);
        int64_t a = 0;
        int64_t b = 0;
        if (layout == Layout::unknown) {
            // BED is tried first. In a GFF line the second and third fields are source and feature
            // type, normally words, so it falls through to the other test. Numbers out of range
            // still count as whole here, so that the checks below can refuse them with a fitting
            // message.
            if (f.size() >= 3 && wholeNumber(f[1], a) && wholeNumber(f[2], b)) {
                layout = Layout::bed;
            } else if (f.size() >= 9 && wholeNumber(f[3], a) && wholeNumber(f[4], b)) {
                layout = Layout::gff;
            } else {
                return bad(lineNo, "neither a BED line (chromosome, start, end, name) nor a GFF3/GTF line "
                                   "(nine tab-separated fields)");
            }
        }
        Gene g;
        if (layout == Layout::bed) {
            if (f.size() < 4) return bad(lineNo, "a BED line needs four fields: chromosome, start, end, name");
            if (!wholeNumber(f[1], a) || !wholeNumber(f[2], b) || a < 0 || b < a)
                return bad(lineNo, "start and end must be whole numbers with 0 <= start <= end");
            // Checking the end is enough, since the start is not beyond it; the a + 1 below
            // therefore cannot overflow.
            if (b > kMaxGenePosition) return bad(lineNo, beyond);
            if (f[3].empty()) return bad(lineNo, "the gene name is empty");
            if (f[3].size() > kMaxGeneName) return bad(lineNo, longName);
            g.chr = chromosomeNumber(f[0]);
            // Only the start moves between the two conventions: BED 99 to 200 covers the bases 100
            // to 200, both included.
            g.start = a + 1;
            g.end = b;
            g.name.assign(f[3]);
            if (b == a) continue;  // an empty feature covers no base
        } else {
            if (f.size() < 9) return bad(lineNo, "a GFF3/GTF line needs nine tab-separated fields");
            // The positions of every feature are checked, also of those the type test below passes
            // over, so a damaged exon line fails the table too.
            if (!wholeNumber(f[3], a) || !wholeNumber(f[4], b) || a < 1 || b < a)
                return bad(lineNo, "start and end must be whole numbers with 1 <= start <= end");
            if (b > kMaxGenePosition) return bad(lineNo, beyond);
            const std::string_view type = f[2];
            // The ending lets through gene, pseudogene and ncRNA_gene, but not mRNA, exon or
            // gene_segment.
            if (type.size() < 4 || type.substr(type.size() - 4) != "gene") continue;
            if (!attribute(f[8], "Name", name) && !attribute(f[8], "gene_name", name) &&
                !attribute(f[8], "gene_id", name)) {
                if (!attribute(f[8], "ID", name))
                    return bad(lineNo, "the gene has no Name, gene_name, gene_id or ID attribute");
                if (startsWith(name, "gene:") && name.size() > 5) name.erase(0, 5);
            }
            if (name.size() > kMaxGeneName) return bad(lineNo, longName);
            g.chr = chromosomeNumber(f[0]);
            g.start = a;
            g.end = b;
            // Copied and not moved in effect matters little, but the copy must come before the
            // type lookup, which reuses `name` as its buffer.
            g.name = name;
            if (attribute(f[8], "biotype", name) || attribute(f[8], "gene_biotype", name) ||
                attribute(f[8], "gene_type", name)) {
                g.type = name;
                table.withTypes = true;
            }
        }
        // Recorded before the unnumbered chromosomes are dropped, so that geneChromosomeWarning
        // can show names such as chrX or a contig even when no gene was stored.
        if (f[0] != lastName) {
            lastName.assign(f[0]);
            if (table.chromosomeNames.size() < GeneTable::kMaxNamesKept &&
                std::find(table.chromosomeNames.begin(), table.chromosomeNames.end(), lastName) ==
                    table.chromosomeNames.end())
                table.chromosomeNames.push_back(lastName);
        }
        if (g.chr == 0) continue;
        genes.push_back(std::move(g));
    }
    if (source.failed()) return bad(lineNo + 1, "the file cannot be read on from here (damaged or cut short)");
    if (tooLong || source.tooLong())
        return bad(lineNo + 1, "the line is longer than " + std::to_string(kMaxGeneTableLine) + " characters");
    return true;
}

// Types are compared exactly, case included. A list without any item drops every gene that has a
// type, and "all" anywhere in the list returns before anything is erased.
void keepGeneTypes(const std::string& types, std::vector<Gene>& genes) {
    std::vector<std::string> wanted;
    size_t from = 0;
    while (from <= types.size()) {
        size_t comma = types.find(',', from);
        if (comma == std::string::npos) comma = types.size();
        std::string item = types.substr(from, comma - from);
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (item == "all") return;
        if (!item.empty()) wanted.push_back(item);
        from = comma + 1;
    }
    std::erase_if(genes, [&](const Gene& g) {
        return !g.type.empty() && std::find(wanted.begin(), wanted.end(), g.type) == wanted.end();
    });
}

std::string shippedGeneTable(const std::string& build) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    // readlink writes no terminating NUL, so the string is built from the returned length.
    std::string dir(self, static_cast<size_t>(n));
    dir.erase(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/'));
    struct stat st;
    // The folder is the outer loop: a GTF beside the program wins over a GFF3 in the program's
    // ../share. For /usr/bin/trevasc the second folder is /usr/bin/../share/trevasc/genes/.
    for (const char* folder : {"/share/trevasc/genes/", "/../share/trevasc/genes/"})
        for (const char* extension : {".gff3.gz", ".gtf.gz"}) {
            const std::string path = dir + folder + build + extension;
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
        }
    return {};
}

std::string geneChromosomeWarning(const std::string& path, const GeneTable& table,
                                  const std::vector<int32_t>& annotated) {
    // One shared chromosome number is enough to stay silent. An empty gene list or an empty
    // `annotated` matches nothing and gives the warning.
    for (const Gene& g : table.genes)
        if (std::find(annotated.begin(), annotated.end(), g.chr) != annotated.end()) return {};
    std::string line = "Warning: no chromosome of the gene table " + path + " matches the annotation's";
    if (!table.chromosomeNames.empty()) {
        line += " (the table names ";
        for (size_t k = 0; k < table.chromosomeNames.size() && k < 3; ++k)
            line += (k > 0 ? ", " : "") + table.chromosomeNames[k];
        if (table.chromosomeNames.size() > 3) line += ", ...";
        line += ")";
    }
    return line + ": no region lists a gene\n";
}

void assignGenes(const std::vector<Gene>& genes, const SnpColumns& snps, std::vector<CandidateRegion>& regions) {
    // Sorting pointers leaves the caller's list in its order. End and name break ties, so the
    // result does not depend on the order of the table's lines.
    std::vector<const Gene*> order;
    order.reserve(genes.size());
    for (const Gene& g : genes) order.push_back(&g);
    std::sort(order.begin(), order.end(), [](const Gene* a, const Gene* b) {
        if (a->chr != b->chr) return a->chr < b->chr;
        if (a->start != b->start) return a->start < b->start;
        if (a->end != b->end) return a->end < b->end;
        return a->name < b->name;
    });
    // Largest end so far along each chromosome: the backward search below
    // stops where no earlier gene can reach the region.
    std::vector<int64_t> reach(order.size());
    for (size_t k = 0; k < order.size(); ++k)
        reach[k] = (k > 0 && order[k - 1]->chr == order[k]->chr) ? std::max(reach[k - 1], order[k]->end)
                                                                  : order[k]->end;
    std::vector<const Gene*> hits;
    for (CandidateRegion& r : regions) {
        r.genes.clear();
        // The chromosome is taken from the first SNP alone, so a region must lie on one
        // chromosome, with its SNPs in ascending position.
        const int32_t chr = snps.chr[r.first];
        const int64_t lo = snps.pos[r.first];
        const int64_t hi = snps.pos[r.last];
        // Finds the first gene that starts after the region's last SNP or lies on a later
        // chromosome. A gene starting exactly at that SNP stays before it and is still considered.
        auto after = std::upper_bound(order.begin(), order.end(), std::make_pair(chr, hi),
                                      [](const std::pair<int32_t, int64_t>& v, const Gene* g) {
                                          return v.first != g->chr ? v.first < g->chr : v.second < g->start;
                                      });
        hits.clear();
        // With genes 100-900, 200-300 and 400-500 the reach is 900 throughout. For a region
        // 600-700 the walk passes over the last two, whose ends lie before 600, but goes on
        // because of the reach and finds 100-900. Stopping at the first gene that ends too early
        // would lose it.
        for (size_t k = static_cast<size_t>(after - order.begin()); k-- > 0;) {
            if (order[k]->chr != chr || reach[k] < lo) break;
            if (order[k]->end >= lo) hits.push_back(order[k]);
        }
        // The walk ran backwards, so this restores the order by start; the duplicate check below
        // then keeps a repeated name at its first place.
        std::reverse(hits.begin(), hits.end());
        for (const Gene* g : hits)
            if (std::find(r.genes.begin(), r.genes.end(), g->name) == r.genes.end()) r.genes.push_back(g->name);
    }
}

}  // namespace trevasc::report
