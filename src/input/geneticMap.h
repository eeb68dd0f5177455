// Genetic maps: the files a map location names (a file, a folder, a {chr}
// pattern), map points read from text tables in the importer's layouts, and the
// genetic position of any nucleotide position by linear interpolation.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "input/chromosomeName.h"

namespace trevasc {

bool isDirectory(const std::string& path);
bool isRegularFile(const std::string& path);  // links followed

// A location holding "{chr}": one file per chromosome, named by the label (1..22, X).
bool isChromosomePattern(const std::string& location);
// The pattern with every "{chr}" replaced by the label.
std::string chromosomeFile(const std::string& pattern, const std::string& label);
// The files of a pattern that exist: chromosomes 1 to 22 (and on while they exist), then X.
std::vector<std::string> existingChromosomeFiles(const std::string& pattern);
// The regular files of a folder (links followed), names beginning with '.' left out, in the
// order of their paths; false when the folder cannot be opened.
bool listFolderFiles(const std::string& folder, std::vector<std::string>& files);

enum class MapLayout {
  Auto,          // from the file name and the number of columns
  PosChrCm,      // "pos chr cM", with a header line
  PosRateCm,     // "position rate(cM/Mb) map(cM)", one chromosome a file, named in the file name
  ChrPosRateCm,  // "chr position rate(cM/Mb) map(cM)", header optional
  PlinkMap,      // PLINK .map: chr id cM bp
  PlinkBim,      // PLINK .bim: chr id cM bp a1 a2
};

bool parseMapLayout(const std::string& name, MapLayout& layout);

// The layouts by name and columns, for the help text and the messages of maps that cannot be read.
extern const char kKnownMapLayouts[];

// The chromosome a file name names ("chr7.txt", "genetic_map_chrX_b37.txt.gz": "chr" followed by
// the chromosome, not followed by a letter or digit); false when it names none.
bool chromFromFileName(const std::string& path, Chrom& c);

// The map points of one chromosome, sorted by position, cM values never decreasing.
class ChromMap {
 public:
  std::vector<int64_t> pos;
  std::vector<double> cM;
  std::string source;  // file the points came from

  // Sorts the points by position (stable) and raises every cM value below an earlier one to it.
  void finish();
  // Genetic position at a nucleotide position: linear between the neighbouring points, the
  // first or last point's value beyond the ends. Calls must come in non-decreasing position
  // order for the cursor to stay linear; any order gives the right value.
  double at(int64_t position);

 private:
  size_t cursor_ = 0;
};

// The smallest genetic position written: the annotation needs values above 0.
constexpr double kMinGeneticPosition = 0.000001;

// The written genetic position of an interpolated value (at least kMinGeneticPosition).
inline double writtenGeneticPosition(double cM) { return cM < kMinGeneticPosition ? kMinGeneticPosition : cM; }

class GeneticMap {
 public:
  // location: a file (all chromosomes), a folder (every file in it, one chromosome each at most),
  // or a pattern holding "{chr}" (replaced by the chromosome label: 1..22, X).
  // With a pool, the files' lines are cut and their numbers read on its threads, batch by batch.
  void open(const std::string& location, MapLayout layout, WorkerPool* pool = nullptr);
  // The map of a chromosome; ends the run when the map does not cover it.
  ChromMap& forChromosome(const Chrom& c);
  const std::string& location() const { return location_; }

 private:
  void readFile(const std::string& path, const Chrom* only);
  std::string location_;
  MapLayout layout_ = MapLayout::Auto;
  bool pattern_ = false;
  std::map<int, ChromMap> chroms_;
  std::map<int, bool> tried_;
  WorkerPool* pool_ = nullptr;
};

}  // namespace trevasc
