// The variants file read through htslib (see variantCalls.h).
#include "formats/variantCalls.h"

#if TREVASC_READS_VCF
#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/tbx.h>
#include <htslib/vcf.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/error.h"
#include "input/chromosomeName.h"

namespace trevasc {

namespace {

// Strips spaces and tabs only. The result is a view into the caller's text, so that text must
// outlive it; a text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

#if TREVASC_READS_VCF
namespace {

// The description of an INFO field of the header, without its quotes; empty
// when the header does not declare the field.
bool infoDescription(bcf_hdr_t* hdr, const char* id, std::string& description) {
    bcf_hrec_t* hrec = bcf_hdr_get_hrec(hdr, BCF_HL_INFO, "ID", id, nullptr);
    if (hrec == nullptr) return false;
    // Cleared here so that a field declared without a Description returns true with an empty text,
    // not the text of the tag tried before it.
    description.clear();
    const int k = bcf_hrec_find_key(hrec, "Description");
    if (k >= 0 && hrec->vals[k] != nullptr) {
        std::string_view text(hrec->vals[k]);
        // The size test keeps a text that is one lone quote from matching as both its opening and
        // its closing quote.
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        description.assign(text);
    }
    return true;
}

// The merged wanted stretches of each chromosome, by start.
struct WantedStretches {
    std::vector<std::vector<GenomeInterval>> byChr;

    // Indexes the stretches by chromosome number, so slot 0 stays empty, and drops those without a
    // positive chromosome or with from beyond to. The two searches below rely on each list being
    // sorted and disjoint.
    explicit WantedStretches(const std::vector<GenomeInterval>& wanted) {
        for (const GenomeInterval& w : wanted) {
            if (w.chr <= 0 || w.from > w.to) continue;
            if (static_cast<size_t>(w.chr) >= byChr.size()) byChr.resize(static_cast<size_t>(w.chr) + 1);
            byChr[static_cast<size_t>(w.chr)].push_back(w);
        }
        for (auto& list : byChr) {
            std::sort(list.begin(), list.end(),
                      [](const GenomeInterval& a, const GenomeInterval& b) { return a.from < b.from; });
            size_t kept = 0;
            for (const GenomeInterval& w : list) {
                // Touching stretches join as well as overlapping ones: 100-200 and 201-300 become
                // 100-300. The max keeps a stretch nested in the previous one from shortening it.
                // Merging in place works because `kept` never runs ahead of the element being
                // read.
                if (kept > 0 && w.from <= list[kept - 1].to + 1) list[kept - 1].to = std::max(list[kept - 1].to, w.to);
                else list[kept++] = w;
            }
            list.resize(kept);
        }
    }

    bool holds(int32_t chr, int64_t pos) const {
        if (chr <= 0 || static_cast<size_t>(chr) >= byChr.size()) return false;
        const auto& list = byChr[static_cast<size_t>(chr)];
        // Finds the first stretch that starts after pos; as the stretches are disjoint, only the
        // one before it can hold pos. With 100-200 and 300-400, position 250 finds 300-400, and
        // 100-200 ends too early, so the answer is false.
        auto it = std::upper_bound(list.begin(), list.end(), pos,
                                   [](int64_t p, const GenomeInterval& w) { return p < w.from; });
        return it != list.begin() && std::prev(it)->to >= pos;
    }
};

// Owns everything htslib allocates for one reading. All members start null, so the destructor also
// works when the reading stops halfway; the value buffers are grown by htslib with the C allocator
// and hence go back through free.
struct Handles {
    htsFile* fp = nullptr;
    bcf_hdr_t* hdr = nullptr;
    bcf1_t* rec = nullptr;
    int32_t* gt = nullptr;
    float* values = nullptr;
    char* text = nullptr;
    ~Handles() {
        std::free(gt);
        std::free(values);
        std::free(text);
        if (rec) bcf_destroy(rec);
        if (hdr) bcf_hdr_destroy(hdr);
        if (fp) hts_close(fp);
    }
};

}  // namespace

// Reads the wanted stretches through the file's index (a .csi of a BCF, a .tbi
// or .csi of a bgzipped VCF), each stretch's records in turn; false, having
// read nothing, when the file has no index.  Every record lies in one merged
// stretch by its position, so none is taken twice.
template <class Take>
bool readThroughIndex(Handles& h, const std::string& path, const WantedStretches& stretches, long& records,
                      Take& take) {
    const htsFormat* format = hts_get_format(h.fp);
    // Only BGZF compression allows the jumps an index needs; for any other file the caller reads
    // from start to end.
    if (format->compression != bgzf) return false;
    const bool isBcf = format->format == bcf;
    hts_idx_t* idx = isBcf ? bcf_index_load(path.c_str()) : nullptr;
    tbx_t* tbx = isBcf ? nullptr : tbx_index_load(path.c_str());
    if (idx == nullptr && tbx == nullptr) return false;
    kstring_t line = {0, 0, nullptr};
    // The contigs of the header by chromosome number.
    std::vector<std::vector<int>> contigsOf(stretches.byChr.size());
    int contigs = 0;
    // The array belongs to the caller and is freed below, but the names in it belong to the
    // header.
    const char** names = bcf_hdr_seqnames(h.hdr, &contigs);
    for (int k = 0; k < contigs; ++k) {
        const Chrom c = parseChrom(names[k], false);
        // Contigs numbered above the highest wanted chromosome are left out, which also keeps the
        // index within contigsOf. Several contigs may share one number, and each is queried.
        if (c.kind == ChromKind::Autosome && static_cast<size_t>(c.number) < contigsOf.size())
            contigsOf[static_cast<size_t>(c.number)].push_back(k);
    }
    bool failed = false;
    for (size_t chr = 0; chr < stretches.byChr.size() && !failed; ++chr)
        for (const int rid : contigsOf[chr])
            for (const GenomeInterval& w : stretches.byChr[chr]) {
                // A BCF index uses the header's contig ids, while a tabix index numbers the
                // contigs itself, so the id must be looked up by name. It is negative when the
                // index does not know the contig, which then has no records to read.
                const int tid = isBcf ? rid : tbx_name2id(tbx, names[rid]);
                if (tid < 0) continue;
                // The query takes a 0-based, half-open range: the stretch 101-200 is asked for as
                // 100 to 200.
                hts_itr_t* itr = isBcf ? bcf_itr_queryi(idx, tid, w.from - 1, w.to) : tbx_itr_queryi(tbx, tid, w.from - 1, w.to);
                if (itr == nullptr) continue;
                int r = 0;
                for (;;) {
                    if (isBcf) {
                        r = bcf_itr_next(h.fp, itr, h.rec);
                    } else {
                        r = tbx_itr_next(h.fp, tbx, itr, &line);
                        // The tabix iterator yields a line of text, which is parsed into the same
                        // record a BCF fills directly. A parse failure becomes -2, to set it apart
                        // from -1, the normal end of a stretch.
                        if (r >= 0 && vcf_parse1(&line, h.hdr, h.rec) < 0) r = -2;
                    }
                    if (r < 0) break;
                    // A contig or tag absent from the header is tolerated, since htslib adds it
                    // while parsing; any other error bit ends the reading.
                    if (h.rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) {
                        r = -2;
                        break;
                    }
                    ++records;
                    take(h.rec, &w);
                }
                hts_itr_destroy(itr);
                // -1 means the stretch is exhausted; anything lower is a real fault. The message
                // waits until the iterator, index and line buffer are released.
                if (r < -1) failed = true;
            }
    std::free(names);
    std::free(line.s);
    if (idx != nullptr) hts_idx_destroy(idx);
    if (tbx != nullptr) tbx_destroy(tbx);
    if (failed) fatal("ERROR: The variants file %s is truncated or damaged after record %ld.\n", path.c_str(), records);
    return true;
}

void readVariantCalls(const std::string& path, const std::string& frequencyTag,
                      const std::vector<GenomeInterval>& wanted, VariantCallsSink& sink) {
    Handles h;
    // Reset so that the test below sees only an error set by hts_open, not one left by an earlier
    // call.
    errno = 0;
    h.fp = hts_open(path.c_str(), "r");
    if (h.fp == nullptr) {
        if (errno == ENOEXEC || errno == 0) fatal("ERROR: Variants file %s is not a VCF or BCF file.\n", path.c_str());
        fatal("ERROR: Cannot open the variants file %s: %s.\n", path.c_str(), std::strerror(errno));
    }
    const htsFormat* format = hts_get_format(h.fp);
    if (format->format != vcf && format->format != bcf)
        fatal("ERROR: Variants file %s is not a VCF or BCF file.\n", path.c_str());
    h.hdr = bcf_hdr_read(h.fp);
    if (h.hdr == nullptr) fatal("ERROR: Cannot read the header of the variants file %s.\n", path.c_str());

    VariantFileHeader header;
    header.path = path;
    const int samples = bcf_hdr_nsamples(h.hdr);
    for (int i = 0; i < samples; ++i) header.samples.emplace_back(h.hdr->samples[i]);
    int contigs = 0;
    const char** names = bcf_hdr_seqnames(h.hdr, &contigs);
    for (int i = 0; i < contigs; ++i) header.contigs.emplace_back(names[i]);
    std::free(names);
    std::string description;
    // CSQ comes before ANN, so a file with both uses CSQ. A tag whose description lists no field
    // names is passed over and the next is tried.
    for (const char* tag : {"CSQ", "ANN"}) {
        if (!infoDescription(h.hdr, tag, description)) continue;
        std::vector<std::string> fields = annotationFieldNames(description);
        if (fields.empty()) continue;
        header.annotationTag = tag;
        header.annotationFields = std::move(fields);
        break;
    }
    int frequencyLength = BCF_VL_A;
    if (!frequencyTag.empty()) {
        const int id = bcf_hdr_id2int(h.hdr, BCF_DT_ID, frequencyTag.c_str());
        // The header keeps INFO, FORMAT and FILTER names in one dictionary, so a known id alone
        // does not prove that the tag is an INFO field.
        if (id < 0 || !bcf_hdr_idinfo_exists(h.hdr, BCF_HL_INFO, id))
            fatal("ERROR: --af-tag %s: the header of the variants file %s declares no INFO field %s\n",
                  frequencyTag.c_str(), path.c_str(), frequencyTag.c_str());
        if (bcf_hdr_id2type(h.hdr, BCF_HL_INFO, id) != BCF_HT_REAL)
            fatal("ERROR: --af-tag %s: the INFO field %s of the variants file %s is not of Type=Float\n",
                  frequencyTag.c_str(), frequencyTag.c_str(), path.c_str());
        frequencyLength = static_cast<int>(bcf_hdr_id2length(h.hdr, BCF_HL_INFO, id));
    }
    // The sink gets the header even when no stretch is wanted; in that case no record is read.
    sink.header(header);
    if (wanted.empty()) return;

    const WantedStretches stretches(wanted);
    h.rec = bcf_init();
    std::vector<int32_t> chrOf;  // by contig id; -1 unknown
    std::vector<std::string_view> alleles;
    std::vector<double> frequency;
    std::vector<int32_t> calls;
    std::vector<uint8_t> phased;
    int gtCapacity = 0;
    int valuesCapacity = 0;
    int textCapacity = 0;
    const std::string annotationTag = header.annotationTag;
    long records = 0;
    // One record: taken when its position lies in `only` (a stretch read
    // through the index) or, reading the whole file, in a wanted stretch.
    auto take = [&](bcf1_t* rec, const GenomeInterval* only) {
        const int rid = rec->rid;
        if (rid < 0) return;
        // The table grows on demand because htslib can add contigs to the header while records are
        // being read.
        if (static_cast<size_t>(rid) >= chrOf.size()) chrOf.resize(static_cast<size_t>(rid) + 1, -1);
        if (chrOf[static_cast<size_t>(rid)] < 0) {
            const Chrom c = parseChrom(bcf_hdr_id2name(h.hdr, rid), false);
            // Other contigs are stored as 0, so they are not parsed again, and no stretch matches
            // them because the wanted chromosomes are positive.
            chrOf[static_cast<size_t>(rid)] = c.kind == ChromKind::Autosome ? c.number : 0;
        }
        const int32_t chr = chrOf[static_cast<size_t>(rid)];
        const int64_t pos = static_cast<int64_t>(rec->pos) + 1;
        // An index query returns every record that overlaps the stretch, such as a deletion
        // starting at 95 for the stretch 100-200. Testing the start position drops it here, and so
        // keeps a record that spans two stretches from being taken twice.
        if (only != nullptr ? chr != only->chr || pos < only->from || pos > only->to : !stretches.holds(chr, pos))
            return;
        // Unpacking waits until the position has passed, so unwanted records cost little.
        if (bcf_unpack(rec, BCF_UN_ALL) != 0)
            fatal("ERROR: Malformed record %ld in the variants file %s.\n", records, path.c_str());
        // The ploidy and the layout of the calls below are worked out from the header's sample
        // count, so the record must agree with it.
        if (rec->n_sample != static_cast<uint32_t>(samples))
            fatal("ERROR: Malformed record %ld in the variants file %s: it has genotypes of %u samples, the header "
                  "names %d.\n",
                  records, path.c_str(), rec->n_sample, samples);
        alleles.clear();
        // These are views into the record, which the next read overwrites; a sink that needs the
        // alleles later must copy them.
        for (uint32_t k = 0; k < rec->n_allele; ++k) alleles.emplace_back(rec->d.allele[k]);
        const size_t alts = alleles.size() > 1 ? alleles.size() - 1 : 0;
        // NaN stands for "no frequency" and remains wherever the record has no usable value for an
        // allele.
        frequency.assign(alts, std::nan(""));
        if (!frequencyTag.empty() && alts > 0) {
            const int n = bcf_get_info_float(h.hdr, rec, frequencyTag.c_str(), &h.values, &valuesCapacity);
            auto take = [&](size_t alt, int index) {
                if (index < n && !bcf_float_is_missing(h.values[index]) && !bcf_float_is_vector_end(h.values[index]))
                    frequency[alt] = static_cast<double>(h.values[index]);
            };
            for (size_t alt = 0; alt < alts && n > 0; ++alt) {
                // With Number=R the reference comes first, so values 0.7, 0.1, 0.2 give the two
                // alternates 0.1 and 0.2. A single value otherwise serves every alternate, and
                // several values are matched by position.
                if (frequencyLength == BCF_VL_R) take(alt, static_cast<int>(alt) + 1);
                else if (n == 1) take(alt, 0);
                else take(alt, static_cast<int>(alt));
            }
        }
        std::string_view annotation;
        if (!annotationTag.empty()) {
            const int n = bcf_get_info_string(h.hdr, rec, annotationTag.c_str(), &h.text, &textCapacity);
            if (n > 0) annotation = std::string_view(h.text, std::strlen(h.text));
        }
        int ploidy = 0;
        const int entries = bcf_get_genotypes(h.hdr, rec, &h.gt, &gtCapacity);
        calls.clear();
        phased.clear();
        if (entries > 0 && samples > 0) {
            // htslib returns the same number of entries for each sample, so 3 samples with 6
            // entries have ploidy 2 and sample i starts at entry 2 * i.
            ploidy = entries / samples;
            calls.resize(static_cast<size_t>(entries));
            phased.resize(static_cast<size_t>(entries));
            for (int k = 0; k < entries; ++k) {
                const int32_t g = h.gt[k];
                // Padding after a call of lower ploidy, such as a haploid call among diploid ones.
                // It needs its own test: it does not count as missing and would decode to a
                // meaningless allele number.
                if (g == bcf_int32_vector_end) {
                    calls[static_cast<size_t>(k)] = kNoAllele;
                } else if (bcf_gt_is_missing(g)) {
                    calls[static_cast<size_t>(k)] = kMissingAllele;
                    phased[static_cast<size_t>(k)] = static_cast<uint8_t>(bcf_gt_is_phased(g) ? 1 : 0);
                } else {
                    // The lowest bit of an entry is the phase and the rest is the allele plus one:
                    // 5 gives allele 1, phased.
                    calls[static_cast<size_t>(k)] = bcf_gt_allele(g);
                    phased[static_cast<size_t>(k)] = static_cast<uint8_t>(bcf_gt_is_phased(g) ? 1 : 0);
                }
            }
        }
        VariantRecordView view;
        view.chr = chr;
        view.contig = bcf_hdr_id2name(h.hdr, rid);
        view.pos = pos;
        view.id = rec->d.id != nullptr ? std::string_view(rec->d.id) : std::string_view(".");
        view.alleles = alleles;
        view.frequency = frequency;
        view.annotation = annotation;
        view.ploidy = ploidy;
        view.calls = calls;
        view.phased = phased;
        sink.record(view);
    };
    int r = 0;
    // Without a usable index nothing has been read past the header, so the loop below starts at
    // the first record.
    if (readThroughIndex(h, path, stretches, records, take)) return;
    while ((r = bcf_read(h.fp, h.hdr, h.rec)) == 0) {
        // Leaving with r still 0 marks a bad record for the last check; as it was not counted,
        // that message adds one.
        if (h.rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) break;
        ++records;
        take(h.rec, nullptr);
    }
    // A cut compressed stream can look like a normal end of file, so the stream's own error state
    // is checked first.
    if (h.fp->format.compression != no_compression && h.fp->fp.bgzf && h.fp->fp.bgzf->errcode)
        fatal("ERROR: The variants file %s is truncated or damaged after record %ld.\n", path.c_str(), records);
    if (r < -1 || r == 0) fatal("ERROR: Malformed record %ld in the variants file %s.\n", records + 1, path.c_str());
}

#else

void readVariantCalls(const std::string&, const std::string&, const std::vector<GenomeInterval>&, VariantCallsSink&) {
    fatal("ERROR: --variants needs a trevasc built with htslib; this one was built without it\n");
}

#endif

std::vector<std::string> annotationFieldNames(const std::string& description) {
    std::string_view list;
    const size_t format = description.find("Format:");
    if (format != std::string::npos) {
        list = std::string_view(description).substr(format + 7);
    } else {
        const size_t open = description.find('\'');
        const size_t close = description.rfind('\'');
        // Requiring the closing quote to lie after the opening one also rejects a description with
        // a single quote mark, where both searches find the same place.
        if (open == std::string::npos || close <= open) return {};
        list = std::string_view(description).substr(open + 1, close - open - 1);
    }
    list = trimmed(list);
    if (!list.empty() && (list.back() == '\'' || list.back() == '"')) list.remove_suffix(1);
    std::vector<std::string> names;
    if (list.empty()) return names;
    size_t from = 0;
    for (;;) {
        const size_t bar = list.find('|', from);
        // An empty name between two bars is kept, so "A||B" gives three names and the later ones
        // keep their place in the list.
        names.emplace_back(trimmed(list.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from)));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    return names;
}

}  // namespace trevasc
