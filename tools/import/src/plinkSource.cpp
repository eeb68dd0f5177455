/*
 * Imports a PLINK 1 binary fileset by walking the .bim and the .bed in step, one variant at a
 * time. The .fam gives the samples and their names, and the sizes of the three files are checked
 * against each other before an Exporter is made. Each .bim line then consumes one .bed row, which
 * is expanded through a 256-entry table into one code per sample and handed to the exporter,
 * unless the variant is unplaced or skipped. Every placed variant is announced with record before
 * it is skipped or added, and finish comes last.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "sources.h"
#include "textio.h"

namespace imp {

// The lowest two bits belong to the first sample. Byte 0xDC is 11 01 11 00 in binary, so its codes
// are kBB, kAA, kNoCallCode, kAA.
void decodeBedByte(unsigned char byte, unsigned char codes[4]) {
  // 00 homozygous first .bim allele, 01 missing, 10 heterozygous, 11 homozygous second allele.
  static const unsigned char map[4] = {kBB, kNoCallCode, kAB, kAA};
  for (int k = 0; k < 4; ++k) codes[k] = map[(byte >> (2 * k)) & 3];
}

namespace {

bool plinkIndelAllele(std::string_view a) {
  return a.size() != 1 || a == "I" || a == "D" || a == "-" || a == "*";
}

struct FileCloser {
  FILE* f = nullptr;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

}  // namespace

void importPlink(const Options& o, GeneticMap& map) {
  const std::string famPath = o.bfile + ".fam", bimPath = o.bfile + ".bim", bedPath = o.bfile + ".bed";
  // .fam: FID IID father mother sex phenotype
  std::vector<InputSample> samples;
  {
    TextReader in;
    if (!in.open(famPath)) fatal("ERROR: Cannot open %s.\n", famPath.c_str());
    std::string_view line;
    std::vector<std::string_view> f;
    while (in.next(line)) {
      splitBlanks(line, f);
      if (f.empty()) continue;
      if (f.size() < 6) fatal("ERROR: Malformed line %ld in %s: expected 6 columns.\n", in.lineNumber(), famPath.c_str());
      InputSample s;
      s.fid.assign(f[0]);
      s.iid.assign(f[1]);
      // Values other than 1 and 2, such as -9, become 0.
      s.phenotype = f[5] == "2" ? 2 : f[5] == "1" ? 1 : 0;
      samples.push_back(std::move(s));
    }
  }
  if (samples.empty()) fatal("ERROR: %s holds no sample.\n", famPath.c_str());
  std::unordered_set<std::string> iids;
  bool unique = true;
  for (const InputSample& s : samples) unique = iids.insert(s.iid).second && unique;
  std::unordered_set<std::string> fidIid;
  for (InputSample& s : samples) {
    // One repeated IID switches every sample to the joined form: IID 1 in families F1 and F2 gives
    // F1_1 and F2_1.
    s.name = unique ? s.iid : s.fid + "_" + s.iid;
    if (!fidIid.insert(s.fid + '\t' + s.iid).second)
      fatal("ERROR: Sample %s %s appears twice in %s.\n", s.fid.c_str(), s.iid.c_str(), famPath.c_str());
  }
  const size_t n = samples.size();
  // Four samples share a byte and the last byte is padded, so 5 samples take 2 bytes.
  const size_t bytesPer = (n + 3) / 4;

  // .bim: chr id cM bp a1 a2; counted first to check the size of the .bed.
  long nVar = 0;
  {
    TextReader in;
    if (!in.open(bimPath)) fatal("ERROR: Cannot open %s.\n", bimPath.c_str());
    std::string_view line;
    while (in.next(line))
      if (!trimBlanks(line).empty()) ++nVar;
  }
  FileCloser bed;
  bed.f = std::fopen(bedPath.c_str(), "rb");
  if (!bed.f) fatal("ERROR: Cannot open %s.\n", bedPath.c_str());
  std::setvbuf(bed.f, nullptr, _IOFBF, 1 << 20);
  unsigned char magic[3] = {0, 0, 0};
  size_t got = std::fread(magic, 1, 3, bed.f);
  if (got < 2 || magic[0] != 0x6c || magic[1] != 0x1b)
    fatal("ERROR: %s is not a PLINK .bed file (its first bytes are not 6c 1b).\n", bedPath.c_str());
  if (got < 3 || magic[2] != 0x01) {
    if (got == 3 && magic[2] == 0x00)
      fatal("ERROR: %s is in individual-major mode; only SNP-major .bed files are read.\n", bedPath.c_str());
    fatal("ERROR: %s is not a PLINK .bed file (unknown mode byte).\n", bedPath.c_str());
  }
  struct stat st;
  if (fstat(fileno(bed.f), &st) != 0) fatal("ERROR: Cannot read %s.\n", bedPath.c_str());
  // Three header bytes, then one row per variant: 10 variants of 5 samples need 23 bytes. The
  // factors are widened before they are multiplied.
  const long long want = 3 + (long long)nVar * (long long)bytesPer;
  if ((long long)st.st_size != want)
    fatal("ERROR: %s has %lld bytes, but %ld variants of %zu samples need %lld.\n", bedPath.c_str(),
          (long long)st.st_size, nVar, n, want);

  Selection sel = selectSamples(samples, true, o.patients, o.controls, o.freqFrom);
  // Every sample is decoded, so its place in the code row is its place in the .fam.
  std::vector<int> rowOf(n);
  for (size_t i = 0; i < n; ++i) rowOf[i] = int(i);
  char desc[512];
  std::snprintf(desc, sizeof desc, "Input: %s (.bed/.bim/.fam, %zu samples)", o.bfile.c_str(), n);
  // The row is sized in whole bytes, because decoding also writes the padding: 5 samples need room
  // for 8 codes.
  Exporter exp(makeSetup(o, samples, sel, rowOf, bytesPer * 4, desc), map);

  static unsigned char table[256][4];
  for (int b = 0; b < 256; ++b) decodeBedByte((unsigned char)b, table[b]);
  std::vector<unsigned char> bytes(bytesPer);
  TextReader in;
  if (!in.open(bimPath)) fatal("ERROR: Cannot open %s.\n", bimPath.c_str());
  std::string_view line;
  std::vector<std::string_view> f;
  std::unordered_map<std::string, int> contigIds;
  std::string lastName;
  int contig = -1;
  Chrom c;
  while (in.next(line)) {
    splitBlanks(line, f);
    if (f.empty()) continue;
    int64_t pos = 0;
    if (f.size() < 6 || !parseInt64(f[3], pos))
      fatal("ERROR: Malformed line %ld in %s: expected chr, id, cM, position, allele 1, allele 2.\n",
            in.lineNumber(), bimPath.c_str());
    // Read before any check that can leave the variant out; otherwise the following variants would
    // get the wrong row.
    if (std::fread(bytes.data(), 1, bytesPer, bed.f) != bytesPer) fatal("ERROR: Cannot read %s.\n", bedPath.c_str());
    if (f[0] != lastName) {
      lastName.assign(f[0]);
      // A name seen before keeps its number, even when its lines are not adjacent.
      auto it = contigIds.emplace(lastName, int(contigIds.size())).first;
      contig = it->second;
      c = parseChrom(lastName, true);
    }
    if (pos < 1) {  // PLINK marks unplaced or excluded variants by a position of 0 or below
      exp.unplaced();
      continue;
    }
    exp.record(contig, lastName.c_str(), pos);
    if (c.kind == ChromKind::Y) { exp.skip(kChrY); continue; }
    if (c.kind == ChromKind::MT) { exp.skip(kChrMT); continue; }
    if (c.kind == ChromKind::Other) { exp.skip(kOtherContig); continue; }
    const std::string_view a1 = f[4], a2 = f[5];
    // An allele "*" is left out even with --keep-indels.
    if ((plinkIndelAllele(a1) || plinkIndelAllele(a2)) && (!o.keepIndels || a1 == "*" || a2 == "*")) {
      exp.skip(kIndel);
      continue;
    }
    uint8_t* row = exp.codeRow();
    for (size_t k = 0; k < bytesPer; ++k) std::memcpy(row + 4 * k, table[bytes[k]], 4);
    // The second .bim allele goes first, matching decodeBedByte, where homozygous second allele is
    // kAA. The row must be filled by then.
    exp.add(c, pos, f[1], a2, a1);
  }
  exp.finish();
}

}  // namespace imp
