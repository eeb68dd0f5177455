// trevasc-import: writes the annotation file, one genotyping file per sample and an analysis
// file for trevasc and pellun from VCF/BCF or PLINK genotypes and a genetic map.
#include <htslib/hts_log.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "commandLine.h"
#include "common/error.h"
#include "exporter.h"
#include "formats/vcfReader.h"
#include "input/geneticMap.h"
#include "input/plinkFiles.h"
#include "input/readFilters.h"
#include "input/textFields.h"


namespace imp {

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
  s.callFilters = o.callFilters;
  return s;
}

// Reads the input with the format reader: its samples, then the exporter over them takes its
// variants and writes the files.
template <class Reader>
void importWith(Reader& reader, const std::string& input, const Options& o, GeneticMap& map) {
  SiteMask mask;
  if (!o.mask.empty()) mask.read(o.mask);
  reader.open(input, SampleLists{o.patients, o.controls, o.freqFrom});
  const GenotypeSamples& g = reader.samples();
  ExportSetup setup = makeSetup(o, g.samples, g.selection, g.rowOf, g.rowSize, inputDescription(input, g));
  if (!o.mask.empty()) setup.mask = &mask;
  Exporter exp(std::move(setup), map);
  const ReadFilters filters{.keepIndels = o.keepIndels, .calls = o.callFilters, .mask = o.mask.empty() ? nullptr : &mask};
  CallFilterCounts calls;
  if constexpr (std::is_same_v<Reader, VcfReader>) reader.read(exp, filters, calls);
  else reader.read(exp, filters);
  exp.finish(calls);
}

}  // namespace
}  // namespace imp

int main(int argc, char** argv) {
  hts_set_log_level(HTS_LOG_OFF);
  return trevasc::runProgram(stderr, [&] {
    imp::Options o;
    if (!imp::parseCommandLine(argc, argv, o)) return;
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
