// The candidate variants of the loci (see candidateVariants.h).
#include "report/candidateVariants.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_map>
#include <utility>

#include "common/bufferedOut.h"
#include "common/numberFormat.h"
#include "report/tableText.h"

namespace trevasc::report {

namespace {

// Sequence Ontology consequence terms, from the most severe down, as the
// variant annotators rank them; the terms one annotator writes for another's
// share its place.
struct Term {
    std::string_view name;
    // A smaller number is more severe. Terms that share a number tie, and the first annotation
    // entry seen then wins in annotationOf.
    int severity;
};
// consequenceSeverity searches by name and returns the stored number, so what ranks a term is its
// number and not its row. A new term needs a number that places it among the others.
constexpr Term kConsequences[] = {
    {"transcript_ablation", 1},
    {"gene_fusion", 1},
    {"bidirectional_gene_fusion", 1},
    {"exon_loss_variant", 1},
    {"splice_acceptor_variant", 2},
    {"splice_donor_variant", 3},
    {"stop_gained", 4},
    {"frameshift_variant", 5},
    {"stop_lost", 6},
    {"start_lost", 7},
    {"transcript_amplification", 8},
    {"feature_elongation", 9},
    {"feature_truncation", 10},
    {"inframe_insertion", 11},
    {"conservative_inframe_insertion", 11},
    {"disruptive_inframe_insertion", 11},
    {"inframe_deletion", 12},
    {"conservative_inframe_deletion", 12},
    {"disruptive_inframe_deletion", 12},
    {"missense_variant", 13},
    {"protein_altering_variant", 14},
    {"splice_donor_5th_base_variant", 15},
    {"splice_region_variant", 16},
    {"splice_donor_region_variant", 17},
    {"splice_polypyrimidine_tract_variant", 18},
    {"incomplete_terminal_codon_variant", 19},
    {"initiator_codon_variant", 20},
    {"start_retained_variant", 20},
    {"stop_retained_variant", 21},
    {"synonymous_variant", 22},
    {"coding_sequence_variant", 23},
    {"mature_miRNA_variant", 24},
    {"5_prime_UTR_variant", 25},
    {"5_prime_UTR_premature_start_codon_gain_variant", 25},
    {"3_prime_UTR_variant", 26},
    {"non_coding_transcript_exon_variant", 27},
    {"intron_variant", 28},
    {"NMD_transcript_variant", 29},
    {"non_coding_transcript_variant", 30},
    {"coding_transcript_variant", 31},
    {"upstream_gene_variant", 32},
    {"downstream_gene_variant", 33},
    {"TFBS_ablation", 34},
    {"TFBS_amplification", 35},
    {"TF_binding_site_variant", 36},
    {"regulatory_region_ablation", 37},
    {"regulatory_region_amplification", 38},
    {"regulatory_region_variant", 39},
    {"intragenic_variant", 40},
    {"intergenic_variant", 41},
    {"intergenic_region", 41},
    {"sequence_variant", 42},
};
// Larger than the numbers in the table, so a listed term beats an unlisted one when mostSevereOf
// takes the minimum, and unlisted consequences sort last within a locus.
constexpr int kUnknownSeverity = 100;

// Cuts `text` at `separator` into `out` (views into `text`).
void cut(std::string_view text, char separator, std::vector<std::string_view>& out) {
    // Clearing lets the caller reuse one vector for many entries. Empty pieces are kept so that
    // field positions hold: "a||b" gives three pieces with the second empty, and an empty text
    // gives one empty piece.
    out.clear();
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(from));
            return;
        }
        out.push_back(text.substr(from, at - from));
        from = at + 1;
    }
}

// True when an annotation entry's allele names `alt` of reference `ref`.
bool namesAllele(std::string_view entry, std::string_view ref, std::string_view alt) {
    if (entry == alt) return true;
    // Annotations may name an insertion or deletion without the leading base it shares with the
    // reference. With ref "C" and alt "CAT" the entry "AT" matches; with ref "CA" and alt "C"
    // nothing is left of the alternative, and the entry must be "-". Single-base substitutions are
    // matched by their full text alone.
    if (!ref.empty() && !alt.empty() && ref.front() == alt.front() && (ref.size() > 1 || alt.size() > 1)) {
        const std::string_view trimmed = alt.substr(1);
        return trimmed.empty() ? entry == "-" : entry == trimmed;
    }
    return false;
}

// Homozygous for allele `allele`: every allele entry of the call is it.
// A call with a missing allele is a no-call.
enum class CallKind { homozygousFor, noCall, other };
// The missing-allele test returns at once, so 0/. is a no-call and not "other", whatever was read
// before it. That matters in consider, where "other" rejects the variant and a no-call is merely
// counted.
CallKind callKind(std::span<const int32_t> entries, int32_t allele) {
    int called = 0;
    bool all = true;
    for (const int32_t a : entries) {
        // kNoAllele ends a call with fewer alleles than the record's ploidy. A single allele 1
        // followed by it therefore counts as homozygous for allele 1.
        if (a == kNoAllele) break;
        if (a == kMissingAllele) return CallKind::noCall;
        ++called;
        if (a != allele) all = false;
    }
    // No allele was read at all, so `all` is still true here; without this test an empty call
    // would pass as homozygous.
    if (called == 0) return CallKind::noCall;
    return all ? CallKind::homozygousFor : CallKind::other;
}

// The sink that lists the variants while the file is read.
class Collector : public VariantCallsSink {
public:
    // The references are kept, so the result, settings and pools must outlive the collector. The
    // result's loci must be in place before header runs, which reads them to build the look-up.
    Collector(CandidateVariants& out, const VariantSettings& settings, const PoolRuns& patients,
              const PoolRuns* controls)
        : out_(out), settings_(settings), patients_(patients), controls_(controls) {}

    // Must run before the first record: it sets the annotation layout, the file columns of the
    // subjects and the sorted loci that record and consider depend on. It appends to several lists
    // without clearing them, so it is meant to run once per collector.
    void header(const VariantFileHeader& header) override {
        out_.annotationTag = header.annotationTag;
        layout_ = AnnotationLayout::of(header.annotationFields);
        std::unordered_map<std::string, int> column;
        // emplace keeps an existing key, so a sample name that occurs twice in the file stands for
        // its first column.
        for (size_t i = 0; i < header.samples.size(); ++i) column.emplace(header.samples[i], static_cast<int>(i));
        std::vector<std::string> missing;
        auto match = [&](const PoolRuns& pool, int poolIndex, std::vector<int>& columnOf) {
            // One place per pool sample, -1 when the file lacks it. Keeping the pool's own
            // numbering lets a locus's patient numbers index patientColumn_ directly.
            columnOf.assign(pool.samples.size(), -1);
            for (size_t s = 0; s < pool.samples.size(); ++s) {
                auto it = column.find(pool.samples[s]);
                if (it == column.end()) {
                    missing.push_back(pool.samples[s]);
                    continue;
                }
                columnOf[s] = it->second;
                // The three lists grow together, so the k-th genotype text of a variant belongs to
                // the k-th subject name and pool. Patients are matched before controls, which
                // fixes the column order of the table.
                matrix_.push_back(it->second);
                out_.subjects.push_back(pool.samples[s]);
                out_.subjectPool.push_back(poolIndex);
            }
        };
        match(patients_, 0, patientColumn_);
        if (controls_ != nullptr) match(*controls_, 1, controlColumn_);
        if (!missing.empty()) {
            std::string line = "Warning: " + std::to_string(missing.size()) + " subject" +
                               (missing.size() == 1 ? " is" : "s are") + " not in the variants file " + header.path +
                               ":";
            // Names are listed up to the twentieth, while the count at the start of the line is
            // the full one. Missing subjects give a warning and the run goes on without them.
            for (size_t k = 0; k < missing.size() && k < 20; ++k) line += " " + missing[k];
            if (missing.size() > 20) line += " ...";
            out_.warnings.push_back(line + "\n");
        }
        // Each locus's sharing patients that the file holds.
        for (const VariantLocus& locus : out_.loci) {
            // Turns the locus's patient numbers into file columns, dropping those out of range or
            // absent from the file. If none remain the list is empty, and consider then takes no
            // variant for this locus.
            std::vector<int> typed;
            for (const int p : locus.patients)
                if (p >= 0 && static_cast<size_t>(p) < patientColumn_.size() && patientColumn_[static_cast<size_t>(p)] >= 0)
                    typed.push_back(patientColumn_[static_cast<size_t>(p)]);
            typedSharing_.push_back(std::move(typed));
        }
        // The loci by chromosome and start, for the records' look-up.
        order_.resize(out_.loci.size());
        for (size_t k = 0; k < order_.size(); ++k) order_[k] = k;
        // Sorts indexes instead of the loci themselves, since typedSharing_ and
        // CandidateVariant::locus refer to loci by their place in out_.loci.
        std::sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
            const GenomeInterval& x = out_.loci[a].stretch;
            const GenomeInterval& y = out_.loci[b].stretch;
            return x.chr != y.chr ? x.chr < y.chr : x.from < y.from;
        });
        // Loci may overlap or nest, so sorting by start says nothing about their ends. The
        // greatest length bounds how far before a position a locus holding it can start.
        longest_ = 0;
        for (const VariantLocus& locus : out_.loci)
            longest_ = std::max(longest_, locus.stretch.to - locus.stretch.from);
    }

    void record(const VariantRecordView& r) override {
        // Without an alternative allele or without calls there is nothing to test, and the code
        // below relies on both.
        if (r.alleles.size() < 2 || r.ploidy == 0) return;
        // The loci holding the position: those that start at most the longest
        // locus before it.
        auto first = std::lower_bound(order_.begin(), order_.end(), std::make_pair(r.chr, r.pos - longest_),
                                      [&](size_t k, const std::pair<int32_t, int64_t>& v) {
                                          // The same order as the sort in header, which the binary
                                          // search needs. With a longest locus of 500 and a record
                                          // at 1000, the search begins at the first locus of that
                                          // chromosome starting at 500 or later.
                                          const GenomeInterval& s = out_.loci[k].stretch;
                                          return s.chr != v.first ? s.chr < v.first : s.from < v.second;
                                      });
        for (auto it = first; it != order_.end(); ++it) {
            const GenomeInterval& s = out_.loci[*it].stretch;
            // Starts ascend within a chromosome, so no later locus can hold the position.
            if (s.chr != r.chr || s.from > r.pos) break;
            // This locus ended before the position, but a later one, or a longer one, may still
            // reach it; hence continue and not break. Both ends of a stretch belong to it.
            if (s.to < r.pos) continue;
            // Allele 0 is the reference. Each alternative is judged by itself, and in each locus
            // that holds the position, so one record can give several candidate variants.
            for (size_t alt = 1; alt < r.alleles.size(); ++alt) consider(*it, r, static_cast<int32_t>(alt));
        }
    }

private:
    std::span<const int32_t> callOf(const VariantRecordView& r, int column) const {
        // The calls lie in one flat array, ploidy entries per file column: column 3 of a diploid
        // record is entries 6 and 7.
        return r.calls.subspan(static_cast<size_t>(column) * static_cast<size_t>(r.ploidy),
                               static_cast<size_t>(r.ploidy));
    }

    // Keeps an alternative when no sharing patient in the file has a call that contradicts it and
    // at least one is homozygous for it. With calls 1/1, 1/1 and ./. allele 1 is kept with two
    // homozygous patients and one no-call; a single 0/1 among them rejects it.
    void consider(size_t locus, const VariantRecordView& r, int32_t alt) {
        const std::vector<int>& sharing = typedSharing_[locus];
        if (sharing.empty()) return;
        const std::string_view altText = r.alleles[static_cast<size_t>(alt)];
        // These texts are not a sequence: "*" stands for an allele removed by an overlapping
        // deletion, "." for no alternative.
        if (altText == "*" || altText == ".") return;
        int homAlt = 0;
        int noCall = 0;
        for (const int column : sharing) {
            switch (callKind(callOf(r, column), alt)) {
                case CallKind::homozygousFor: ++homAlt; break;
                case CallKind::noCall: ++noCall; break;
                case CallKind::other: return;
            }
        }
        // All the sharing patients are no-calls, which is no evidence for the allele.
        if (homAlt == 0) return;
        // Frequencies are stored per alternative, without the reference, so allele 1 is at index
        // 0.
        const double frequency = r.frequency[static_cast<size_t>(alt - 1)];
        // An unknown frequency (NaN) passes the limit, as does one equal to it.
        if (settings_.maxFrequency && !std::isnan(frequency) && frequency > *settings_.maxFrequency) return;
        CandidateVariant v;
        // The place in out_.loci, not the rank; the sort and the writer look the rank up through
        // it.
        v.locus = locus;
        v.contig.assign(r.contig);
        v.pos = r.pos;
        v.id.assign(r.id);
        v.ref.assign(r.alleles[0]);
        v.alt.assign(altText);
        v.frequency = frequency;
        v.homAltPatients = homAlt;
        v.noCallPatients = noCall;
        if (layout_.consequence >= 0)
            v.annotation = annotationOf(r.annotation, layout_, r.alleles[0], altText, r.alleles.size() == 2);
        // Controls are counted for the table and do not reject a variant. Controls that the file
        // lacks have column -1 and are passed over.
        for (const int column : controlColumn_)
            if (column >= 0 && callKind(callOf(r, column), alt) == CallKind::homozygousFor) ++v.homAltControls;
        // Four characters fit a diploid call with one-digit alleles and its tab, such as "0/1" and
        // the separator; longer texts just make the string grow.
        v.genotypes.reserve(matrix_.size() * 4);
        for (size_t k = 0; k < matrix_.size(); ++k) {
            if (k > 0) v.genotypes.push_back('\t');
            // The phase flags are laid out like the calls, ploidy entries per file column.
            const size_t at = static_cast<size_t>(matrix_[k]) * static_cast<size_t>(r.ploidy);
            appendGenotypeText(v.genotypes, callOf(r, matrix_[k]), r.phased.subspan(at, static_cast<size_t>(r.ploidy)));
        }
        out_.variants.push_back(std::move(v));
    }

    CandidateVariants& out_;
    const VariantSettings& settings_;
    const PoolRuns& patients_;
    const PoolRuns* controls_;
    AnnotationLayout layout_;
    // Indexed like the pool's samples; -1 where the file has no such sample.
    std::vector<int> patientColumn_;
    std::vector<int> controlColumn_;
    std::vector<int> matrix_;                    // file column of each matrix subject
    std::vector<std::vector<int>> typedSharing_; // per locus: file columns of its sharing patients
    std::vector<size_t> order_;
    int64_t longest_ = 0;
};

void putOrDot(BufferedOut& out, std::string_view text) { putText(out, text.empty() ? std::string_view(".") : text); }

}  // namespace

// Uses the candidate loci when there are some, otherwise the regions themselves. Ranks count from
// 1 in the order given, so the caller's order becomes the order of the table.
std::vector<VariantLocus> variantLociOf(const SnpColumns& snps, const std::vector<CandidateLocus>& candidates,
                                        const std::vector<CandidateRegion>& regions) {
    std::vector<VariantLocus> loci;
    long rank = 0;
    if (!candidates.empty()) {
        loci.reserve(candidates.size());
        for (const CandidateLocus& c : candidates) {
            VariantLocus locus;
            locus.rank = ++rank;
            // `first` and `last` index the SNP columns, and the chromosome is taken from the first
            // SNP alone, so both must lie on one chromosome.
            locus.stretch = GenomeInterval{snps.chr[static_cast<size_t>(c.first)], snps.pos[static_cast<size_t>(c.first)],
                                           snps.pos[static_cast<size_t>(c.last)]};
            // A locus whose region number is out of range keeps an empty patient list, and so
            // collects no variants.
            if (c.criticalRegion < regions.size()) locus.patients = regions[c.criticalRegion].patientList;
            loci.push_back(std::move(locus));
        }
        return loci;
    }
    loci.reserve(regions.size());
    for (const CandidateRegion& r : regions) {
        VariantLocus locus;
        locus.rank = ++rank;
        locus.stretch = GenomeInterval{snps.chr[static_cast<size_t>(r.first)], snps.pos[static_cast<size_t>(r.first)],
                                       snps.pos[static_cast<size_t>(r.last)]};
        locus.patients = r.patientList;
        loci.push_back(std::move(locus));
    }
    return loci;
}

int consequenceSeverity(std::string_view term) {
    for (const Term& t : kConsequences)
        if (t.name == term) return t.severity;
    return kUnknownSeverity;
}

// One entry may join several terms with '&', and the smallest number counts:
// "splice_region_variant&intron_variant" gives min(16, 28) = 16. An empty text gives
// kUnknownSeverity.
int mostSevereOf(std::string_view consequence) {
    int best = kUnknownSeverity;
    size_t from = 0;
    for (;;) {
        const size_t amp = consequence.find('&', from);
        best = std::min(best, consequenceSeverity(consequence.substr(from, amp == std::string_view::npos
                                                                                 ? std::string_view::npos
                                                                                 : amp - from)));
        if (amp == std::string_view::npos) return best;
        from = amp + 1;
    }
}

// Finds the places of the needed fields by name, accepting two spellings for most of them. The
// first match wins, and a field that is not found keeps its negative default, which annotationOf
// reads as absent.
AnnotationLayout AnnotationLayout::of(const std::vector<std::string>& fields) {
    AnnotationLayout layout;
    for (size_t k = 0; k < fields.size(); ++k) {
        const std::string& f = fields[k];
        const int at = static_cast<int>(k);
        if (f == "Allele" && layout.allele < 0) layout.allele = at;
        else if ((f == "Consequence" || f == "Annotation") && layout.consequence < 0) layout.consequence = at;
        else if ((f == "SYMBOL" || f == "Gene_Name") && layout.gene < 0) layout.gene = at;
        else if ((f == "IMPACT" || f == "Annotation_Impact") && layout.impact < 0) layout.impact = at;
    }
    return layout;
}

AlleleAnnotation annotationOf(std::string_view text, const AnnotationLayout& layout, std::string_view ref,
                              std::string_view alt, bool onlyAlternative) {
    AlleleAnnotation best;
    if (layout.consequence < 0 || text.empty()) return best;
    std::vector<std::string_view> entries;
    std::vector<std::string_view> fields;
    cut(text, ',', entries);
    // Reads from the entry cut last, since `fields` is captured by reference. An absent field or
    // an entry with too few pieces gives an empty text instead of reading out of bounds.
    auto field = [&](int k) { return k >= 0 && static_cast<size_t>(k) < fields.size() ? fields[static_cast<size_t>(k)] : std::string_view(); };
    // The first pass takes the entries that name this allele. The second takes all of them, and
    // runs only when none matched and the record has a single alternative; with several, it could
    // give this allele the consequence of another.
    for (int pass = 0; pass < 2; ++pass) {
        bool found = false;
        for (const std::string_view entry : entries) {
            cut(entry, '|', fields);
            if (pass == 0 && layout.allele >= 0 && !namesAllele(field(layout.allele), ref, alt)) continue;
            // Set before the consequence is looked at, so a matching entry with an empty
            // consequence still prevents the second pass.
            found = true;
            const std::string_view consequence = field(layout.consequence);
            const int severity = mostSevereOf(consequence);
            // Only a strictly more severe entry replaces the one held, so on a tie the gene and
            // impact of the first stay. The test for an empty consequence lets the first entry in
            // even when its term is unknown.
            if (!best.consequence.empty() && severity >= best.severity) continue;
            if (consequence.empty()) continue;
            best.severity = severity;
            best.consequence.assign(consequence);
            best.gene.assign(field(layout.gene));
            best.impact.assign(field(layout.impact));
        }
        // Entries of no allele of this name: with one alternative allele
        // every entry is its.
        if (found || !onlyAlternative || layout.allele < 0) break;
    }
    return best;
}

std::string genotypeText(std::span<const int32_t> alleles, std::span<const uint8_t> phased) {
    std::string out;
    appendGenotypeText(out, alleles, phased);
    return out;
}

void appendGenotypeText(std::string& out, std::span<const int32_t> alleles, std::span<const uint8_t> phased) {
    char text[32];  // a separator and a number of up to 20 characters
    size_t k = 0;
    for (; k < alleles.size(); ++k) {
        const int32_t a = alleles[k];
        if (a == kNoAllele) break;
        char* p = text;
        // The flag at k describes the separator before allele k, so the first allele's flag is not
        // used. Alleles {0, 1} with flags {0, 1} give "0|1"; a flag missing from the span counts
        // as unphased.
        if (k > 0) *p++ = k < phased.size() && phased[k] ? '|' : '/';
        if (a == kMissingAllele) *p++ = '.';
        else p = appendLong(p, a);
        out.append(text, static_cast<size_t>(p - text));
    }
    // A call without alleles still needs a text, or its cell in the table would be empty.
    if (k == 0) out.push_back('.');
}

std::string frequencyText(double frequency) {
    if (std::isnan(frequency)) return ".";
    char text[64];
    // Narrowing to float gives the shortest digits that identify the float: a 0.1 that was held as
    // a float and widened prints as 0.1 and not 0.10000000149011612. Fixed notation avoids
    // exponents, and the buffer holds the longest such text of a float.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(frequency), std::chars_format::fixed);
    return std::string(text, result.ptr);
}

CandidateVariants findCandidateVariants(VariantCallsReader reader, const VariantSettings& settings,
                                        std::vector<VariantLocus> loci, const PoolRuns& patients,
                                        const PoolRuns* controls) {
    CandidateVariants out;
    out.path = settings.path;
    out.frequencyTag = settings.frequencyTag;
    out.withControls = controls != nullptr;
    // Moved in before the collector is used, which reads the loci and writes its results into the
    // same object.
    out.loci = std::move(loci);
    std::vector<GenomeInterval> wanted;
    wanted.reserve(out.loci.size());
    for (const VariantLocus& locus : out.loci) wanted.push_back(locus.stretch);
    Collector collector(out, settings, patients, controls);
    reader(settings.path, settings.frequencyTag, wanted, collector);
    // Within a locus: the most severe consequence first, then the rarest
    // (an unknown frequency as 0: not seen in the population), then by
    // position and allele.
    auto frequencyKey = [](double f) { return std::isnan(f) ? 0.0 : f; };
    // Brings the variants of a locus together, which the writer's count within a locus relies on.
    // An unknown frequency sorts ahead of 0.001, and full ties stay in the order they were read.
    std::stable_sort(out.variants.begin(), out.variants.end(), [&](const CandidateVariant& a, const CandidateVariant& b) {
        const long ra = out.loci[a.locus].rank;
        const long rb = out.loci[b.locus].rank;
        if (ra != rb) return ra < rb;
        if (a.annotation.severity != b.annotation.severity) return a.annotation.severity < b.annotation.severity;
        const double fa = frequencyKey(a.frequency);
        const double fb = frequencyKey(b.frequency);
        if (fa != fb) return fa < fb;
        if (a.pos != b.pos) return a.pos < b.pos;
        return a.alt < b.alt;
    });
    return out;
}

bool writeCandidateVariantsTsv(FILE* f, const CandidateVariants& v) {
    BufferedOut out(f, size_t{1} << 20);
    // The names must keep the order of the cells written below, including the optional control
    // column and the subjects at the end.
    out.write("locus_rank\tvariant_rank\tchromosome\tposition\tid\tref\talt\tgene\tconsequence\timpact\t"
              "allele_frequency\tsharing_patients\thom_alt_patients\tno_call_patients");
    if (v.withControls) out.write("\thom_alt_controls");
    for (const std::string& subject : v.subjects) {
        out.write("\t", 1);
        putText(out, subject);
    }
    out.write("\n", 1);
    // No locus has this index, so the first row starts a new count.
    size_t previous = std::numeric_limits<size_t>::max();
    long rank = 0;
    for (const CandidateVariant& c : v.variants) {
        // Counts within runs of the same locus: rows of loci 0, 0, 2 get the ranks 1, 2, 1.
        rank = c.locus == previous ? rank + 1 : 1;
        previous = c.locus;
        const VariantLocus& locus = v.loci[c.locus];
        putLong(out, locus.rank);
        out.write("\t", 1);
        putLong(out, rank);
        out.write("\t", 1);
        putText(out, c.contig);
        out.write("\t", 1);
        putLong(out, c.pos);
        out.write("\t", 1);
        putOrDot(out, c.id);
        out.write("\t", 1);
        putText(out, c.ref);
        out.write("\t", 1);
        putText(out, c.alt);
        out.write("\t", 1);
        putOrDot(out, c.annotation.gene);
        out.write("\t", 1);
        putOrDot(out, c.annotation.consequence);
        out.write("\t", 1);
        putOrDot(out, c.annotation.impact);
        out.write("\t", 1);
        putText(out, frequencyText(c.frequency));
        out.write("\t", 1);
        // Counts the locus's sharing patients whether or not the file holds them, so it can exceed
        // the sum of the next two columns.
        putLong(out, static_cast<long long>(locus.patients.size()));
        out.write("\t", 1);
        putLong(out, c.homAltPatients);
        out.write("\t", 1);
        putLong(out, c.noCallPatients);
        if (v.withControls) {
            out.write("\t", 1);
            putLong(out, c.homAltControls);
        }
        // The genotypes are already joined by tabs, so one leading tab suffices. Without subjects
        // it is left out, as it would add a cell the header lacks.
        if (!v.subjects.empty()) {
            out.write("\t", 1);
            out.write(c.genotypes.data(), c.genotypes.size());
        }
        out.write("\n", 1);
    }
    // The last rows may still be in the buffer, so the flush comes before the check; otherwise a
    // failure in writing them would go unreported.
    out.flush();
    return !out.failed();
}

}  // namespace trevasc::report
