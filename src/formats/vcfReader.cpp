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

}  // namespace

void VcfReader::read(VariantSink& exp, const ReadFilters& filters, CallFilterCounts& counts) {
  const bool keepIndels = filters.keepIndels;
  const std::string& vcfPath = path_;
  Handles& h = *h_;
  const int nRow = int(samples_.rowSize);
  const int nAll = int(samples_.samples.size());
  h.rec = bcf_init();
  int gtCap = 0;
  std::vector<Chrom> chromOf;  // by contig id
  std::vector<char> chromKnown;
  int r;
  int64_t lastPos = 0;
  while ((r = bcf_read(h.fp, h.hdr, h.rec)) == 0) {
    bcf1_t* rec = h.rec;
    // Contigs and tags missing from the header are added by htslib; anything else is a fault.
    if (rec->errcode & ~(BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF)) break;
    bcf_unpack(rec, BCF_UN_STR);
    const int rid = rec->rid;
    const char* cname = bcf_hdr_id2name(h.hdr, rid);
    const int64_t pos = int64_t(rec->pos) + 1;
    if (pos < 1)
      trevasc::fatal("ERROR: Malformed record %ld in %s (chromosome %s): its position is not a number of 1 or more.\n",
            exp.recordsRead() + 1, vcfPath.c_str(), cname);
    if (rec->n_sample != uint32_t(nRow))
      trevasc::fatal("ERROR: Malformed record %ld in %s (%s:%lld): it has genotypes of %u samples, the header names %d.\n",
            exp.recordsRead() + 1, vcfPath.c_str(), cname, (long long)pos, rec->n_sample, nAll);
    exp.record(rid, cname, pos);
    lastPos = pos;
    if (size_t(rid) >= chromOf.size()) {
      chromOf.resize(rid + 1);
      chromKnown.resize(rid + 1, 0);
    }
    if (!chromKnown[rid]) {
      chromOf[rid] = parseChrom(cname, false);
      chromKnown[rid] = 1;
    }
    const Chrom& c = chromOf[rid];
    if (c.kind == ChromKind::Y) { exp.skip(kChrY); continue; }
    if (c.kind == ChromKind::MT) { exp.skip(kChrMT); continue; }
    if (c.kind == ChromKind::Other) { exp.skip(kOtherContig); continue; }
    if (rec->n_allele > 2) { exp.skip(kMultiAllelic); continue; }
    const char* ref = rec->d.allele[0];
    const char* alt = rec->n_allele > 1 ? rec->d.allele[1] : ".";
    const bool altMissing = rec->n_allele < 2 || std::strcmp(alt, ".") == 0;
    const bool snp = std::strlen(ref) == 1 && (altMissing || std::strlen(alt) == 1) && !isSymbolic(ref) &&
                     (altMissing || !isSymbolic(alt));
    if (!snp && (!keepIndels || isSymbolic(ref) || (!altMissing && isSymbolic(alt)))) {
      exp.skip(kIndel);
      continue;
    }
    if (filters.mask && filters.mask->contains(c, pos)) {
      exp.skip(kMasked);
      continue;
    }
    uint8_t* row = exp.codeRow();
    const int ngt = bcf_get_genotypes(h.hdr, rec, &h.gt, &gtCap);
    if (ngt <= 0 || nRow == 0) {
      std::memset(row, kNoCallCode, size_t(nRow));
    } else {
      const int ploidy = ngt / nRow;
      const int32_t* g = h.gt;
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
    if (filters.calls.any() && nRow > 0) filterCalls(h.hdr, rec, h.buffers, filters.calls, row, nRow, counts);
    exp.add(c, pos, rec->d.id, ref, altMissing ? "." : alt);
  }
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

}  // namespace trevasc
