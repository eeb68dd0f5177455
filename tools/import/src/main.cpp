// trevasc-import: writes the annotation file, one genotyping file per sample and an analysis
// file for trevasc and pellun from VCF/BCF or PLINK genotypes and a genetic map.
#include <htslib/hts_log.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/error.h"
#include "exporter.h"
#include "formats/vcfReader.h"
#include "input/geneticMap.h"
#include "input/plinkFiles.h"
#include "input/textFields.h"

#include "buildInfo.h"  // TREVASC_VERSION, TREVASC_BUILD

namespace imp {

struct Options {
  std::string vcf, bfile, file, map, out, patients, controls, freqFrom;
  MapLayout mapLayout = MapLayout::Auto;
  bool keepIndels = false;
  bool reserveX = false;
  double errorRate = 0.01;  // the screening rate written into the analysis file
};

namespace {

// The exporter's set-up from the chosen samples; rowOf maps an input sample to its place in
// the code row (-1: not decoded).
ExportSetup makeSetup(const Options& o, const std::vector<InputSample>& samples, const Selection& sel,
                      const std::vector<int>& rowOf, size_t rowSize, std::string description) {
  ExportSetup s;
  s.outDir = o.out;
  while (s.outDir.size() > 1 && s.outDir.back() == '/') s.outDir.pop_back();
  s.inputDescription = std::move(description);
  for (int i : sel.patients) {
    s.exportNames.push_back(samples[i].name);
    s.exportIndex.push_back(rowOf[i]);
  }
  for (int i : sel.controls) {
    s.exportNames.push_back(samples[i].name);
    s.exportIndex.push_back(rowOf[i]);
  }
  for (int i : sel.freq) s.freqIndex.push_back(rowOf[i]);
  s.nPatients = sel.patients.size();
  s.nControls = sel.controls.size();
  s.nInputSamples = samples.size();
  s.poolsFrom = sel.poolsFrom;
  s.freqFrom = sel.freqFrom;
  s.codeRowSize = rowSize;
  s.reserveX = o.reserveX;
  s.screeningRate = o.errorRate;
  return s;
}

// Reads the input with the format reader: its samples, then the exporter over them takes its
// variants and writes the files.
template <class Reader>
void importWith(Reader& reader, const std::string& input, const Options& o, GeneticMap& map) {
  reader.open(input, SampleLists{o.patients, o.controls, o.freqFrom});
  const GenotypeSamples& g = reader.samples();
  char desc[512];
  std::snprintf(desc, sizeof desc, "Input: %s (%s, %zu samples)", input.c_str(), g.kind.c_str(), g.samples.size());
  Exporter exp(makeSetup(o, g.samples, g.selection, g.rowOf, g.rowSize, desc), map);
  reader.read(exp, o.keepIndels);
  exp.finish();
}

}  // namespace
}  // namespace imp

namespace {

const char kUsage[] =
    "Usage: trevasc-import (--vcf FILE | --bfile PREFIX | --file PREFIX) --map MAP --out DIR [options]\n"
    "Writes the annotation file, one genotyping file per sample and an analysis file for\n"
    "trevasc and pellun into DIR.\n"
    "\n"
    "Input (one of):\n"
    "  --vcf FILE          VCF or BCF, plain or bgzip-compressed\n"
    "  --bfile PREFIX      PLINK 1 binary fileset PREFIX.bed/.bim/.fam (SNP-major)\n"
    "  --file PREFIX       PLINK text fileset PREFIX.ped/.map\n"
    "Genetic map:\n"
    "  --map MAP           one file, a folder of files, or a pattern with {chr}\n"
    "                      (e.g. maps/chr{chr}.b37.gmap.gz); plain or gzip-compressed\n"
    "  --map-layout NAME   pos-chr-cM, pos-rate-cM (one chromosome a file, named in the file\n"
    "                      name as in chr7.txt), chr-pos-rate-cM, plink-map or plink-bim\n"
    "                      (default: from the file name, the header and the columns)\n"
    "Output:\n"
    "  --out DIR           output folder (created when missing)\n"
    "  --error-rate R      suspected genotyping error rate written into the analysis file\n"
    "                      (0.01): trevasc turns the most isolated heterozygous calls into\n"
    "                      no-calls, at most about this share of the calls, so that a\n"
    "                      miscalled genotype does not cut a run of homozygosity in two;\n"
    "                      0 switches the screening off\n"
    "  --reserve-x         add a placeholder line that keeps the X slot free when no X\n"
    "                      variant is exported, so that every exported chromosome is analysed\n"
    "Samples:\n"
    "  --patients FILE     sample IDs of the patient pool, one a line\n"
    "  --controls FILE     sample IDs of the control pool, one a line\n"
    "  --freq-from FILE    sample IDs whose calls give the allele frequencies\n"
    "  --keep-indels       export biallelic indels as well\n"
    "\n"
    "  -h, --help          this text\n"
    "  --version           version and build\n";

const char kSeeHelp[] = "; see 'trevasc-import --help'";

// A command-line fault: one line naming the option or the value.
[[noreturn]] void badCommandLine(const std::string& what) { trevasc::fatal("ERROR: %s\n", what.c_str()); }

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Reads the command line; false when it asked for the help or the version (printed).
bool parseCommandLine(int argc, char** argv, imp::Options& o) {
  std::string layout, errorRate;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') badCommandLine("Unexpected argument " + quoted(a) + kSeeHelp);
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return false;
    }
    if (a == "--version") {
      std::printf("trevasc-import %s\nbuild: %s\n", TREVASC_VERSION, TREVASC_BUILD);
      return false;
    }
    const size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, eq);
    bool* flag = nullptr;
    if (name == "--keep-indels") flag = &o.keepIndels;
    else if (name == "--reserve-x") flag = &o.reserveX;
    std::string* target = nullptr;
    if (name == "--vcf") target = &o.vcf;
    else if (name == "--bfile") target = &o.bfile;
    else if (name == "--file") target = &o.file;
    else if (name == "--map") target = &o.map;
    else if (name == "--map-layout") target = &layout;
    else if (name == "--out") target = &o.out;
    else if (name == "--patients") target = &o.patients;
    else if (name == "--controls") target = &o.controls;
    else if (name == "--freq-from") target = &o.freqFrom;
    else if (name == "--error-rate") target = &errorRate;
    if (flag || name == "--help" || name == "--version") {
      if (eq != std::string::npos || !flag) badCommandLine("Option " + quoted(name) + " takes no value" + kSeeHelp);
      *flag = true;
      continue;
    }
    if (!target) badCommandLine("Unknown option " + quoted(a) + kSeeHelp);
    std::string value;
    if (eq != std::string::npos) value = a.substr(eq + 1);
    else if (i + 1 < argc) value = argv[++i];
    if (value.empty()) badCommandLine("Option " + quoted(name) + " needs a value" + kSeeHelp);
    *target = value;
  }
  if (!layout.empty() && !trevasc::parseMapLayout(layout, o.mapLayout))
    badCommandLine("--map-layout " + quoted(layout) +
                   " is not a layout: pos-chr-cM, pos-rate-cM, chr-pos-rate-cM, plink-map or plink-bim");
  if (!errorRate.empty() && !(trevasc::parseDouble(errorRate, o.errorRate) && o.errorRate >= 0 && o.errorRate < 1))
    badCommandLine("--error-rate " + quoted(errorRate) + " is not a number from 0 up to below 1");
  if (int(!o.vcf.empty()) + int(!o.bfile.empty()) + int(!o.file.empty()) != 1)
    badCommandLine(std::string("Give one input: --vcf FILE, --bfile PREFIX or --file PREFIX") + kSeeHelp);
  if (o.map.empty()) badCommandLine(std::string("--map MAP is required") + kSeeHelp);
  if (o.out.empty()) badCommandLine(std::string("--out DIR is required") + kSeeHelp);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  hts_set_log_level(HTS_LOG_OFF);
  return trevasc::runProgram(stderr, [&] {
    imp::Options o;
    if (!parseCommandLine(argc, argv, o)) return;
    if (!imp::makeDirs(o.out)) trevasc::fatal("ERROR: Cannot create the output folder %s.\n", o.out.c_str());
    // An analysis file left by an earlier run must not point at a half-written new one.
    std::string oldAnalysis = o.out + "/analysis.txt";
    std::remove(oldAnalysis.c_str());
    trevasc::GeneticMap map;
    map.open(o.map, o.mapLayout);
    if (!o.vcf.empty()) {
      trevasc::VcfReader reader;
      imp::importWith(reader, o.vcf, o, map);
    } else if (!o.bfile.empty()) {
      trevasc::BedFileset reader;
      imp::importWith(reader, o.bfile, o, map);
    } else {
      trevasc::PedFileset reader;
      imp::importWith(reader, o.file, o, map);
    }
  });
}
