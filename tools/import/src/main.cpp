// trevasc-import: writes the annotation file, one genotyping file per sample and an analysis
// file for trevasc and pellun from VCF/BCF or PLINK binary genotypes and a genetic map.
#include <htslib/hts_log.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sources.h"
#include "textio.h"

namespace {

const char kUsage[] =
    "Usage: trevasc-import (--vcf FILE | --bfile PREFIX) --map MAP --out DIR [options]\n"
    "\n"
    "  --vcf FILE          VCF or BCF, plain or bgzip-compressed\n"
    "  --bfile PREFIX      PLINK 1 binary fileset PREFIX.bed/.bim/.fam (SNP-major)\n"
    "  --map MAP           genetic map: one file, a folder of files, or a pattern with {chr}\n"
    "                      (e.g. maps/chr{chr}.b37.gmap.gz); plain or gzip-compressed\n"
    "  --map-layout NAME   pos-chr-cM, chr-pos-rate-cM, plink-map or plink-bim\n"
    "                      (default: from the file name and the number of columns)\n"
    "  --out DIR           output folder (created when missing)\n"
    "  --patients FILE     sample IDs of the patient pool, one a line\n"
    "  --controls FILE     sample IDs of the control pool, one a line\n"
    "  --freq-from FILE    sample IDs whose calls give the allele frequencies\n"
    "  --keep-indels       export biallelic indels as well\n"
    "  --reserve-x         add a placeholder line that keeps the X slot free when no X\n"
    "                      variant is exported, so that every exported chromosome is analysed\n"
    "  --help              this text\n";

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "ERROR: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  imp::Options o;
  std::string layout;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--keep-indels") { o.keepIndels = true; continue; }
    if (a == "--reserve-x") { o.reserveX = true; continue; }
    std::string* target = nullptr;
    if (a == "--vcf") target = &o.vcf;
    else if (a == "--bfile") target = &o.bfile;
    else if (a == "--map") target = &o.map;
    else if (a == "--map-layout") target = &layout;
    else if (a == "--out") target = &o.out;
    else if (a == "--patients") target = &o.patients;
    else if (a == "--controls") target = &o.controls;
    else if (a == "--freq-from") target = &o.freqFrom;
    if (!target) return usage(("unknown argument " + a).c_str());
    if (i + 1 >= argc || argv[i + 1][0] == 0) return usage((a + " needs a value").c_str());
    *target = argv[++i];
  }
  if (o.vcf.empty() == o.bfile.empty()) return usage("give either --vcf or --bfile");
  if (o.map.empty()) return usage("--map is required");
  if (o.out.empty()) return usage("--out is required");
  if (!layout.empty() && !imp::parseMapLayout(layout, o.mapLayout))
    return usage(("unknown map layout " + layout).c_str());

  hts_set_log_level(HTS_LOG_OFF);
  try {
    if (!imp::makeDirs(o.out)) imp::fatal("ERROR: Cannot create the output folder %s.\n", o.out.c_str());
    // An analysis file left by an earlier run must not point at a half-written new one.
    std::string oldAnalysis = o.out + "/analysis.txt";
    std::remove(oldAnalysis.c_str());
    imp::GeneticMap map;
    map.open(o.map, o.mapLayout);
    if (!o.vcf.empty()) imp::importVcf(o, map);
    else imp::importPlink(o, map);
  } catch (const imp::Fatal& e) {
    std::fputs(e.what(), stderr);
    return 1;
  }
  return 0;
}
