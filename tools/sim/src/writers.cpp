// The simulator's files, each created afresh and written in large blocks (see writers.h).
#include "writers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/outputFolder.h"
#include "random.h"

namespace sim {

// Creates a folder of the output (and its parents) or ends the run.
void makeFolder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) die("cannot create " + path.string() + ": " + ec.message());
}

namespace {

class Writer {
public:
    explicit Writer(const std::filesystem::path& path) : path_(path.string()) {
        // Created afresh, never through a link planted under its name.
        f_ = trevasc::createOutputStream(path_);
        if (!f_) die("cannot create " + path_);
        buf_.reserve(1 << 20);
    }
    // Closes without checking: only reached without close() when the run is already ending.
    ~Writer() {
        if (f_) std::fclose(f_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    void put(const char* s, size_t n) {
        if (buf_.size() + n > (1 << 20)) flush();
        buf_.insert(buf_.end(), s, s + n);
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* s) { put(s, std::strlen(s)); }
    void put(char c) { put(&c, 1); }
    [[gnu::format(printf, 2, 3)]] void printf(const char* fmt, ...) {
        char tmp[512];
        va_list args;
        va_start(args, fmt);
        const int k = std::vsnprintf(tmp, sizeof tmp, fmt, args);
        va_end(args);
        put(tmp, static_cast<size_t>(std::min(k, static_cast<int>(sizeof tmp) - 1)));
    }
    // Writes the rest and closes the file; a failed write ends the run.
    void close() {
        if (!f_) return;
        flush();
        FILE* f = f_;
        f_ = nullptr;
        if (std::fclose(f) != 0) die("cannot write " + path_);
    }

private:
    void flush() {
        const bool failed = !buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size();
        buf_.clear();
        if (failed) die("cannot write " + path_);
    }
    std::string path_;
    FILE* f_ = nullptr;
    std::vector<char> buf_;
};

const char* callText[4] = {"NoCall", "AA", "BB", "AB"};

}  // namespace

void writeTrevascInputs(const Options& o, const Genome& g, const std::vector<Subject>& subjects,
                        const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    {
        Writer w(dir / "annotation.txt");
        for (size_t i = 0; i < n; ++i)
            w.printf("%s\t%d\t%.4f\t%s\t%.6f\n", g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.pos[i],
                     g.freqA[i], g.rs[i].c_str(), g.cm[i]);
        w.close();
    }
    // One "rsID<TAB>" prefix per SNP, shared by all genotyping files.
    std::string prefixes;
    std::vector<size_t> at(n + 1);
    for (size_t i = 0; i < n; ++i) {
        at[i] = prefixes.size();
        prefixes += g.rs[i];
        prefixes += '\t';
    }
    at[n] = prefixes.size();
    makeFolder(dir / "patients");
    if (o.controls > 0) makeFolder(dir / "controls");
    for (const Subject& s : subjects) {
        Writer w(dir / (s.pool == 0 ? "patients" : "controls") / (s.id + ".txt"));
        for (size_t i = 0; i < n; ++i) {
            w.put(prefixes.data() + at[i], at[i + 1] - at[i]);
            w.put(callText[s.get(i)]);
            w.put('\n');
        }
        w.close();
    }
    makeFolder(dir / "out");
    auto path = [&](const std::filesystem::path& p) {
        return o.absolutePaths ? std::filesystem::absolute(dir / p).lexically_normal().string() : p.string();
    };
    Writer w(dir / "analysis.txt");
    // Relative paths are taken from the analysis file's folder, wherever trevasc runs.
    if (!o.absolutePaths) w.put("::paths relative to the analysis file\nYES\n\n");
    w.put("::annotation file\n" + path("annotation.txt") + "\n\n");
    w.put("::excluded area file\n\n");
    w.put("::target area file\n\n");
    w.put("::patient pool\n");
    for (const Subject& s : subjects)
        if (s.pool == 0) w.put(path(std::filesystem::path("patients") / (s.id + ".txt")) + "\n");
    w.put("\n::control pool\n");
    for (const Subject& s : subjects)
        if (s.pool == 1) w.put(path(std::filesystem::path("controls") / (s.id + ".txt")) + "\n");
    w.put("\n::output directory\n" + path("out") + "\n\n");
    w.put(std::string("::use large gap\n") + (o.noLargeGap ? "NO" : "YES") + "\n\n");
    w.printf("::suspected genotyping error rate\n%g\n\n", o.screeningRate);
    // The recommended minimum size of an RHS (README, "Minimum size of an RHS"): runs of a few
    // SNPs across a jump of the genetic map are no RHS; the lone heterozygous calls an RHS may
    // hold, so that a genotyping error left by the screening does not cut a run, each with 15
    // SNPs on both sides; the length in kb that passes the cutoff, for long runs where the map is
    // flat; and runs that go on across large gaps (a centromere), their kb counted without them.
    w.put("::minimum SNPs per RHS\n50\n\n::minimum kb per RHS\n300\n\n::heterozygous calls per RHS\n10\n\n"
          "::heterozygous call margin\n15\n\n::RHS length in kb that passes the cutoff\n3000\n\n"
          "::RHSs cross large gaps\nYES\n");
    w.close();
}

void writePlink(const Genome& g, const std::vector<Subject>& subjects, const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    {
        Writer w(dir / "cohort.map");
        for (size_t i = 0; i < n; ++i)
            w.printf("%s\t%s\t%.6f\t%d\n", g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.rs[i].c_str(),
                     g.cm[i], g.pos[i]);
        w.close();
    }
    Writer w(dir / "cohort.ped");
    std::vector<char> line(4 * n);
    for (const Subject& s : subjects) {
        // Family = individual, no parents, female (X is diploid), affected 2 / unaffected 1.
        w.printf("%s %s 0 0 2 %d", s.id.c_str(), s.id.c_str(), s.pool == 0 ? 2 : 1);
        for (size_t i = 0; i < n; ++i) {
            char* p = line.data() + 4 * i;
            const Call c = s.get(i);
            p[0] = ' ';
            p[2] = ' ';
            p[1] = c == noCall ? '0' : c == callBB ? g.alleleB[i] : g.alleleA[i];
            p[3] = c == noCall ? '0' : c == callAA ? g.alleleA[i] : g.alleleB[i];
        }
        w.put(line.data(), line.size());
        w.put('\n');
    }
    w.close();
}

// PLINK 1 binary fileset, SNP-major.  Allele 1 of the .bim is allele B and allele 2 allele A, so
// that allele A is the second allele, as PLINK writes the more common one.
void writeBed(const Genome& g, const std::vector<Subject>& subjects, const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    {
        Writer w(dir / "cohort.bim");
        for (size_t i = 0; i < n; ++i)
            w.printf("%s\t%s\t%.6f\t%d\t%c\t%c\n", g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.rs[i].c_str(),
                     g.cm[i], g.pos[i], g.alleleB[i], g.alleleA[i]);
        w.close();
    }
    {
        Writer w(dir / "cohort.fam");
        for (const Subject& s : subjects) w.printf("%s %s 0 0 2 %d\n", s.id.c_str(), s.id.c_str(), s.pool == 0 ? 2 : 1);
        w.close();
    }
    // Two bits per subject, the first subject in the lowest bits: 00 homozygous allele 1 (B),
    // 01 missing, 10 heterozygous, 11 homozygous allele 2 (A).
    static const uint8_t code[4] = {1, 3, 0, 2};  // by Call: noCall, AA, BB, AB
    Writer w(dir / "cohort.bed");
    w.put("\x6c\x1b\x01", 3);
    std::vector<char> row((subjects.size() + 3) / 4);
    for (size_t i = 0; i < n; ++i) {
        std::fill(row.begin(), row.end(), 0);
        for (size_t k = 0; k < subjects.size(); ++k)
            row[k >> 2] = static_cast<char>(row[k >> 2] | code[subjects[k].get(i)] << ((k & 3) * 2));
        w.put(row.data(), row.size());
    }
    w.close();
}

// The VCF sample IDs of each pool, one a line, as the importer's --patients and --controls read
// them; no control list when there are no controls.
void writePoolLists(const std::vector<Subject>& subjects, const std::filesystem::path& dir) {
    for (int pool = 0; pool < 2; ++pool) {
        bool any = false;
        for (const Subject& s : subjects) any = any || s.pool == pool;
        if (!any) continue;
        Writer w(dir / (pool == 0 ? "patients.txt" : "controls.txt"));
        for (const Subject& s : subjects)
            if (s.pool == pool) w.put(s.id + "\n");
        w.close();
    }
}

namespace {

// The simulated gene of a position: one every 500 kb of a chromosome.
std::string simulatedGene(const std::string& chr, int32_t pos) { return "SIM" + chr + "G" + std::to_string(pos / 500000 + 1); }

}  // namespace

CausalVariant causalVariantOf(const Genome& g, const Locus& L) {
    const size_t i = static_cast<size_t>(L.snp);
    CausalVariant v;
    // Between the locus SNP and the next one (or the one before, when they are neighbours).
    const bool roomAfter = i + 1 >= g.pos.size() || g.chrOf[i + 1] != g.chrOf[i] || g.pos[i + 1] - g.pos[i] > 2;
    v.pos = roomAfter ? g.pos[i] + 1 : g.pos[i] - 2;
    static const char* bases = "ACGT";
    const char first = bases[static_cast<size_t>(v.pos) % 4];
    const char second = bases[(static_cast<size_t>(v.pos) / 4 + 1) % 4];
    v.ref = std::string{first, second};
    v.alt = std::string{first};
    v.gene = simulatedGene(g.chrs[static_cast<size_t>(L.chr)].name, v.pos);
    return v;
}

void writeVcf(const Options& o, const Genome& g, const Locus& L, const std::vector<Subject>& subjects,
              const std::filesystem::path& dir) {
    const size_t n = g.pos.size();
    Writer w(dir / "cohort.vcf");
    w.put("##fileformat=VCFv4.2\n##source=trevasc-sim\n");
    for (const auto& c : g.chrs) w.printf("##contig=<ID=%s,length=%ld>\n", c.name.c_str(), c.hi);
    w.put("##INFO=<ID=AF,Number=A,Type=Float,Description=\"Population frequency of the ALT allele\">\n");
    if (o.causalVariant)
        w.put("##INFO=<ID=CSQ,Number=.,Type=String,Description=\"Simulated consequence annotations. "
              "Format: Allele|Consequence|IMPACT|SYMBOL\">\n");
    w.put("##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n");
    w.put("#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT");
    for (const Subject& s : subjects) w.put("\t" + s.id);
    w.put('\n');
    static const char* gt[4] = {"\t./.", "\t0/0", "\t1/1", "\t0/1"};
    // Ordinary consequences, none of high impact: intergenic, intron,
    // synonymous, missense.
    Rng annotation(o.seed, streamAnnotation, 0);
    const CausalVariant causal = o.causalVariant ? causalVariantOf(g, L) : CausalVariant();
    auto writeCausal = [&]() {
        w.printf("%s\t%d\tcausal\t%s\t%s\t.\tPASS\tAF=%g;CSQ=-|frameshift_variant|HIGH|%s\tGT",
                 g.chrs[static_cast<size_t>(L.chr)].name.c_str(), causal.pos, causal.ref.c_str(), causal.alt.c_str(),
                 causal.frequency, causal.gene.c_str());
        for (const Subject& s : subjects) w.put(s.pool == 0 ? "\t1/1" : "\t0/0", 4);
        w.put('\n');
    };
    for (size_t i = 0; i < n; ++i) {
        if (o.causalVariant && i == static_cast<size_t>(L.snp) && causal.pos < g.pos[i]) writeCausal();
        // REF is allele A, ALT allele B.
        const std::string& chr = g.chrs[static_cast<size_t>(g.chrOf[i])].name;
        w.printf("%s\t%d\t%s\t%c\t%c\t.\tPASS\tAF=%.4f", chr.c_str(), g.pos[i], g.rs[i].c_str(), g.alleleA[i],
                 g.alleleB[i], 1 - g.freqA[i]);
        if (o.causalVariant) {
            const double u = annotation.uniform();
            if (u < 0.45) w.printf(";CSQ=%c|intergenic_variant|MODIFIER|", g.alleleB[i]);
            else
                w.printf(";CSQ=%c|%s|%s|%s", g.alleleB[i],
                         u < 0.8 ? "intron_variant" : u < 0.92 ? "synonymous_variant" : "missense_variant",
                         u < 0.8 ? "MODIFIER" : u < 0.92 ? "LOW" : "MODERATE", simulatedGene(chr, g.pos[i]).c_str());
        }
        w.put("\tGT");
        for (const Subject& s : subjects) w.put(gt[s.get(i)], 4);
        w.put('\n');
        if (o.causalVariant && i == static_cast<size_t>(L.snp) && causal.pos > g.pos[i]) writeCausal();
    }
    w.close();
    // The genetic map per chromosome, in the layout "position COMBINED_rate(cM/Mb) Genetic_Map(cM)".
    makeFolder(dir / "map");
    for (const auto& c : g.chrs) {
        Writer m(dir / "map" / ("chr" + c.name + ".txt"));
        m.put("position COMBINED_rate(cM/Mb) Genetic_Map(cM)\n");
        for (long i = c.first; i < c.end; ++i) {
            const size_t u = static_cast<size_t>(i);
            double rate = 0;
            if (i + 1 < c.end) rate = (g.cm[u + 1] - g.cm[u]) / ((g.pos[u + 1] - g.pos[u]) / 1e6);
            m.printf("%d %.6f %.6f\n", g.pos[u], rate, g.cm[u]);
        }
        m.close();
    }
}

void writeGeneticMap(const Genome& g, const std::filesystem::path& dir) {
    Writer w(dir / "genetic_map.txt");
    w.put("pos\tchr\tcM\n");
    for (size_t i = 0; i < g.pos.size(); ++i)
        w.printf("%d\t%s\t%.6f\n", g.pos[i], g.chrs[static_cast<size_t>(g.chrOf[i])].name.c_str(), g.cm[i]);
    w.close();
}

void writeTruth(const Options& o, const Genome& g, const Locus& L, const std::vector<Subject>& subjects,
                const std::filesystem::path& dir) {
    Writer w(dir / "truth.txt");
    auto segment = [&](const Segment& s) {
        const size_t a = static_cast<size_t>(s.first), b = static_cast<size_t>(s.last);
        w.printf("%s\t%d\t%d\t%.6f\t%.6f\t%s\t%s\t%ld\n", g.chrs[static_cast<size_t>(g.chrOf[a])].name.c_str(), g.pos[a],
                 g.pos[b], g.cm[a], g.cm[b], g.rs[a].c_str(), g.rs[b].c_str(), s.last - s.first + 1);
    };
    w.printf("# trevasc-sim seed %llu: %ld SNPs, %d patients, %d controls, inbreeding %s / %s, "
             "error rate %g, no-call rate %g\n",
             static_cast<unsigned long long>(o.seed), static_cast<long>(g.pos.size()), o.patients, o.controls,
             o.inbreeding.name.c_str(), o.controlInbreeding.name.c_str(), o.errorRate, o.noCallRate);
    w.put("# Segments: chr, first and last position, first and last cM, first and last rs ID, SNPs\n");
    const size_t ls = static_cast<size_t>(L.snp);
    w.put("#locus\tchr\tpos\tcM\trsID\n");
    w.printf("locus\t%s\t%d\t%.6f\t%s\n", g.chrs[static_cast<size_t>(L.chr)].name.c_str(), g.pos[ls], g.cm[ls],
             g.rs[ls].c_str());
    if (o.causalVariant && o.writeVcf) {
        const CausalVariant causal = causalVariantOf(g, L);
        w.put("#causal\tchr\tpos\tref\talt\tconsequence\tgene\tAF\n");
        w.printf("causal\t%s\t%d\t%s\t%s\tframeshift_variant\t%s\t%g\n", g.chrs[static_cast<size_t>(L.chr)].name.c_str(),
                 causal.pos, causal.ref.c_str(), causal.alt.c_str(), causal.gene.c_str(), causal.frequency);
    }
    w.put("#core\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs\n");
    w.put("core\t");
    segment(L.core);
    w.put("#patient\tid\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs\n");
    for (const Subject& s : subjects)
        if (s.pool == 0) {
            w.put("patient\t" + s.id + "\t");
            segment(s.locus);
        }
    w.put("#autozygous\tid\tchr\tstart\tend\tstartCM\tendCM\tstartRs\tendRs\tSNPs\n");
    for (const Subject& s : subjects)
        for (const Segment& seg : s.autozygous) {
            w.put("autozygous\t" + s.id + "\t");
            segment(seg);
        }
    w.close();
}

}  // namespace sim
