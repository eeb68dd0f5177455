// The variants a format reader hands on, taken the one way for every consumer (see
// variantCollector.h).
#include "input/variantCollector.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>

#include "common/error.h"
#include "common/numberFormat.h"

namespace trevasc {

namespace {

// Takes variants in file order, checks that order, and keeps those with a valid position, a call
// in the frequency samples and a new ID. record() does the bookkeeping of a record read; a variant
// then goes either through add(), or through startBatch(), prepare() and addPrepared(), which
// separate the work on single variants from the steps that depend on order. Both ways meet in
// enterChromosome() and take(), which extend the chromosome blocks, taken_, ids_ and the ID table
// together. printSummary() reports the counts at the end.
uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

// Indexed by the skip reason, like skipped_, so the order here must follow the numbering of the
// reasons.
const char* const kReasonText[kReasons] = {
    "multi-allelic",
    "indel or symbolic allele",
    "chromosome Y",
    "mitochondrial",
    "other contig",
    "in a masked region",
    "position outside 1..2147483647",
    "no call in the frequency samples",
    "duplicate ID",
};

}  // namespace

// Replaces characters other than ASCII letters, digits, '.', '-' and '_', then makes the results
// distinct: "a b" and "a_b" become "a_b" and "a_b_2". The output keeps the order of the IDs, one
// name for each.
std::vector<std::string> genotypingFileNames(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  std::set<std::string> used;
  for (const std::string& id : ids) {
    std::string base;
    for (char ch : id) {
      bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
                ch == '-' || ch == '_';
      base += ok ? ch : '_';
    }
    // Keeps a name from being empty, "." or "..", or a hidden file: ".x" becomes "_.x".
    if (base.empty() || base[0] == '.') base.insert(base.begin(), '_');
    std::string name = base;
    // Each candidate is tested too, as a suffixed name may be another sample's own: "a_2", "a",
    // "a" give "a_2", "a", "a_3".
    for (int k = 2; used.count(name); ++k) name = base + "_" + std::to_string(k);
    used.insert(name);
    out.push_back(name);
  }
  return out;
}

void variantId(std::string_view rawId, const std::string& chrLabel, int64_t pos, std::string_view alleleA,
               std::string_view alleleB, std::string& out) {
  // Of several IDs joined by ';' only the first is used.
  size_t semi = rawId.find(';');
  if (semi != std::string_view::npos) rawId = rawId.substr(0, semi);
  bool digitsOnly = true;
  for (char ch : rawId)
    if (ch < '0' || ch > '9') { digitsOnly = false; break; }
  // A first line beginning with '#' or "::" would be refused or skipped as a header by the reader.
  const bool headerLike = !rawId.empty() && (rawId[0] == '#' || rawId[0] == ':');
  if (!rawId.empty() && rawId != "." && !digitsOnly && !headerLike && rawId.size() <= 255) {
    out.assign(rawId);
    return;
  }
  // The fallback is built from place and alleles, such as "1:12345:A:G" for label "1", so two
  // variants without usable IDs at one position still differ when their alleles do.
  out = chrLabel;
  out += ':';
  out += std::to_string(pos);
  out += ':';
  if (alleleA.size() + alleleB.size() <= 40) {
    out += alleleA;
    out += ':';
    out += alleleB;
  } else {
    // Long alleles are replaced by 'h' and 16 hex digits to keep the ID short. The ':' between
    // them is hashed as well, so "A" with "CG" and "AC" with "G" do not give the same text.
    std::string both(alleleA);
    both += ':';
    both += alleleB;
    char hex[24];
    std::snprintf(hex, sizeof hex, "h%016llx", (unsigned long long)fnv1a(both));
    out += hex;
  }
}

// Each subject has two alleles: 3 AA, 2 AB and 5 BB give 8 / 20 = 0.4. At least one count must be
// above 0, or this divides 0 by 0; add() and addPrepared() skip a variant without calls first.
double alleleAFrequency(long nAA, long nAB, long nBB) {
  return double(2 * nAA + nAB) / double(2 * (nAA + nAB + nBB));
}

std::string inputDescription(const std::string& input, const GenotypeSamples& samples) {
  char desc[512];
  std::snprintf(desc, sizeof desc, "Input: %s (%s, %zu samples)", input.c_str(), samples.kind.c_str(),
                samples.samples.size());
  return desc;
}

VariantCollector::VariantCollector(GeneticMap& map, std::vector<int> freqIndex, size_t codeRowSize, FILE* err,
                                   bool progress)
    : map_(map), freqIndex_(std::move(freqIndex)), err_(err), progress_(progress) {
  row_.assign(std::max<size_t>(codeRowSize, 1), 0);
  // The table size must stay a power of two, as slots are found by masking the hash with size - 1.
  idTable_.assign(1 << 16, 0);
}

VariantCollector::~VariantCollector() = default;

void VariantCollector::record(int contig, const char* contigName, int64_t pos) {
  ++read_;
  if (progress_ && read_ % 100000 == 0) {
    if (isatty(fileno(err_))) {
      std::fprintf(err_, "\rVariants read: %ld", read_);
      std::fflush(err_);  // a line without its end
    }
    else if (read_ % 1000000 == 0) std::fprintf(err_, "Variants read: %ld\n", read_);
  }
  // A contig may not come back once left. One with a negative number is not remembered, so its
  // return goes unnoticed here. Equal positions within a contig are accepted.
  if (contig != lastContig_) {
    if (contig >= 0 && size_t(contig) < contigSeen_.size() && contigSeen_[contig])
      fatal("ERROR: The input is not sorted: chromosome %s appears again after chromosome %s.\n", contigName,
            lastContigName_.c_str());
    if (contig >= 0) {
      if (size_t(contig) >= contigSeen_.size()) contigSeen_.resize(contig + 1, 0);
      contigSeen_[contig] = 1;
    }
    lastContig_ = contig;
    lastContigName_ = contigName;
  } else if (pos < lastPos_) {
    fatal("ERROR: The input is not sorted: %s:%lld comes after %s:%lld.\n", contigName, (long long)pos,
          lastContigName_.c_str(), (long long)lastPos_);
  }
  lastPos_ = pos;
}

void VariantCollector::expectVariants(size_t n) {
  taken_.reserve(n);
  ids_.reserve(n * 12);
  size_t slots = idTable_.size();
  while (slots < 2 * n + 2) slots *= 2;
  // The table is replaced only while no variant is taken, because entries already in it would be
  // lost.
  if (slots > idTable_.size() && taken_.empty()) idTable_.assign(slots, 0);
}

// Looks the ID up and, when it is new, enters it under `index` in the same pass. After a false
// return the caller must append that variant to taken_ at exactly this index, since later lookups
// read the ID back through it.
bool VariantCollector::idSeen(std::string_view id, uint64_t hash, uint32_t index) {
  // At most half the slots are ever filled, so a probe always meets an empty one and ends. The
  // first table of 65,536 slots doubles when the 32,769th variant comes.
  if ((taken_.size() + 1) * 2 > idTable_.size()) {
    std::vector<uint64_t> bigger(idTable_.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (uint64_t entry : idTable_) {
      if (!entry) continue;
      // An entry holds only the high half of the hash, while the slot comes from the low bits, so
      // the hash is computed again from the stored ID.
      size_t h = fnv1a(this->id(taken_[uint32_t(entry) - 1])) & mask;
      while (bigger[h]) h = (h + 1) & mask;
      bigger[h] = entry;
    }
    idTable_.swap(bigger);
  }
  // An entry: the hash's high half, then the variant's index + 1 (0: empty); an ID is compared
  // only where the high halves agree.
  const size_t mask = idTable_.size() - 1;
  const uint64_t tag = hash & 0xffffffff00000000ull;
  size_t h = hash & mask;
  while (const uint64_t entry = idTable_[h]) {
    if ((entry & 0xffffffff00000000ull) == tag && this->id(taken_[uint32_t(entry) - 1]) == id) return true;
    h = (h + 1) & mask;
  }
  idTable_[h] = tag | (uint64_t(index) + 1);
  return false;
}

// Works on the chromosome, not the contig name as record() does: two names of one chromosome share
// a key and continue the same block. A new key selects its genetic map and opens a block, which
// take() relies on.
void VariantCollector::enterChromosome(const Chrom& c, int64_t pos) {
  const int key = c.key();
  if (key != curKey_) {
    if (c.kind == ChromKind::X ? xSeen_ : (size_t(key) < keySeen_.size() && keySeen_[key]))
      fatal("ERROR: The input is not sorted: chromosome %s appears again after chromosome %s.\n", c.label().c_str(),
            blocks_.back().label.c_str());
    if (c.kind == ChromKind::X) xSeen_ = true;
    else {
      if (size_t(key) >= keySeen_.size()) keySeen_.resize(key + 1, 0);
      keySeen_[key] = 1;
    }
    curMap_ = &map_.forChromosome(c);
    curKey_ = key;
    curPos_ = 0;
    // The block starts empty, with begin equal to end; take() moves the end on with each variant
    // kept.
    blocks_.push_back(ChromosomeBlock{c, c.label(), lastContigName_, taken_.size(), taken_.size()});
  }
  // Two contig names of one chromosome ("1", then "chr1") must still come in position order.
  if (pos < curPos_)
    fatal("ERROR: The input is not sorted: %s:%lld comes after %s:%lld.\n", blocks_.back().label.c_str(),
          (long long)pos, blocks_.back().label.c_str(), (long long)curPos_);
  curPos_ = pos;
}

// Needs enterChromosome() to have run for this variant, for the map and the block, and a position
// already checked to fit 32 bits. A duplicate ID is counted as skipped and changes neither taken_
// nor the block, so the first variant with an ID wins.
bool VariantCollector::take(int64_t pos, std::string_view id, uint64_t hash, const long counts[4]) {
  if (idSeen(id, hash, uint32_t(taken_.size()))) {
    skip(kDuplicateId);
    return false;
  }
  TakenVariant v;
  v.pos = int32_t(pos);
  v.freq = alleleAFrequency(counts[kAA], counts[kAB], counts[kBB]);
  v.cM = writtenGeneticPosition(curMap_->at(pos));
  // An offset, not a pointer, because ids_ may move its bytes when it grows.
  v.idOff = ids_.size();
  v.idLen = uint32_t(id.size());
  ids_.insert(ids_.end(), id.begin(), id.end());
  taken_.push_back(v);
  blocks_.back().end = taken_.size();
  return true;
}

// Expects the variant's genotype codes in row_ beforehand. The position and call checks come
// before enterChromosome(), so a variant they refuse opens no block.
void VariantCollector::add(const Chrom& c, int64_t pos, std::string_view rawId, std::string_view alleleA,
                           std::string_view alleleB) {
  if (pos < 1 || pos > INT32_MAX) {
    skip(kPosition);
    return;
  }
  long n[4] = {0, 0, 0, 0};
  // Only the frequency samples are counted here, so a variant called in other samples alone is
  // skipped as having no call.
  for (int i : freqIndex_) ++n[row_[i]];
  if (n[kAA] + n[kAB] + n[kBB] == 0) {
    skip(kNoCall);
    return;
  }
  enterChromosome(c, pos);
  // The ID may need the chromosome's label, which is that of the block just entered.
  variantId(rawId, blocks_.back().label, pos, alleleA, alleleB, idTmp_);
  // Codes are kept only for a variant taken, so the kept code rows stay in step with taken_.
  if (take(pos, idTmp_, fnv1a(idTmp_), n)) keepCodes(row_.data());
}

// Must precede the prepare() calls of a batch: it empties the parts' ID text, which the slots of
// the batch before still point into by offset.
void VariantCollector::startBatch(size_t slots, size_t parts) {
  prepared_.resize(slots);
  if (parts_.size() < parts) parts_.resize(parts);
  for (PreparedPart& p : parts_) p.ids.clear();
  reserveBatch(slots);
}

// Does the work that does not depend on file order: counts, ID, hash and a copy of the codes. It
// writes only to its part's scratch and its slot, so calls that differ in both do not touch each
// other's data. Refusals are left to addPrepared().
void VariantCollector::prepare(size_t part, size_t slot, const Chrom& c, int64_t pos, std::string_view rawId,
                               std::string_view alleleA, std::string_view alleleB, const uint8_t* codes) {
  PreparedPart& scratch = parts_[part];
  PreparedVariant& v = prepared_[slot];
  v.pos = pos;
  v.counts[0] = v.counts[1] = v.counts[2] = v.counts[3] = 0;
  for (int i : freqIndex_) ++v.counts[codes[i]];
  // The label is built again only when the chromosome changes within this part.
  if (c.key() != scratch.key) {
    scratch.key = c.key();
    scratch.label = c.label();
  }
  variantId(rawId, scratch.label, pos, alleleA, alleleB, scratch.id);
  v.idHash = fnv1a(scratch.id);
  v.part = uint32_t(part);
  v.idOff = uint32_t(scratch.ids.size());
  v.idLen = uint32_t(scratch.id.size());
  scratch.ids.insert(scratch.ids.end(), scratch.id.begin(), scratch.id.end());
  prepareCodes(slot, codes);
}

// Finishes what prepare() began, with the same checks in the same order as add(). Slots must be
// handed over in file order, since enterChromosome() ends the run when a position goes back.
void VariantCollector::addPrepared(const Chrom& c, size_t slot) {
  // The ID table's entry of a variant a few ahead, fetched while this one is taken.
  constexpr size_t kAhead = 16;
  // This is only a hint: if the table grows before that slot's turn, the fetch is wasted but the
  // result is the same.
  if (slot + kAhead < prepared_.size())
    __builtin_prefetch(idTable_.data() + (prepared_[slot + kAhead].idHash & (idTable_.size() - 1)));
  const PreparedVariant& v = prepared_[slot];
  if (v.pos < 1 || v.pos > INT32_MAX) {
    skip(kPosition);
    return;
  }
  if (v.counts[kAA] + v.counts[kAB] + v.counts[kBB] == 0) {
    skip(kNoCall);
    return;
  }
  enterChromosome(c, v.pos);
  const std::string_view id(parts_[v.part].ids.data() + v.idOff, v.idLen);
  if (take(v.pos, id, v.idHash, v.counts)) keepPrepared(slot);
}

void VariantCollector::reserveBatch(size_t slots) {
  // The rows lie one after another, slot times row size apart; the buffer only grows, so later
  // batches reuse it.
  if (preparedCodes_.size() < slots * row_.size()) preparedCodes_.resize(slots * row_.size());
}

void VariantCollector::prepareCodes(size_t slot, const uint8_t* codes) {
  const size_t n = row_.size();
  std::memcpy(preparedCodes_.data() + slot * n, codes, n);
}

void VariantCollector::keepPrepared(size_t slot) { keepCodes(preparedCodes_.data() + slot * row_.size()); }

// Blocks left empty, as when all their variants were duplicates, are dropped. Only the blocks are
// sorted by chromosome key; their begin and end still index taken_, which stays in file order.
std::vector<ChromosomeBlock> VariantCollector::blocksInOrder() const {
  std::vector<ChromosomeBlock> order;
  for (const ChromosomeBlock& b : blocks_)
    if (b.end > b.begin) order.push_back(b);
  std::stable_sort(order.begin(), order.end(),
                   [](const ChromosomeBlock& a, const ChromosomeBlock& b) { return a.chrom.key() < b.chrom.key(); });
  return order;
}

void VariantCollector::endProgress() {
  // Ends the terminal's progress line, which was written without a line end; below 100,000 records
  // none was written.
  if (progress_ && read_ >= 100000 && isatty(fileno(err_))) std::fprintf(err_, "\n");
}

// The counts go to `e`; each warning is both written to `warningsOut` and returned, so the caller
// can use its text again. Skip reasons that never occurred and filters that are off get no line.
std::vector<std::string> VariantCollector::printSummary(FILE* e, FILE* warningsOut, const SampleSummary& s) const {
  std::vector<std::string> warnings;
  std::fprintf(e, "%s\n", s.inputDescription.c_str());
  std::fprintf(e, "Genetic map: %s\n", map_.location().c_str());
  if (s.mask)
    std::fprintf(e, "Mask: %s (%zu region%s)\n", s.mask->path().c_str(), s.mask->regionCount(),
                 s.mask->regionCount() == 1 ? "" : "s");
  auto count = [e](const std::string& label, long value) { std::fprintf(e, "%-44s%10ld\n", label.c_str(), value); };
  count("Variants read", read_);
  count("  exported", long(taken_.size()));
  for (int r = 0; r < kReasons; ++r)
    if (skipped_[r]) count(std::string("  skipped, ") + kReasonText[r], skipped_[r]);
  const CallFilters& f = s.callFilters;
  if (f.any()) {
    std::fprintf(e, "Calls set to no-call\n");
    if (f.minQuality > 0) count("  GQ below " + std::to_string(f.minQuality), s.calls.lowQuality);
    if (f.minDepth > 0) count("  DP below " + std::to_string(f.minDepth), s.calls.lowDepth);
    if (f.balanceOn) count("  heterozygous, AD outside " + balanceRangeText(f), s.calls.offBalance);
    // Records that lack a filter's field are reported, as the filter had nothing to judge their
    // calls by.
    auto without = [warningsOut, &warnings](long records, const char* field) {
      if (records == 0) return;
      warnings.push_back(trevasc::formatText("WARNING: %ld record%s without %s: %s calls were kept.\n", records,
                                             records == 1 ? "" : "s", field, records == 1 ? "its" : "their"));
      std::fputs(warnings.back().c_str(), warningsOut);
    };
    if (f.minQuality > 0) without(s.calls.recordsWithoutQuality, "GQ");
    if (f.minDepth > 0) without(s.calls.recordsWithoutDepth, "DP");
    if (f.balanceOn) without(s.calls.recordsWithoutAlleleDepth, "AD");
  }
  if (!taken_.empty()) {
    const std::vector<ChromosomeBlock> order = blocksInOrder();
    std::fprintf(e, "Exported per chromosome:");
    for (size_t i = 0; i < order.size(); ++i)
      std::fprintf(e, "%s %s (%zu)", i ? "," : "", order[i].label.c_str(), order[i].end - order[i].begin);
    std::fprintf(e, "\n");
  }
  count("Samples in the input", long(s.inputSamples));
  count("  exported as patients", long(s.patients));
  count("  exported as controls", long(s.controls));
  std::fprintf(e, "Pools from %s\n", s.poolsFrom.c_str());
  std::fprintf(e, "Allele frequencies from %s\n", s.freqFrom.c_str());
  return warnings;
}

}  // namespace trevasc
