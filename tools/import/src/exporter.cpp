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
#include "input/analysisFile.h"

namespace imp {

namespace {

// Padded to a fixed width so that every call can be copied with one 6-byte move.
const char kCallText[4][8] = {"NoCall", "AA\0\0\0\0", "BB\0\0\0\0", "AB\0\0\0\0"};
// The real lengths. After "AA" the output advances by 2, and the newline and the next row
// overwrite the padding.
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

// Creates missing parents first: for "a/b/c" it recurses to "a", then makes "a/b" and "a/b/c". An
// existing path that is not a directory gives false. EEXIST is accepted if a directory appeared
// between the check and mkdir.
bool makeDirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirs(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

Exporter::Exporter(ExportSetup setup, GeneticMap& map)
    : VariantCollector(map, setup.freqIndex, setup.codeRowSize, setup.err, setup.progress), s_(std::move(setup)) {
  size_t n = std::max<size_t>(s_.exportNames.size(), 1);
  blockCap_ = std::clamp<size_t>((size_t(64) << 20) / n, 1024, 262144);
  codes_.assign(blockCap_ * s_.exportNames.size(), 0);
  fileNames_ = genotypingFileNames(s_.exportNames);
}

Exporter::~Exporter() = default;

std::string Exporter::path(const std::string& name) const { return s_.outDir + "/" + name; }

void Exporter::keepCodes(const uint8_t* row) {
  const size_t nExp = s_.exportIndex.size();
  uint8_t* col = codes_.data() + blockCount_;
  for (size_t j = 0; j < nExp; ++j) col[j * blockCap_] = row[s_.exportIndex[j]];
  if (++blockCount_ == blockCap_) flush();
}

SampleSummary Exporter::sampleSummary() const {
  return SampleSummary{s_.inputDescription, s_.nInputSamples, s_.nPatients, s_.nControls,
                       s_.poolsFrom,        s_.freqFrom,       s_.callFilters, calls_, s_.mask};
}

void Exporter::flush() {
  if (blockCount_ == 0) return;
  if (!flushedOnce_ && !makeDirs(path("genotypes")))
    trevasc::fatal("ERROR: Cannot create the folder %s.\n", path("genotypes").c_str());
  size_t bytes = 0;
  for (size_t v = 0; v < blockCount_; ++v) bytes += variants()[blockFirst_ + v].idLen + 8;
  outBuf_.resize(bytes);
  for (size_t j = 0; j < s_.exportIndex.size(); ++j) {
    char* o = outBuf_.data();
    const uint8_t* code = codes_.data() + j * blockCap_;
    for (size_t v = 0; v < blockCount_; ++v) {
      const std::string_view id = this->id(variants()[blockFirst_ + v]);
      std::memcpy(o, id.data(), id.size());
      o += id.size();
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
  endProgress();
  flush();
  if (variants().empty()) {
    printSummary(s_.err, s_.err, sampleSummary());
    trevasc::fatal("ERROR: No variant left to export.\n");
  }
  // Annotation: chromosomes in ascending order, X last.
  const std::vector<ChromosomeBlock> order = blocksInOrder();
  std::vector<char> out;
  out.reserve(variants().size() * 64);
  char line[128];
  for (const ChromosomeBlock& b : order) {
    for (size_t i = b.begin; i < b.end; ++i) {
      const TakenVariant& r = variants()[i];
      int n = std::snprintf(line, sizeof line, "%s\t%d\t%.6f\t", b.label.c_str(), r.pos, r.freq);
      out.insert(out.end(), line, line + n);
      const std::string_view id = this->id(r);
      out.insert(out.end(), id.begin(), id.end());
      n = std::snprintf(line, sizeof line, "\t%.6f\n", r.cM);
      out.insert(out.end(), line, line + n);
    }
  }
  const bool hasX = xTaken() && !order.empty() && order.back().chrom.kind == ChromKind::X;
  if (s_.reserveX && !hasX) {
    static const char placeholder[] = "Y\t1\t0.500000\tX-slot-placeholder\t0.000001\n";
    out.insert(out.end(), placeholder, placeholder + sizeof placeholder - 1);
  }
  writeAll(path("annotation.txt"), trevasc::OutputFolder::Mode::create, out.data(), out.size());

  // Analysis file: pools, output folder and the default settings.
  if (!makeDirs(path("results"))) trevasc::fatal("ERROR: Cannot create the folder %s.\n", path("results").c_str());
  // Paths relative to the analysis file (and so to the output folder), which trevasc takes
  // from the file's folder wherever it runs.
  std::string a = "::paths relative to the analysis file\nYES\n::annotation file\nannotation.txt\n"
                  "::excluded area file\n::target area file\n";
  a += "::patient pool\n";
  for (size_t j = 0; j < s_.nPatients; ++j) a += "genotypes/" + fileNames_[j] + ".txt\n";
  a += "::control pool\n";
  for (size_t j = s_.nPatients; j < s_.nPatients + s_.nControls; ++j) a += "genotypes/" + fileNames_[j] + ".txt\n";
  a += "::output directory\nresults\n";
  // The recommended minimum size of an RHS (README, "Minimum size of an RHS"), the lone
  // heterozygous calls and the pass length: the same defaults as a run read straight in.
  a += trevasc::importedSettingsText(s_.screeningRate);
  // The input's own names where they carry a prefix ("chr7"), for the result tables, tracks and
  // report of trevasc; the annotation keeps the numbers.
  std::string names;
  for (const ChromosomeBlock& b : order)
    if (hasChromosomePrefix(b.inputName)) names += b.label + "\t" + b.inputName + "\n";
  if (!names.empty()) a += "::chromosome names\n" + names;
  writeAll(path("analysis.txt"), trevasc::OutputFolder::Mode::create, a.data(), a.size());

  printSummary(s_.err, s_.err, sampleSummary());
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

}  // namespace imp
