// PLINK 1 filesets: the binary .bed/.bim/.fam (SNP-major) and the text .ped/.map (see plinkFiles.h).
#include "input/plinkFiles.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "common/error.h"
#include "input/textFields.h"
#include "input/lineReader.h"

namespace trevasc {

// Loads PLINK 1 filesets, binary or text, and hands their variants to a VariantSink as rows of one
// genotype code per byte. Both fileset classes work in two steps: open() reads the samples, checks
// the input and chooses the pools, and read() then relies on the members it filled. The binary
// reader keeps the .bed open just past its header, so read() walks .bim lines and .bed records in
// lockstep, once per open(). The text reader packs the whole .ped in memory, sample by sample, and
// read() takes it out variant by variant. A shared filter decides which variants reach the sink.
void decodeBedByte(unsigned char byte, unsigned char codes[4]) {
  // 00 homozygous first .bim allele, 01 missing, 10 heterozygous, 11 homozygous second allele.
  static const unsigned char map[4] = {kBB, kNoCallCode, kAB, kAA};
  // The lowest two bits belong to the first of the four samples: 0x0E gives kAB, kAA, kBB, kBB.
  for (int k = 0; k < 4; ++k) codes[k] = map[(byte >> (2 * k)) & 3];
}

namespace {

bool plinkIndelAllele(std::string_view a) {
  // An allele text that is not one character long counts as an indel, the empty one included. The
  // missing allele "0" does not, so a variant with one unseen allele is not dropped here.
  return a.size() != 1 || a == "I" || a == "D" || a == "-" || a == "*";
}

// The sample columns that .fam and .ped lines begin with: FID IID father mother sex phenotype.
InputSample plinkSample(const std::vector<std::string_view>& f) {
  // Needs at least six fields; both callers check the column count first.
  InputSample s;
  s.fid.assign(f[0]);
  s.iid.assign(f[1]);
  // Texts other than "1" and "2", such as "-9", become 0; the sex below follows the same rule.
  s.phenotype = f[5] == "2" ? 2 : f[5] == "1" ? 1 : 0;
  s.sex = f[4] == "1" ? 1 : f[4] == "2" ? 2 : 0;
  return s;
}

// Samples are named by their IID, or by FID_IID when IIDs repeat; a repeated FID and IID pair
// ends the run.
void nameSamples(std::vector<InputSample>& samples, const std::string& path) {
  if (samples.empty()) trevasc::fatal("ERROR: %s holds no sample.\n", path.c_str());
  std::unordered_set<std::string> iids;
  bool unique = true;
  for (const InputSample& s : samples) unique = iids.insert(s.iid).second && unique;
  std::unordered_set<std::string> fidIid;
  for (InputSample& s : samples) {
    // One repeated IID switches all samples to FID_IID, not just those that share it, so the names
    // keep one form.
    s.name = unique ? s.iid : s.fid + "_" + s.iid;
    // Equal pairs share their IID, so this can fail only when the IIDs were found to repeat.
    if (!fidIid.insert(s.fid + '\t' + s.iid).second)
      trevasc::fatal("ERROR: Sample %s %s appears twice in %s.\n", s.fid.c_str(), s.iid.c_str(), path.c_str());
  }
}

// The rules every PLINK variant passes before it is exported: the order check, and the skips
// of unplaced variants, chromosomes without analysis, multi-allelic sites and indels.
class PlinkVariantFilter {
 public:
  PlinkVariantFilter(VariantSink& exp, const ReadFilters& filters)
      : exp_(exp), keepIndels_(filters.keepIndels), mask_(filters.mask) {}

  // The chromosome of a variant to export, or nullptr when it is skipped (and counted).
  // a1 and a2 are the alleles as the .bim orders them.
  const Chrom* admit(std::string_view chr, int64_t pos, bool multiAllelic, std::string_view a1, std::string_view a2) {
    // The name is parsed again only when it changes from the previous variant. emplace keeps the
    // number of a name seen before, so the names 1, 2, 1 get the contigs 0, 1, 0.
    if (chr != lastName_) {
      lastName_.assign(chr);
      contig_ = contigIds_.emplace(lastName_, int(contigIds_.size())).first->second;
      chrom_ = parseChrom(lastName_, true);
    }
    // This comes before record(), so an unplaced variant takes no part in the order check and is
    // not counted under a skip reason.
    if (pos < 1) {  // PLINK marks unplaced or excluded variants by a position of 0 or below
      exp_.unplaced();
      return nullptr;
    }
    // Recorded ahead of the skip tests, so variants skipped below still take part in the order
    // check.
    exp_.record(contig_, lastName_.c_str(), pos);
    // kReasons stands for no reason found. The first test that matches wins, so a variant is
    // counted once: an indel on Y goes under kChrY. An allele "*" is dropped even when indels are
    // kept.
    SkipReason reason = kReasons;
    if (chrom_.kind == ChromKind::Y) reason = kChrY;
    else if (chrom_.kind == ChromKind::MT) reason = kChrMT;
    else if (chrom_.kind == ChromKind::Other) reason = kOtherContig;
    else if (multiAllelic) reason = kMultiAllelic;
    else if ((plinkIndelAllele(a1) || plinkIndelAllele(a2)) && (!keepIndels_ || a1 == "*" || a2 == "*"))
      reason = kIndel;
    else if (mask_ && mask_->contains(chrom_, pos))
      reason = kMasked;
    if (reason != kReasons) {
      exp_.skip(reason);
      return nullptr;
    }
    // Points into the filter, so a later admit() with another chromosome name overwrites what the
    // caller sees.
    return &chrom_;
  }

 private:
  VariantSink& exp_;
  bool keepIndels_;
  const SiteMask* mask_;
  std::unordered_map<std::string, int> contigIds_;
  std::string lastName_;
  int contig_ = -1;
  Chrom chrom_;
};

}  // namespace

BedFileset::~BedFileset() {
  if (bed_) std::fclose(bed_);
}

void BedFileset::open(const std::string& prefix, const SampleLists& lists) {
  famPath_ = prefix + ".fam";
  bimPath_ = prefix + ".bim";
  bedPath_ = prefix + ".bed";
  const std::string &famPath = famPath_, &bimPath = bimPath_, &bedPath = bedPath_;
  std::vector<InputSample>& samples = samples_.samples;
  {
    LineReader in;
    if (!in.openTable(famPath)) trevasc::fatal("ERROR: Cannot open %s.\n", famPath.c_str());
    std::string_view line;
    std::vector<std::string_view> f;
    while (in.next(line)) {
      splitBlanks(line, f);
      if (f.empty()) continue;
      if (f.size() < 6) trevasc::fatal("ERROR: Malformed line %ld in %s: expected 6 columns.\n", in.lineNumber(), famPath.c_str());
      samples.push_back(plinkSample(f));
    }
  }
  nameSamples(samples, famPath);
  const size_t n = samples.size();
  // Four samples share a byte and a record is rounded up to whole bytes: 5 samples take 2.
  bytesPer_ = (n + 3) / 4;
  const size_t bytesPer = bytesPer_;

  // .bim: chr id cM bp a1 a2; counted first to check the size of the .bed.
  long nVar = 0;
  {
    LineReader in;
    if (!in.openTable(bimPath)) trevasc::fatal("ERROR: Cannot open %s.\n", bimPath.c_str());
    std::string_view line;
    // Blank lines are left out as read() leaves them out; the count must match the records that
    // read() will consume.
    while (in.next(line))
      if (!trimBlanks(line).empty()) ++nVar;
  }
  variantCount_ = nVar;
  bed_ = std::fopen(bedPath.c_str(), "rb");
  if (!bed_) trevasc::fatal("ERROR: Cannot open %s.\n", bedPath.c_str());
  // setvbuf has to come before the first read of the stream.
  std::setvbuf(bed_, nullptr, _IOFBF, 1 << 20);
  unsigned char magic[3] = {0, 0, 0};
  size_t got = std::fread(magic, 1, 3, bed_);
  if (got < 2 || magic[0] != 0x6c || magic[1] != 0x1b)
    trevasc::fatal("ERROR: %s is not a PLINK .bed file (its first bytes are not 6c 1b).\n", bedPath.c_str());
  if (got < 3 || magic[2] != 0x01) {
    if (got == 3 && magic[2] == 0x00)
      trevasc::fatal("ERROR: %s is in individual-major mode; only SNP-major .bed files are read.\n", bedPath.c_str());
    trevasc::fatal("ERROR: %s is not a PLINK .bed file (unknown mode byte).\n", bedPath.c_str());
  }
  struct stat st;
  if (fstat(fileno(bed_), &st) != 0) trevasc::fatal("ERROR: Cannot read %s.\n", bedPath.c_str());
  // Three header bytes plus one record per variant: 10 variants of 5 samples need 3 + 10 * 2 = 23.
  // Requiring the exact size catches a .bed that does not fit its .bim or .fam before any variant
  // is handed on.
  const long long want = 3 + (long long)nVar * (long long)bytesPer;
  if ((long long)st.st_size != want)
    trevasc::fatal("ERROR: %s has %lld bytes, but %ld variants of %zu samples need %lld.\n", bedPath.c_str(),
          (long long)st.st_size, nVar, n, want);

  samples_.selection = selectSamples(samples, true, lists.patients, lists.controls, lists.freqFrom);
  samples_.rowOf.resize(n);
  // The codes come in .fam order, so a sample's place in the row is its own index.
  for (size_t i = 0; i < n; ++i) samples_.rowOf[i] = int(i);
  // Room for four codes per record byte, because read() unpacks whole bytes: 5 samples need 8
  // places, the last 3 being padding.
  samples_.rowSize = bytesPer * 4;
  samples_.kind = ".bed/.bim/.fam";
}

void BedFileset::read(VariantSink& exp, const ReadFilters& filters) {
  const std::string &bimPath = bimPath_, &bedPath = bedPath_;
  const size_t bytesPer = bytesPer_;
  PlinkVariantFilter filter(exp, filters);

  static unsigned char table[256][4];
  // All 256 byte values are decoded beforehand, so the loop over the records copies four codes per
  // lookup.
  for (int b = 0; b < 256; ++b) decodeBedByte((unsigned char)b, table[b]);
  std::vector<unsigned char> bytes(bytesPer);
  LineReader in;
  if (!in.openTable(bimPath)) trevasc::fatal("ERROR: Cannot open %s.\n", bimPath.c_str());
  std::string_view line;
  std::vector<std::string_view> f;
  while (in.next(line)) {
    splitBlanks(line, f);
    if (f.empty()) continue;
    int64_t pos = 0;
    if (f.size() < 6 || !parseInt64(f[3], pos))
      trevasc::fatal("ERROR: Malformed line %ld in %s: expected chr, id, cM, position, allele 1, allele 2.\n",
            in.lineNumber(), bimPath.c_str());
    // The record is read before the filter decides. A skipped variant must still use up its bytes,
    // or the variants after it would get the genotypes of earlier ones.
    if (std::fread(bytes.data(), 1, bytesPer, bed_) != bytesPer) trevasc::fatal("ERROR: Cannot read %s.\n", bedPath.c_str());
    const Chrom* c = filter.admit(f[0], pos, false, f[4], f[5]);
    if (!c) continue;
    uint8_t* row = exp.codeRow();
    for (size_t k = 0; k < bytesPer; ++k) std::memcpy(row + 4 * k, table[bytes[k]], 4);
    // The second .bim allele goes first, as allele A, to agree with the codes of decodeBedByte().
    exp.add(*c, pos, f[1], f[5], f[4]);
  }
}

PedAlleles::Call PedAlleles::code(std::string_view a, std::string_view b, bool& halfMissing) {
  halfMissing = false;
  const bool missingA = a == "0", missingB = b == "0";
  // Returns before index(), so "0" never takes one of the two allele places and adds nothing to
  // the counts.
  if (missingA || missingB) {
    halfMissing = missingA != missingB;
    return kMissing;
  }
  // Looking an allele up also registers it while a place is free. With only A known, the pair G T
  // gives G the second place and finds none for T, so the call is missing and the counts stay as
  // they were.
  const int x = index(a), y = index(b);
  if (x < 0 || y < 0) {
    multiAllelic = true;
    return kMissing;
  }
  // Counts alleles, not samples: A A followed by A G leaves 3 and 1.
  ++count[x];
  ++count[y];
  return x != y ? kHet : x == 0 ? kHomFirst : kHomSecond;
}

int PedAlleles::index(std::string_view a) {
  for (int k = 0; k < 2; ++k) {
    // Places fill in order, so reaching a free one means the text matched none of the earlier
    // ones.
    if (!known[k]) {
      allele[k].assign(a);
      known[k] = true;
      return k;
    }
    if (allele[k] == a) return k;
  }
  return -1;
}

// A tie goes to the first allele, which also covers a variant without calls, where both counts are
// 0.
bool PedAlleles::firstIsA() const { return count[0] >= count[1]; }

void PedFileset::open(const std::string& prefix, const SampleLists& lists) {
  const std::string pedPath = prefix + ".ped", mapPath = prefix + ".map";
  // .map: chr id cM bp, or chr id bp; every line the same.
  std::vector<Variant>& vars = vars_;
  std::vector<std::string>& chrNames = chrNames_;
  std::vector<char>& ids = ids_;
  {
    LineReader in;
    if (!in.openTable(mapPath)) trevasc::fatal("ERROR: Cannot open %s.\n", mapPath.c_str());
    std::string_view line;
    std::vector<std::string_view> f;
    size_t columns = 0;
    while (in.next(line)) {
      splitBlanks(line, f);
      if (f.empty()) continue;
      // The first line with fields fixes the layout. If it has neither 3 nor 4 columns, columns
      // stays 0 and the size test below fails before f[columns - 1] is evaluated.
      if (columns == 0 && (f.size() == 3 || f.size() == 4)) columns = f.size();
      Variant v;
      if (f.size() != columns || !parseInt64(f[columns - 1], v.pos))
        trevasc::fatal("ERROR: Malformed line %ld in %s: expected chr, id, cM, position.\n", in.lineNumber(), mapPath.c_str());
      // A name is stored once per run of equal neighbours; one that returns later gets a second
      // entry, and the filter matches it by text.
      if (chrNames.empty() || chrNames.back() != f[0]) chrNames.emplace_back(f[0]);
      v.chr = uint32_t(chrNames.size() - 1);
      // An offset, not a pointer, since ids may move as it grows.
      v.idOff = uint32_t(ids.size());
      v.idLen = uint32_t(f[1].size());
      ids.insert(ids.end(), f[1].begin(), f[1].end());
      vars.push_back(v);
    }
  }
  const size_t nVar = vars.size();
  const size_t bytesPer = (nVar + 3) / 4;

  // .ped: the sample columns, then two alleles per variant. The calls are kept two bits each,
  // one row of bytes per sample, as codes of the alleles in the order they first appear.
  std::vector<InputSample>& samples = samples_.samples;
  alleles_.assign(nVar, PedAlleles());
  std::vector<PedAlleles>& alleles = alleles_;
  std::vector<uint8_t>& calls = calls_;
  {
    LineReader in;
    if (!in.openTable(pedPath)) trevasc::fatal("ERROR: Cannot open %s.\n", pedPath.c_str());
    std::string_view line;
    std::vector<std::string_view> f;
    while (in.next(line)) {
      splitBlanks(line, f);
      if (f.empty()) continue;
      if (f.size() != 6 + 2 * nVar)
        trevasc::fatal("ERROR: Malformed line %ld in %s: %zu columns, but 6 and two alleles for each of the %zu variants "
              "of %s make %zu.\n", in.lineNumber(), pedPath.c_str(), f.size(), nVar, mapPath.c_str(), 6 + 2 * nVar);
      samples.push_back(plinkSample(f));
      // The new row must start at zero, which is kMissing, because the calls are ORed into it. Its
      // address is taken after the resize, which may move the earlier rows.
      calls.resize(calls.size() + bytesPer, 0);
      uint8_t* row = calls.data() + calls.size() - bytesPer;
      for (size_t v = 0; v < nVar; ++v) {
        bool halfMissing = false;
        const PedAlleles::Call c = alleles[v].code(f[6 + 2 * v], f[7 + 2 * v], halfMissing);
        if (halfMissing)
          trevasc::fatal("ERROR: Line %ld of %s: the call '%.*s %.*s' of variant %.*s is half missing.\n", in.lineNumber(),
                pedPath.c_str(), int(f[6 + 2 * v].size()), f[6 + 2 * v].data(), int(f[7 + 2 * v].size()),
                f[7 + 2 * v].data(), int(vars[v].idLen), ids.data() + vars[v].idOff);
        // Variant 6 lands in byte 1 at shift 4, so kHet sets the bits 3 << 4.
        row[v >> 2] = uint8_t(row[v >> 2] | c << (2 * (v & 3)));
      }
    }
  }
  nameSamples(samples, pedPath);
  const size_t n = samples.size();

  samples_.selection = selectSamples(samples, true, lists.patients, lists.controls, lists.freqFrom, ".ped");
  samples_.rowOf.resize(n);
  for (size_t i = 0; i < n; ++i) samples_.rowOf[i] = int(i);
  // One code per sample without padding, as read() writes the codes singly.
  samples_.rowSize = n;
  samples_.kind = ".ped/.map";
}

void PedFileset::read(VariantSink& exp, const ReadFilters& filters) {
  const std::vector<Variant>& vars = vars_;
  const std::vector<std::string>& chrNames = chrNames_;
  const std::vector<char>& ids = ids_;
  const std::vector<PedAlleles>& alleles = alleles_;
  const std::vector<uint8_t>& calls = calls_;
  const size_t nVar = vars.size();
  const size_t bytesPer = (nVar + 3) / 4;
  const size_t n = samples_.samples.size();
  PlinkVariantFilter filter(exp, filters);

  // Allele A is the more common allele (the first to appear on a tie), as PLINK orders a
  // fileset it converts; an allele that never appears is written "0".
  static const uint8_t firstIsA[4] = {kNoCallCode, kAA, kBB, kAB};
  // Swaps the two homozygous codes for variants whose second allele is the more common; missing
  // and heterozygous calls are the same either way. The choice has to wait until now because the
  // counts are final only after the last sample.
  static const uint8_t secondIsA[4] = {kNoCallCode, kBB, kAA, kAB};
  for (size_t v = 0; v < nVar; ++v) {
    const PedAlleles& a = alleles[v];
    const bool first = a.firstIsA();
    // With counts 3 and 5, k is 1: the second allele becomes A and a kHomFirst call is written as
    // kBB.
    const int k = first ? 0 : 1;
    const std::string_view alleleA = a.known[k] ? std::string_view(a.allele[k]) : std::string_view("0");
    const std::string_view alleleB = a.known[1 - k] ? std::string_view(a.allele[1 - k]) : std::string_view("0");
    // Allele B goes first to match the .bim order that admit() expects.
    const Chrom* c = filter.admit(chrNames[vars[v].chr], vars[v].pos, a.multiAllelic, alleleB, alleleA);
    if (!c) continue;
    const uint8_t* decode = first ? firstIsA : secondIsA;
    uint8_t* row = exp.codeRow();
    const uint8_t* byte = calls.data() + (v >> 2);
    const int shift = int(2 * (v & 3));
    // Steps down one column of the matrix, a sample's row at a time: with 9 variants a row has 3
    // bytes, so variant 6 is read from bytes 1, 4, 7 and so on, at shift 4.
    for (size_t s = 0; s < n; ++s, byte += bytesPer) row[s] = decode[(*byte >> shift) & 3];
    exp.add(*c, vars[v].pos, std::string_view(ids.data() + vars[v].idOff, vars[v].idLen), alleleA, alleleB);
  }
}

}  // namespace trevasc
