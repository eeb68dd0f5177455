// Genetic maps: the files a map location names, their points in any of the
// layouts, and the interpolation between the points (see geneticMap.h).
#include "input/geneticMap.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "common/error.h"
#include "input/textFields.h"
#include "input/lineReader.h"

namespace trevasc {

const char kKnownMapLayouts[] =
    "pos-chr-cM (pos chr cM), pos-rate-cM (position rate cM, one chromosome a file, named in the file name as in "
    "chr7.txt), chr-pos-rate-cM (chr position rate cM), plink-map (chr id cM bp), plink-bim (chr id cM bp allele "
    "allele)";

// An unknown name, "auto" among them, returns false and leaves the layout as the caller had it.
bool parseMapLayout(const std::string& name, MapLayout& layout) {
  if (name == "pos-chr-cM") layout = MapLayout::PosChrCm;
  else if (name == "pos-rate-cM") layout = MapLayout::PosRateCm;
  else if (name == "chr-pos-rate-cM") layout = MapLayout::ChrPosRateCm;
  else if (name == "plink-map") layout = MapLayout::PlinkMap;
  else if (name == "plink-bim") layout = MapLayout::PlinkBim;
  else return false;
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isChromosomePattern(const std::string& location) { return location.find("{chr}") != std::string::npos; }

std::string chromosomeFile(const std::string& pattern, const std::string& label) {
  std::string path = pattern;
  // Every "{chr}" is replaced, so "chr{chr}/map{chr}.txt" with label 7 gives "chr7/map7.txt". The
  // search restarts at the front each time, so the loop ends only because a label never contains
  // "{chr}" itself.
  for (size_t at; (at = path.find("{chr}")) != std::string::npos;) path.replace(at, 5, label);
  return path;
}

std::vector<std::string> existingChromosomeFiles(const std::string& pattern) {
  std::vector<std::string> files;
  for (int k = 1;; ++k) {
    const std::string path = chromosomeFile(pattern, std::to_string(k));
    // Gaps among 1 to 22 are passed over, as a set may lack some chromosomes. Above 22 the first
    // missing number ends the search, so files numbered up to 25 are all found and the loop stops
    // at 26.
    if (isRegularFile(path)) files.push_back(path);
    else if (k > 22) break;
  }
  if (isRegularFile(chromosomeFile(pattern, "X"))) files.push_back(chromosomeFile(pattern, "X"));
  return files;
}

bool listFolderFiles(const std::string& folder, std::vector<std::string>& files) {
  files.clear();
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string full = folder + (folder.back() == '/' ? "" : "/") + e->d_name;
    if (isRegularFile(full)) files.push_back(full);
  }
  closedir(d);
  // readdir gives the names in no fixed order; sorting makes the reading order, and the file an
  // error names first, the same on every run.
  std::sort(files.begin(), files.end());
  return true;
}

// Puts the collected points into the form at() relies on: positions ascending and cM values never
// falling. It has to run after the last point is added and before the first lookup.
void ChromMap::finish() {
  std::vector<size_t> order(pos.size());
  std::iota(order.begin(), order.end(), 0);
  // A stable sort keeps points that share a position in their file order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pos[a] < pos[b]; });
  std::vector<int64_t> p(pos.size());
  std::vector<double> g(pos.size());
  for (size_t i = 0; i < order.size(); ++i) {
    p[i] = pos[order[i]];
    g[i] = cM[order[i]];
    // A value that falls is raised to the one before it, so interpolated distances cannot be
    // negative: 1.0, 1.5, 1.4, 2.0 becomes 1.0, 1.5, 1.5, 2.0.
    if (i > 0 && g[i] < g[i - 1]) g[i] = g[i - 1];
  }
  pos.swap(p);
  cM.swap(g);
  cursor_ = 0;
}

// Interpolates linearly between the two points around the position. It needs at least one point
// and a finished map. The interval found is kept in cursor_ for the next call, which makes lookups
// in ascending order cheap but also means that two threads must not query the same map at once.
double ChromMap::at(int64_t position) {
  const size_t n = pos.size();
  // Positions outside the map take the value of its nearest end, with no extrapolation. A map of
  // one point is answered by these two tests alone, so the code below has at least two points.
  if (position <= pos[0]) return cM[0];
  if (position >= pos[n - 1]) return cM[n - 1];
  // Find i with pos[i] <= position < pos[i + 1].
  if (cursor_ >= n - 1 || pos[cursor_] > position) cursor_ = 0;
  // If the target lies 64 or more points ahead, a binary search finds it; nearer ones are reached
  // by stepping. Both end on the last point at or before the position.
  if (cursor_ + 64 < n && pos[cursor_ + 64] <= position) {
    cursor_ = size_t(std::upper_bound(pos.begin() + cursor_, pos.end(), position) - pos.begin()) - 1;
  } else {
    while (pos[cursor_ + 1] <= position) ++cursor_;
  }
  const size_t i = cursor_;
  // The interval satisfies pos[i] <= position < pos[i + 1], so the divisor is never 0, even where
  // points share a position. With 1.0 cM at 1000 and 2.0 cM at 3000, position 1500 gives f = 0.25
  // and 1.25 cM.
  const double f = double(position - pos[i]) / double(pos[i + 1] - pos[i]);
  return cM[i] + (cM[i + 1] - cM[i]) * f;
}

namespace {

const char* layoutName(MapLayout layout) {
  switch (layout) {
    case MapLayout::PosChrCm: return "pos-chr-cM";
    case MapLayout::PosRateCm: return "pos-rate-cM";
    case MapLayout::ChrPosRateCm: return "chr-pos-rate-cM";
    case MapLayout::PlinkMap: return "plink-map";
    case MapLayout::PlinkBim: return "plink-bim";
    case MapLayout::Auto: break;
  }
  return "auto";
}

bool hasLetter(std::string_view s, const char* letters) { return s.find_first_of(letters) != std::string_view::npos; }

// The layout of a file that neither the option nor the file name sets, from its first line: three
// columns are "pos chr cM" or "position rate cM" (a header says "rate", a rate has a decimal point),
// four columns "chr position rate cM".
MapLayout layoutFromFirstLine(const std::vector<std::string_view>& f, const std::string& path, long lineNo) {
  if (f.size() == 4) return MapLayout::ChrPosRateCm;
  if (f.size() == 3) {
    int64_t p = 0;
    double rate = 0;
    if (!parseInt64(f[0], p)) {  // a header
      std::string name(f[1]);
      for (char& ch : name) ch = char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      return name.find("rate") != std::string::npos ? MapLayout::PosRateCm : MapLayout::PosChrCm;
    }
    // A whole number in the middle column is taken for a chromosome: "55550 1 0.2" is pos-chr-cM,
    // "55550 2.98 0.2" is pos-rate-cM.
    return parseDouble(f[1], rate) && hasLetter(f[1], ".eE") ? MapLayout::PosRateCm : MapLayout::PosChrCm;
  }
  trevasc::fatal("ERROR: Unknown genetic map layout in %s: line %ld has %zu columns. Known layouts (--map-layout): %s.\n",
        path.c_str(), lineNo, f.size(), kKnownMapLayouts);
}

MapLayout layoutFromName(const std::string& path) {
  std::string_view p = path;
  // The compression suffix goes first, so that "x.map.gz" is recognised like "x.map".
  if (endsWith(p, ".gz")) p.remove_suffix(3);
  if (endsWith(p, ".bim")) return MapLayout::PlinkBim;
  if (endsWith(p, ".map")) return MapLayout::PlinkMap;
  return MapLayout::Auto;
}

}  // namespace

bool chromFromFileName(const std::string& path, Chrom& c) {
  std::string_view name = path;
  // Only the last part of the path counts, so a folder called "chr1" does not name the chromosome
  // of the files in it.
  if (size_t slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  auto alnum = [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
  for (size_t i = 0; i + 3 < name.size(); ++i) {
    const std::string_view head = name.substr(i, 3);
    if (head != "chr" && head != "Chr" && head != "CHR") continue;
    size_t end = i + 3;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    // Letter labels are tried only where no digits follow. "MT" stands before "M", since matching
    // "M" first would leave the "T" behind and the name would be refused below.
    if (end == i + 3)
      for (const char* label : {"MT", "X", "Y", "M"})
        if (name.substr(i + 3, std::strlen(label)) == label) {
          end = i + 3 + std::strlen(label);
          break;
        }
    // The label must end at a character that is no letter or digit: "map_chr7_b37.txt" gives 7,
    // while "chr7b" and the "chr" in "chromosome" are passed over and the search goes on.
    if (end == i + 3 || (end < name.size() && alnum(name[end]))) continue;
    c = parseChrom(name.substr(i + 3, end - i - 3), false);
    if (c.kind != ChromKind::Other) return true;
  }
  return false;
}

void GeneticMap::open(const std::string& location, MapLayout layout) {
  location_ = location;
  layout_ = layout;
  // With a pattern nothing is read yet; forChromosome() loads each chromosome's file when it is
  // first asked for. In the other cases all files are read and finished here.
  if (isChromosomePattern(location)) {
    pattern_ = true;
    return;
  }
  if (isDirectory(location)) {
    std::vector<std::string> names;
    if (!listFolderFiles(location, names))
      trevasc::fatal("ERROR: Cannot open genetic map folder %s.\n", location.c_str());
    if (names.empty()) trevasc::fatal("ERROR: Genetic map folder %s holds no file.\n", location.c_str());
    for (const std::string& f : names) readFile(f, nullptr);
  } else {
    readFile(location, nullptr);
  }
  for (auto& [key, m] : chroms_) m.finish();
}

void GeneticMap::readFile(const std::string& path, const Chrom* only) {
  LineReader in;
  if (!in.openTable(path)) trevasc::fatal("ERROR: Cannot open genetic map %s.\n", path.c_str());
  // A layout set by the caller wins over the file name's ending, and the first line of content is
  // consulted only if both leave it open.
  MapLayout layout = layout_ != MapLayout::Auto ? layout_ : layoutFromName(path);
  std::vector<std::string_view> f;
  std::string_view line;
  bool first = true;
  int chrCol = 0, posCol = 0, cmCol = 0;
  size_t minFields = 0;
  bool plinkCodes = false;
  // The chromosomes begun in this file. They let a chromosome come back later in the same file,
  // while one already held from another file is an error.
  std::map<int, ChromMap*> seenHere;
  // Cache of the last chromosome name, the files list one chromosome in long runs. A layout
  // without a chromosome column has the file's chromosome on every line.
  std::string lastName;
  Chrom lastChrom;
  // Lines with a position and a chromosome this reader knows (Y and MT included): none at all
  // means the layout was misread.
  long dataLines = 0, placed = 0;
  while (in.next(line)) {
    splitBlanks(line, f);
    if (f.empty() || f[0][0] == '#') continue;
    if (first) {
      if (layout == MapLayout::Auto) layout = layoutFromFirstLine(f, path, in.lineNumber());
      switch (layout) {
        case MapLayout::PosChrCm: posCol = 0; chrCol = 1; cmCol = 2; minFields = 3; break;
        case MapLayout::PosRateCm: posCol = 0; chrCol = -1; cmCol = 2; minFields = 3; break;
        case MapLayout::ChrPosRateCm: chrCol = 0; posCol = 1; cmCol = 3; minFields = 4; break;
        case MapLayout::PlinkMap: chrCol = 0; cmCol = 2; posCol = 3; minFields = 4; plinkCodes = true; break;
        case MapLayout::PlinkBim: chrCol = 0; cmCol = 2; posCol = 3; minFields = 6; plinkCodes = true; break;
        case MapLayout::Auto: break;
      }
      // Without a chromosome column the chromosome is fixed once, here, from the caller's request
      // or the file name. The lookup by column further down is then skipped, so it holds for every
      // line.
      if (chrCol < 0) {
        if (only) lastChrom = *only;
        else if (!chromFromFileName(path, lastChrom))
          trevasc::fatal("ERROR: Genetic map %s is in the layout %s, which has no chromosome column, and its file name names "
                "no chromosome (as chr7.txt does).\n", path.c_str(), layoutName(layout));
      }
    }
    int64_t p = 0;
    double g = 0;
    bool ok = f.size() >= minFields && parseInt64(f[posCol], p) && parseDouble(f[cmCol], g);
    if (!ok) {
      // Only the first line of content may be a header, and only if its position field is no
      // number. A first line with a good position but an unreadable cM value is malformed like any
      // other.
      if (first && f.size() >= minFields && !parseInt64(f[posCol], p)) {  // a header line
        first = false;
        continue;
      }
      trevasc::fatal("ERROR: Malformed line %ld in genetic map %s.\n", in.lineNumber(), path.c_str());
    }
    first = false;
    ++dataLines;
    if (chrCol >= 0 && f[chrCol] != lastName) {
      lastName.assign(f[chrCol]);
      lastChrom = parseChrom(f[chrCol], plinkCodes);
    }
    const Chrom& c = lastChrom;
    // Counted before the lines are filtered, so a file holding only Y or MT is not mistaken for
    // one read in the wrong layout.
    if (c.kind != ChromKind::Other) ++placed;
    if (c.kind != ChromKind::Autosome && c.kind != ChromKind::X) continue;
    if (only && c.key() != only->key()) continue;
    auto it = seenHere.find(c.key());
    ChromMap* m;
    if (it == seenHere.end()) {
      // Points of one chromosome from two files would be mixed into a single map by the sort in
      // finish(), so the run ends instead.
      auto existing = chroms_.find(c.key());
      if (existing != chroms_.end())
        trevasc::fatal("ERROR: Chromosome %s appears in two genetic map files: %s and %s.\n", c.label().c_str(),
              existing->second.source.c_str(), path.c_str());
      m = &chroms_[c.key()];
      m->source = path;
      seenHere[c.key()] = m;
    } else {
      m = it->second;
    }
    m->pos.push_back(p);
    m->cM.push_back(g);
  }
  if (dataLines > 0 && placed == 0)
    trevasc::fatal("ERROR: Genetic map %s, read in the layout %s, names no chromosome on any line. Known layouts "
          "(--map-layout): %s.\n", path.c_str(), layoutName(layout), kKnownMapLayouts);
}

ChromMap& GeneticMap::forChromosome(const Chrom& c) {
  auto it = chroms_.find(c.key());
  // Each chromosome's file is tried once at most; tried_ is marked before the reading.
  if (it == chroms_.end() && pattern_ && !tried_[c.key()]) {
    tried_[c.key()] = true;
    const std::string label = c.label();
    const std::string path = chromosomeFile(location_, label);
    if (!isRegularFile(path))
      trevasc::fatal("ERROR: The genetic map does not cover chromosome %s: %s does not exist.\n", label.c_str(), path.c_str());
    // Passing the chromosome drops the lines of others in the file and supplies it where the
    // layout has no chromosome column. If nothing is left, the check below ends the run.
    readFile(path, &c);
    it = chroms_.find(c.key());
    if (it != chroms_.end()) it->second.finish();
  }
  if (it == chroms_.end())
    trevasc::fatal("ERROR: The genetic map does not cover chromosome %s: %s has no point on it.\n", c.label().c_str(),
          location_.c_str());
  ChromMap& m = it->second;
  bool any = false;
  // PLINK files carry 0 where the genetic position is unknown. A map of zeros only would make
  // every distance 0, so one value other than 0 is required.
  for (double v : m.cM)
    if (v != 0) { any = true; break; }
  if (!any)
    trevasc::fatal("ERROR: The genetic map does not cover chromosome %s: all its cM values in %s are 0.\n",
          c.label().c_str(), m.source.c_str());
  return m;
}

}  // namespace trevasc
