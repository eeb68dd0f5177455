// VCF and BCF read through htslib for export (see vcfReader.h).
#include "formats/vcfReader.h"

#include <htslib/bgzf.h>
#include <htslib/hts.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#include "common/error.h"

namespace trevasc {

namespace {

bool isSymbolic(const char* a) {
  return a[0] == '<' || a[0] == '*' || std::strchr(a, '[') || std::strchr(a, ']') || (a[0] == '.' && a[1]) ||
         (a[0] && a[std::strlen(a) - 1] == '.');
}

// A FORMAT integer as the call filters take it.
int32_t filterValue(int32_t v) { return v == bcf_int32_missing || v == bcf_int32_vector_end ? kMissingValue : v; }

}  // namespace

struct VcfReader::Handles {
  htsFile* fp = nullptr;
  bcf_hdr_t* hdr = nullptr;
  bcf1_t* rec = nullptr;
  int32_t* gt = nullptr;
  FormatBuffers buffers;  // the FORMAT values of the call filters
  ~Handles() {
    std::free(gt);
    if (rec) bcf_destroy(rec);
    if (hdr) bcf_hdr_destroy(hdr);
    if (fp) hts_close(fp);
  }
};

VcfReader::FormatBuffers::~FormatBuffers() {
  std::free(quality);
  std::free(qualityFloat);
  std::free(depth);
  std::free(alleleDepth);
}

VcfReader::VcfReader() : h_(std::make_unique<Handles>()) {}
VcfReader::~VcfReader() = default;

void VcfReader::open(const std::string& path, const SampleLists& lists) {
  path_ = path;
  const std::string& vcfPath = path_;
  Handles& h = *h_;
  h.fp = hts_open(vcfPath.c_str(), "r");
  if (!h.fp) {
    if (errno == ENOEXEC) trevasc::fatal("ERROR: %s is not a VCF or BCF file.\n", vcfPath.c_str());
    trevasc::fatal("ERROR: Cannot open %s: %s.\n", vcfPath.c_str(), std::strerror(errno));
  }
  const htsFormat* fmt = hts_get_format(h.fp);
  if (fmt->format != vcf && fmt->format != bcf) trevasc::fatal("ERROR: %s is not a VCF or BCF file.\n", vcfPath.c_str());
  const bool isBcf = fmt->format == bcf;
  h.hdr = bcf_hdr_read(h.fp);
  if (!h.hdr) trevasc::fatal("ERROR: Cannot read the header of %s.\n", vcfPath.c_str());
  const int nAll = bcf_hdr_nsamples(h.hdr);
  if (nAll == 0) trevasc::fatal("ERROR: %s holds no sample.\n", vcfPath.c_str());
  std::vector<InputSample>& samples = samples_.samples;
  samples.resize(nAll);
  for (int i = 0; i < nAll; ++i) samples[i].name = h.hdr->samples[i];
  samples_.selection = selectSamples(samples, false, lists.patients, lists.controls, lists.freqFrom);
  const Selection& sel = samples_.selection;

  // Decode only the samples that are exported or give frequencies.
  std::vector<char> needed(nAll, 0);
  for (int i : sel.patients) needed[i] = 1;
  for (int i : sel.controls) needed[i] = 1;
  for (int i : sel.freq) needed[i] = 1;
  std::vector<int>& rowOf = samples_.rowOf;
  rowOf.assign(nAll, -1);
  int nNeeded = int(std::count(needed.begin(), needed.end(), 1));
  bool subset = nNeeded < nAll;
  std::string list;
  for (int i = 0; i < nAll && subset; ++i) {
    if (!needed[i]) continue;
    if (std::strchr(samples[i].name.c_str(), ',')) subset = false;
    if (!list.empty()) list += ',';
    list += samples[i].name;
  }
  if (subset && bcf_hdr_set_samples(h.hdr, list.c_str(), 0) != 0) subset = false;
  if (subset) {
    if (bcf_hdr_nsamples(h.hdr) != nNeeded) trevasc::fatal("ERROR: Cannot select the samples of %s.\n", vcfPath.c_str());
    for (int i = 0, k = 0; i < nAll; ++i)
      if (needed[i]) rowOf[i] = k++;
  } else {
    for (int i = 0; i < nAll; ++i) rowOf[i] = i;
  }
  samples_.rowSize = size_t(bcf_hdr_nsamples(h.hdr));
  samples_.kind = isBcf ? "BCF" : "VCF";
}

namespace {

// The FORMAT values of the call filters that are on, one or more per row sample (nullptr:
// the record has none).
struct RecordCallValues {
  const int32_t* quality = nullptr;
  const float* qualityFloat = nullptr;
  const int32_t* depth = nullptr;
  const int32_t* alleleDepth = nullptr;
  int qualityPer = 0, depthPer = 0, alleleDepthPer = 0;
};

// Turns the calls of the row that a filter takes out into no-calls and counts them.
void filterCalls(bcf_hdr_t* hdr, bcf1_t* rec, VcfReader::FormatBuffers& b, const CallFilters& f, uint8_t* row,
                        int nRow, CallFilterCounts& counts) {
  RecordCallValues v;
  if (f.minQuality > 0) {
    int n = bcf_get_format_int32(hdr, rec, "GQ", &b.quality, &b.qualityCap);
    if (n > 0) {
      v.quality = b.quality;
      v.qualityPer = n / nRow;
    } else if (n == -2 && (n = bcf_get_format_float(hdr, rec, "GQ", &b.qualityFloat, &b.qualityFloatCap)) > 0) {
      v.qualityFloat = b.qualityFloat;  // GQ written as a real number by some callers
      v.qualityPer = n / nRow;
    } else {
      ++counts.recordsWithoutQuality;
    }
  }
  if (f.minDepth > 0) {
    const int n = bcf_get_format_int32(hdr, rec, "DP", &b.depth, &b.depthCap);
    if (n > 0) {
      v.depth = b.depth;
      v.depthPer = n / nRow;
    } else {
      ++counts.recordsWithoutDepth;
    }
  }
  if (f.balanceOn) {
    const int n = bcf_get_format_int32(hdr, rec, "AD", &b.alleleDepth, &b.alleleDepthCap);
    if (n > 0 && n / nRow >= 2) {
      v.alleleDepth = b.alleleDepth;
      v.alleleDepthPer = n / nRow;
    } else {
      ++counts.recordsWithoutAlleleDepth;
    }
  }
  for (int i = 0; i < nRow; ++i) {
    if (row[i] == kNoCallCode) continue;
    CallValues values;
    if (v.quality) values.quality = filterValue(v.quality[i * v.qualityPer]);
    if (v.qualityFloat) {
      const float q = v.qualityFloat[i * v.qualityPer];
      if (!bcf_float_is_missing(q) && !bcf_float_is_vector_end(q) && std::isfinite(q))
        values.quality = q >= 2e9f ? INT32_MAX : q <= -2e9f ? -INT32_MAX : int32_t(std::floor(q));
    }
    if (v.depth) values.depth = filterValue(v.depth[i * v.depthPer]);
    if (v.alleleDepth) {
      values.refDepth = filterValue(v.alleleDepth[i * v.alleleDepthPer]);
      values.altDepth = filterValue(v.alleleDepth[i * v.alleleDepthPer + 1]);
    }
    switch (judgeCall(f, row[i] == kAB, values)) {
      case CallVerdict::kept: continue;
      case CallVerdict::lowQuality: ++counts.lowQuality; break;
      case CallVerdict::lowDepth: ++counts.lowDepth; break;
      case CallVerdict::offBalance: ++counts.offBalance; break;
    }
    row[i] = kNoCallCode;
  }
}


// The second allele as the variant is handed on: "." when the record has none.
const char* secondAllele(const bcf1_t* rec) {
  return rec->n_allele < 2 || std::strcmp(rec->d.allele[1], ".") == 0 ? "." : rec->d.allele[1];
}

// Why a record (unpacked to its alleles) on chromosome c is skipped, or kReasons when its
// calls are handed on.
SkipReason siteSkip(const bcf1_t* rec, const Chrom& c, const ReadFilters& filters) {
  if (c.kind == ChromKind::Y) return kChrY;
  if (c.kind == ChromKind::MT) return kChrMT;
  if (c.kind == ChromKind::Other) return kOtherContig;
  if (rec->n_allele > 2) return kMultiAllelic;
  const char* ref = rec->d.allele[0];
  const char* alt = rec->n_allele > 1 ? rec->d.allele[1] : ".";
  const bool altMissing = rec->n_allele < 2 || std::strcmp(alt, ".") == 0;
  const bool snp = std::strlen(ref) == 1 && (altMissing || std::strlen(alt) == 1) && !isSymbolic(ref) &&
                   (altMissing || !isSymbolic(alt));
  if (!snp && (!filters.keepIndels || isSymbolic(ref) || (!altMissing && isSymbolic(alt)))) return kIndel;
  if (filters.mask && filters.mask->contains(c, int64_t(rec->pos) + 1)) return kMasked;
  return kReasons;
}

// The record's genotype codes into row (nRow codes); gt and gtCap: htslib's buffer.
void decodeCalls(const bcf_hdr_t* hdr, bcf1_t* rec, int32_t*& gt, int& gtCap, uint8_t* row, int nRow) {
  const int ngt = bcf_get_genotypes(hdr, rec, &gt, &gtCap);
  if (ngt <= 0 || nRow == 0) {
    std::memset(row, kNoCallCode, size_t(nRow));
  } else {
    const int ploidy = ngt / nRow;
    const int32_t* g = gt;
    if (ploidy == 2) {  // the common case, also with haploid calls padded by a vector end
      for (int i = 0; i < nRow; ++i, g += 2) {
        const int32_t a = g[0], b = g[1];
        if (a == bcf_int32_vector_end || bcf_gt_is_missing(a)) row[i] = kNoCallCode;
        else if (b == bcf_int32_vector_end) row[i] = bcf_gt_allele(a) == 0 ? kAA : kBB;
        else if (bcf_gt_is_missing(b)) row[i] = kNoCallCode;
        else {
          const bool bA = bcf_gt_allele(a) != 0, bB = bcf_gt_allele(b) != 0;
          row[i] = bA == bB ? (bA ? kBB : kAA) : kAB;
        }
      }
    } else {
      for (int i = 0; i < nRow; ++i, g += ploidy) {
        int nA = 0, nB = 0, missing = 0;
        for (int k = 0; k < ploidy; ++k) {
          if (g[k] == bcf_int32_vector_end) break;
          if (bcf_gt_is_missing(g[k])) { missing = 1; break; }
          if (bcf_gt_allele(g[k]) == 0) ++nA;
          else ++nB;
        }
        // Haploid calls are homozygous.
        row[i] = missing || nA + nB == 0 ? kNoCallCode : nB == 0 ? kAA : nA == 0 ? kBB : kAB;
      }
    }
  }
}

// The chromosome of each contig of the header, parsed once, by contig id.
struct ContigChromosomes {
  std::vector<Chrom> of;
  std::vector<char> known;
  const Chrom& chromosome(const bcf_hdr_t* hdr, int rid) {
    if (size_t(rid) >= of.size()) {
      of.resize(size_t(rid) + 1);
      known.resize(size_t(rid) + 1, 0);
    }
    if (!known[size_t(rid)]) {
      of[size_t(rid)] = parseChrom(bcf_hdr_id2name(hdr, rid), false);
      known[size_t(rid)] = 1;
    }
    return of[size_t(rid)];
  }
};

// The position of record `number` of `path` (on contig `cname`), which must be 1 or more, and
// hold the genotypes of the header's `nRow` samples (`nAll` named); else the run ends.
int64_t checkedPosition(const bcf1_t* rec, const char* cname, int nRow, int nAll, const std::string& path,
                        long number) {
  const int64_t pos = int64_t(rec->pos) + 1;
  if (pos < 1)
    trevasc::fatal("ERROR: Malformed record %ld in %s (chromosome %s): its position is not a number of 1 or more.\n",
          number, path.c_str(), cname);
  if (rec->n_sample != uint32_t(nRow))
    trevasc::fatal("ERROR: Malformed record %ld in %s (%s:%lld): it has genotypes of %u samples, the header names %d.\n",
          number, path.c_str(), cname, (long long)pos, rec->n_sample, nAll);
  return pos;
}

}  // namespace

void VcfReader::endOfRecords(int r, const VariantSink& exp, int64_t lastPos) const {
  const std::string& vcfPath = path_;
  const Handles& h = *h_;
  // A damaged or cut compressed stream reads like an early end of file: never export half a file.
  if (h.fp->format.compression != no_compression && h.fp->fp.bgzf && h.fp->fp.bgzf->errcode) {
    if (exp.recordsRead() == 0) trevasc::fatal("ERROR: %s is truncated or damaged before its first record.\n", vcfPath.c_str());
    trevasc::fatal("ERROR: %s is truncated or damaged after record %ld (%s:%lld).\n", vcfPath.c_str(), exp.recordsRead(),
          exp.lastContigName().c_str(), (long long)lastPos);
  }
  if (r < -1 || r == 0) {
    if (exp.recordsRead() == 0)
      trevasc::fatal("ERROR: Malformed record in %s: the first record cannot be read.\n", vcfPath.c_str());
    trevasc::fatal("ERROR: Malformed record in %s after record %ld (%s:%lld).\n", vcfPath.c_str(), exp.recordsRead(),
          exp.lastContigName().c_str(), (long long)lastPos);
  }
}

void VcfReader::read(VariantSink& exp, const ReadFilters& filters, CallFilterCounts& counts) {
  const std::string& vcfPath = path_;
  Handles& h = *h_;
  const int nRow = int(samples_.rowSize);
  const int nAll = int(samples_.samples.size());
  h.rec = bcf_init();
  int gtCap = 0;
  ContigChromosomes contigs;
  int r;
  int64_t lastPos = 0;
  while ((r = bcf_read(h.fp, h.hdr, h.rec)) == 0) {
    bcf1_t* rec = h.rec;
    // Contigs and tags missing from the header are added by htslib; anything else is a fault.
    if (rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) break;
    bcf_unpack(rec, BCF_UN_STR);
    const int rid = rec->rid;
    const char* cname = bcf_hdr_id2name(h.hdr, rid);
    const int64_t pos = checkedPosition(rec, cname, nRow, nAll, vcfPath, exp.recordsRead() + 1);
    exp.record(rid, cname, pos);
    lastPos = pos;
    const Chrom& c = contigs.chromosome(h.hdr, rid);
    const SkipReason skip = siteSkip(rec, c, filters);
    if (skip != kReasons) {
      exp.skip(skip);
      continue;
    }
    uint8_t* row = exp.codeRow();
    decodeCalls(h.hdr, rec, h.gt, gtCap, row, nRow);
    if (filters.calls.any() && nRow > 0) filterCalls(h.hdr, rec, h.buffers, filters.calls, row, nRow, counts);
    exp.add(c, pos, rec->d.id, rec->d.allele[0], secondAllele(rec));
  }
  endOfRecords(r, exp, lastPos);
}

}  // namespace trevasc

namespace trevasc {

namespace {

// One thread's buffers for the records of its parts, reused from batch to batch.
struct RecordPartBuffers {
  int32_t* gt = nullptr;
  int gtCap = 0;
  VcfReader::FormatBuffers format;
  CallFilterCounts counts;
  std::vector<uint8_t> row;
  ContigChromosomes contigs;
  RecordPartBuffers() = default;
  RecordPartBuffers(const RecordPartBuffers&) = delete;
  RecordPartBuffers& operator=(const RecordPartBuffers&) = delete;
  ~RecordPartBuffers() { std::free(gt); }
};

bool unreadable(const bcf1_t* rec) { return rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF); }

}  // namespace

void VcfReader::readSideBySide(VariantCollector& exp, const ReadFilters& filters, CallFilterCounts& counts,
                               WorkerPool& pool) {
  const std::string& vcfPath = path_;
  Handles& h = *h_;
  const int nRow = int(samples_.rowSize);
  const int nAll = int(samples_.samples.size());
  // A part is one thread's share of a batch of records; a batch holds two parts a thread.
  constexpr size_t kPartRecords = 256;
  const size_t parts = size_t(pool.threads()) * 2;
  const size_t batchRecords = parts * kPartRecords;
  std::vector<bcf1_t*> records(batchRecords, nullptr);
  struct Records {
    std::vector<bcf1_t*>& all;
    ~Records() {
      for (bcf1_t* rec : all)
        if (rec) bcf_destroy(rec);
    }
  } owner{records};
  for (bcf1_t*& rec : records) {
    rec = bcf_init();
    if (!rec) trevasc::fatal("ERROR: Cannot allocate memory.\n");
  }
  std::unique_ptr<RecordPartBuffers[]> buffers(new RecordPartBuffers[parts]);
  for (size_t p = 0; p < parts; ++p) buffers[p].row.assign(size_t(std::max(nRow, 1)), 0);
  ContigChromosomes contigs;  // for the records in order
  int r = 0;
  int64_t lastPos = 0;
  bool broken = false;
  while (r == 0 && !broken) {
    // The batch's records, read in order (htslib parses each).
    size_t count = 0;
    while (count < batchRecords && (r = bcf_read(h.fp, h.hdr, records[count])) == 0) {
      ++count;
      if (unreadable(records[count - 1])) break;
    }
    if (count == 0) break;
    exp.startBatch(count, parts);
    // Their alleles unpacked and the calls of every record handed on decoded, filtered and
    // prepared on the threads, part by part.
    parallelFor(pool, long((count + kPartRecords - 1) / kPartRecords), [&](long p) {
      RecordPartBuffers& b = buffers[size_t(p)];
      const size_t end = std::min(count, size_t(p + 1) * kPartRecords);
      for (size_t i = size_t(p) * kPartRecords; i < end; ++i) {
        bcf1_t* rec = records[i];
        if (unreadable(rec)) continue;
        bcf_unpack(rec, BCF_UN_STR);
        if (rec->pos < 0 || rec->n_sample != uint32_t(nRow)) continue;
        const Chrom& c = b.contigs.chromosome(h.hdr, rec->rid);
        if (siteSkip(rec, c, filters) != kReasons) continue;
        uint8_t* row = b.row.data();
        decodeCalls(h.hdr, rec, b.gt, b.gtCap, row, nRow);
        if (filters.calls.any() && nRow > 0) filterCalls(h.hdr, rec, b.format, filters.calls, row, nRow, b.counts);
        exp.prepare(size_t(p), i, c, int64_t(rec->pos) + 1, rec->d.id, rec->d.allele[0], secondAllele(rec), row);
      }
    });
    // In input order, with the checks and skips of read().
    for (size_t i = 0; i < count; ++i) {
      bcf1_t* rec = records[i];
      if (unreadable(rec)) {
        broken = true;
        r = 0;
        break;
      }
      const int rid = rec->rid;
      const char* cname = bcf_hdr_id2name(h.hdr, rid);
      const int64_t pos = checkedPosition(rec, cname, nRow, nAll, vcfPath, exp.recordsRead() + 1);
      exp.record(rid, cname, pos);
      lastPos = pos;
      const Chrom& c = contigs.chromosome(h.hdr, rid);
      const SkipReason skip = siteSkip(rec, c, filters);
      if (skip != kReasons) exp.skip(skip);
      else exp.addPrepared(c, i);
    }
  }
  for (size_t p = 0; p < parts; ++p) {
    const CallFilterCounts& b = buffers[p].counts;
    counts.lowQuality += b.lowQuality;
    counts.lowDepth += b.lowDepth;
    counts.offBalance += b.offBalance;
    counts.recordsWithoutQuality += b.recordsWithoutQuality;
    counts.recordsWithoutDepth += b.recordsWithoutDepth;
    counts.recordsWithoutAlleleDepth += b.recordsWithoutAlleleDepth;
  }
  endOfRecords(r, exp, lastPos);
}

}  // namespace trevasc
