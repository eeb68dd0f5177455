// The writer of trevasc-import: the genotyping files, the annotation, the analysis file and the
// summary from what the format readers hand on (see exporter.h).
#include "exporter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include "common/error.h"
#include "common/outputFolder.h"

namespace imp {

namespace {

uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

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

// Padded to a fixed width so that every call can be copied with one 6-byte move.
const char kCallText[4][8] = {"NoCall", "AA\0\0\0\0", "BB\0\0\0\0", "AB\0\0\0\0"};
const size_t kCallLen[4] = {6, 2, 2, 2};

// Creates (or appends to) an output file, never through a link planted under its name.
void writeAll(const std::string& path, trevasc::OutputFolder::Mode mode, const char* data, size_t n) {
  FILE* f = trevasc::createOutputStream(path, mode);
  if (!f) trevasc::fatal("ERROR: Cannot write %s: %s.\n", path.c_str(), std::strerror(errno));
  bool ok = std::fwrite(data, 1, n, f) == n;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) trevasc::fatal("ERROR: Cannot write %s: %s.\n", path.c_str(), std::strerror(errno));
}

}  // namespace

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
    if (base.empty() || base[0] == '.') base.insert(base.begin(), '_');
    std::string name = base;
    for (int k = 2; used.count(name); ++k) name = base + "_" + std::to_string(k);
    used.insert(name);
    out.push_back(name);
  }
  return out;
}

bool makeDirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirs(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

void variantId(std::string_view rawId, const std::string& chrLabel, int64_t pos, std::string_view alleleA,
               std::string_view alleleB, std::string& out) {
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
  out = chrLabel;
  out += ':';
  out += std::to_string(pos);
  out += ':';
  if (alleleA.size() + alleleB.size() <= 40) {
    out += alleleA;
    out += ':';
    out += alleleB;
  } else {
    std::string both(alleleA);
    both += ':';
    both += alleleB;
    char hex[24];
    std::snprintf(hex, sizeof hex, "h%016llx", (unsigned long long)fnv1a(both));
    out += hex;
  }
}

double alleleAFrequency(long nAA, long nAB, long nBB) {
  return double(2 * nAA + nAB) / double(2 * (nAA + nAB + nBB));
}

Exporter::Exporter(ExportSetup setup, GeneticMap& map) : s_(std::move(setup)), map_(map) {
  row_.assign(std::max<size_t>(s_.codeRowSize, 1), 0);
  size_t n = std::max<size_t>(s_.exportNames.size(), 1);
  blockCap_ = std::clamp<size_t>((size_t(64) << 20) / n, 1024, 262144);
  codes_.assign(blockCap_ * s_.exportNames.size(), 0);
  fileNames_ = genotypingFileNames(s_.exportNames);
  idTable_.assign(1 << 16, 0);
}

Exporter::~Exporter() = default;

std::string Exporter::path(const std::string& name) const { return s_.outDir + "/" + name; }

void Exporter::record(int contig, const char* contigName, int64_t pos) {
  ++read_;
  if (s_.progress && read_ % 100000 == 0) {
    if (isatty(fileno(s_.err))) {
      std::fprintf(s_.err, "\rVariants read: %ld", read_);
      std::fflush(s_.err);  // a line without its end
    }
    else if (read_ % 1000000 == 0) std::fprintf(s_.err, "Variants read: %ld\n", read_);
  }
  if (contig != lastContig_) {
    if (contig >= 0 && size_t(contig) < contigSeen_.size() && contigSeen_[contig])
      trevasc::fatal("ERROR: The input is not sorted: chromosome %s appears again after chromosome %s.\n", contigName,
            lastContigName_.c_str());
    if (contig >= 0) {
      if (size_t(contig) >= contigSeen_.size()) contigSeen_.resize(contig + 1, 0);
      contigSeen_[contig] = 1;
    }
    lastContig_ = contig;
    lastContigName_ = contigName;
  } else if (pos < lastPos_) {
    trevasc::fatal("ERROR: The input is not sorted: %s:%lld comes after %s:%lld.\n", contigName, (long long)pos,
          lastContigName_.c_str(), (long long)lastPos_);
  }
  lastPos_ = pos;
}

bool Exporter::idSeen(std::string_view id, uint32_t recordIndex) {
  if ((recs_.size() + 1) * 2 > idTable_.size()) {
    std::vector<uint32_t> bigger(idTable_.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (uint32_t v : idTable_) {
      if (!v) continue;
      const Record& r = recs_[v - 1];
      size_t h = fnv1a(std::string_view(ids_.data() + r.idOff, r.idLen)) & mask;
      while (bigger[h]) h = (h + 1) & mask;
      bigger[h] = v;
    }
    idTable_.swap(bigger);
  }
  const size_t mask = idTable_.size() - 1;
  size_t h = fnv1a(id) & mask;
  while (uint32_t v = idTable_[h]) {
    const Record& r = recs_[v - 1];
    if (std::string_view(ids_.data() + r.idOff, r.idLen) == id) return true;
    h = (h + 1) & mask;
  }
  idTable_[h] = recordIndex + 1;
  return false;
}

void Exporter::add(const Chrom& c, int64_t pos, std::string_view rawId, std::string_view alleleA,
                   std::string_view alleleB) {
  if (pos < 1 || pos > INT32_MAX) {
    skip(kPosition);
    return;
  }
  long n[4] = {0, 0, 0, 0};
  for (int i : s_.freqIndex) ++n[row_[i]];
  if (n[kAA] + n[kAB] + n[kBB] == 0) {
    skip(kNoCall);
    return;
  }
  const int key = c.key();
  if (key != curKey_) {
    if (c.kind == ChromKind::X ? xSeen_ : (size_t(key) < keySeen_.size() && keySeen_[key]))
      trevasc::fatal("ERROR: The input is not sorted: chromosome %s appears again after chromosome %s.\n", c.label().c_str(),
            blocks_.back().label.c_str());
    if (c.kind == ChromKind::X) xSeen_ = true;
    else {
      if (size_t(key) >= keySeen_.size()) keySeen_.resize(key + 1, 0);
      keySeen_[key] = 1;
    }
    curMap_ = &map_.forChromosome(c);
    curKey_ = key;
    curPos_ = 0;
    blocks_.push_back(Block{key, c.label(), lastContigName_, recs_.size(), recs_.size()});
  }
  // Two contig names of one chromosome ("1", then "chr1") must still come in position order.
  if (pos < curPos_)
    trevasc::fatal("ERROR: The input is not sorted: %s:%lld comes after %s:%lld.\n", blocks_.back().label.c_str(),
          (long long)pos, blocks_.back().label.c_str(), (long long)curPos_);
  curPos_ = pos;
  variantId(rawId, blocks_.back().label, pos, alleleA, alleleB, idTmp_);
  // The ID goes into the store first so that the table can point at it.
  Record r;
  r.pos = int32_t(pos);
  r.freq = alleleAFrequency(n[kAA], n[kAB], n[kBB]);
  r.cM = writtenGeneticPosition(curMap_->at(pos));
  r.idOff = ids_.size();
  r.idLen = uint32_t(idTmp_.size());
  if (idSeen(idTmp_, uint32_t(recs_.size()))) {
    skip(kDuplicateId);
    return;
  }
  ids_.insert(ids_.end(), idTmp_.begin(), idTmp_.end());
  recs_.push_back(r);
  blocks_.back().end = recs_.size();
  const size_t nExp = s_.exportIndex.size();
  uint8_t* col = codes_.data() + blockCount_;
  for (size_t j = 0; j < nExp; ++j) col[j * blockCap_] = row_[s_.exportIndex[j]];
  if (++blockCount_ == blockCap_) flush();
}

void Exporter::flush() {
  if (blockCount_ == 0) return;
  if (!flushedOnce_ && !makeDirs(path("genotypes")))
    trevasc::fatal("ERROR: Cannot create the folder %s.\n", path("genotypes").c_str());
  size_t bytes = 0;
  for (size_t v = 0; v < blockCount_; ++v) bytes += recs_[blockFirst_ + v].idLen + 8;
  outBuf_.resize(bytes);
  for (size_t j = 0; j < s_.exportIndex.size(); ++j) {
    char* o = outBuf_.data();
    const uint8_t* code = codes_.data() + j * blockCap_;
    for (size_t v = 0; v < blockCount_; ++v) {
      const Record& r = recs_[blockFirst_ + v];
      std::memcpy(o, ids_.data() + r.idOff, r.idLen);
      o += r.idLen;
      *o++ = '\t';
      const uint8_t k = code[v];
      std::memcpy(o, kCallText[k], 6);
      o += kCallLen[k];
      *o++ = '\n';
    }
    writeAll(path("genotypes/" + fileNames_[j] + ".txt"), flushedOnce_ ? trevasc::OutputFolder::Mode::append : trevasc::OutputFolder::Mode::create, outBuf_.data(),
             size_t(o - outBuf_.data()));
  }
  flushedOnce_ = true;
  blockFirst_ += blockCount_;
  blockCount_ = 0;
}

void Exporter::finish(const CallFilterCounts& calls) {
  calls_ = calls;
  if (s_.progress && read_ >= 100000 && isatty(fileno(s_.err))) std::fprintf(s_.err, "\n");
  flush();
  if (recs_.empty()) {
    printSummary();
    trevasc::fatal("ERROR: No variant left to export.\n");
  }
  // Annotation: chromosomes in ascending order, X last.
  std::vector<Block> order;
  for (const Block& b : blocks_)
    if (b.end > b.begin) order.push_back(b);
  std::stable_sort(order.begin(), order.end(), [](const Block& a, const Block& b) { return a.key < b.key; });
  std::vector<char> out;
  out.reserve(recs_.size() * 48 + ids_.size());
  char line[128];
  for (const Block& b : order) {
    for (size_t i = b.begin; i < b.end; ++i) {
      const Record& r = recs_[i];
      int n = std::snprintf(line, sizeof line, "%s\t%d\t%.6f\t", b.label.c_str(), r.pos, r.freq);
      out.insert(out.end(), line, line + n);
      out.insert(out.end(), ids_.data() + r.idOff, ids_.data() + r.idOff + r.idLen);
      n = std::snprintf(line, sizeof line, "\t%.6f\n", r.cM);
      out.insert(out.end(), line, line + n);
    }
  }
  const bool hasX = xSeen_ && !order.empty() && order.back().key == Chrom{ChromKind::X, 0}.key();
  if (s_.reserveX && !hasX) {
    static const char placeholder[] = "Y\t1\t0.500000\tX-slot-placeholder\t0.000001\n";
    out.insert(out.end(), placeholder, placeholder + sizeof placeholder - 1);
  }
  writeAll(path("annotation.txt"), trevasc::OutputFolder::Mode::create, out.data(), out.size());

  // Analysis file: pools, output folder and the default settings.
  if (!makeDirs(path("results"))) trevasc::fatal("ERROR: Cannot create the folder %s.\n", path("results").c_str());
  std::string a = "::annotation file\n" + path("annotation.txt") + "\n::excluded area file\n::target area file\n";
  a += "::patient pool\n";
  for (size_t j = 0; j < s_.nPatients; ++j) a += path("genotypes/" + fileNames_[j] + ".txt") + "\n";
  a += "::control pool\n";
  for (size_t j = s_.nPatients; j < s_.nPatients + s_.nControls; ++j)
    a += path("genotypes/" + fileNames_[j] + ".txt") + "\n";
  char rate[32];
  std::snprintf(rate, sizeof rate, "%g", s_.screeningRate);
  a += "::output directory\n" + path("results") + "\n::use large gap\nYES\n::suspected genotyping error rate\n";
  a += std::string(rate) + "\n";
  // The recommended minimum size of an RHS (README, "Minimum size of an RHS"): runs of a few
  // SNPs across a jump of the genetic map are no RHS; the lone heterozygous calls an RHS may
  // hold, so that a genotyping error left by the screening does not cut a run, each with 15 SNPs
  // on both sides; the length in kb that passes the cutoff, for long runs where the map is flat;
  // and runs that go on across large gaps (a centromere), their kb counted without them.
  a += "::minimum SNPs per RHS\n50\n::minimum kb per RHS\n300\n::heterozygous calls per RHS\n10\n"
       "::heterozygous call margin\n15\n::RHS length in kb that passes the cutoff\n3000\n"
       "::RHSs cross large gaps\nYES\n";
  // The input's own names where they carry a prefix ("chr7"), for the result tables, tracks and
  // report of trevasc; the annotation keeps the numbers.
  std::string names;
  for (const Block& b : order)
    if (hasChromosomePrefix(b.inputName)) names += b.label + "\t" + b.inputName + "\n";
  if (!names.empty()) a += "::chromosome names\n" + names;
  writeAll(path("analysis.txt"), trevasc::OutputFolder::Mode::create, a.data(), a.size());

  printSummary();
  std::fprintf(s_.err, "Written: %s, %s and %zu genotyping files in %s\n", path("annotation.txt").c_str(),
               path("analysis.txt").c_str(), s_.exportNames.size(), path("genotypes").c_str());
  if (hasX && order.size() == 1)
    std::fprintf(s_.err, "WARNING: Only X-chromosome variants were exported; trevasc and pellun analyse the "
                         "chromosomes below X only and will stop on this annotation.\n");
  // The programs take the highest chromosome slot as X.
  if (!hasX) {
    std::string analysed, highest = order.back().label;
    for (size_t i = 0; i < order.size(); ++i) {
      if (!s_.reserveX && i + 1 == order.size()) break;
      if (!analysed.empty()) analysed += ", ";
      analysed += order[i].label;
    }
    if (s_.reserveX) {
      std::fprintf(s_.err,
                   "X slot: reserved by a placeholder line (chromosome Y, which trevasc and pellun do not store); "
                   "chromosomes analysed: %s\n", analysed.c_str());
    } else {
      std::fprintf(s_.err,
                   "WARNING: No X-chromosome variant was exported. trevasc and pellun take the highest chromosome "
                   "as X, so chromosome %s%s would not be analysed. Run again with --reserve-x to add a "
                   "placeholder line that keeps the X slot free.\n",
                   highest.c_str(), analysed.empty() ? ", the only one exported," : "");
    }
  }
}

void Exporter::printSummary() {
  FILE* e = s_.err;
  std::fprintf(e, "%s\n", s_.inputDescription.c_str());
  std::fprintf(e, "Genetic map: %s\n", map_.location().c_str());
  if (s_.mask)
    std::fprintf(e, "Mask: %s (%zu region%s)\n", s_.mask->path().c_str(), s_.mask->regionCount(),
                 s_.mask->regionCount() == 1 ? "" : "s");
  auto count = [e](const std::string& label, long value) { std::fprintf(e, "%-44s%10ld\n", label.c_str(), value); };
  count("Variants read", read_);
  count("  exported", long(recs_.size()));
  for (int r = 0; r < kReasons; ++r)
    if (skipped_[r]) count(std::string("  skipped, ") + kReasonText[r], skipped_[r]);
  const CallFilters& f = s_.callFilters;
  if (f.any()) {
    std::fprintf(e, "Calls set to no-call\n");
    if (f.minQuality > 0) count("  GQ below " + std::to_string(f.minQuality), calls_.lowQuality);
    if (f.minDepth > 0) count("  DP below " + std::to_string(f.minDepth), calls_.lowDepth);
    if (f.balanceOn) count("  heterozygous, AD outside " + balanceRangeText(f), calls_.offBalance);
    auto without = [e](long records, const char* field) {
      if (records)
        std::fprintf(e, "WARNING: %ld record%s without %s: %s calls were kept.\n", records,
                     records == 1 ? "" : "s", field, records == 1 ? "its" : "their");
    };
    if (f.minQuality > 0) without(calls_.recordsWithoutQuality, "GQ");
    if (f.minDepth > 0) without(calls_.recordsWithoutDepth, "DP");
    if (f.balanceOn) without(calls_.recordsWithoutAlleleDepth, "AD");
  }
  if (!recs_.empty()) {
    std::vector<Block> order;
    for (const Block& b : blocks_)
      if (b.end > b.begin) order.push_back(b);
    std::stable_sort(order.begin(), order.end(), [](const Block& a, const Block& b) { return a.key < b.key; });
    std::fprintf(e, "Exported per chromosome:");
    for (size_t i = 0; i < order.size(); ++i)
      std::fprintf(e, "%s %s (%zu)", i ? "," : "", order[i].label.c_str(), order[i].end - order[i].begin);
    std::fprintf(e, "\n");
  }
  count("Samples in the input", long(s_.nInputSamples));
  count("  exported as patients", long(s_.nPatients));
  count("  exported as controls", long(s_.nControls));
  std::fprintf(e, "Pools from %s\n", s_.poolsFrom.c_str());
  std::fprintf(e, "Allele frequencies from %s\n", s_.freqFrom.c_str());
}

}  // namespace imp
