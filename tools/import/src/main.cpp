// trevasc-import: writes the annotation file, one genotyping file per sample and an analysis
// file for trevasc and pellun from VCF/BCF or PLINK genotypes and a genetic map.
#include <htslib/hts_log.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "sources.h"
#include "textio.h"

#ifndef TREVASC_VERSION_TEXT
#define TREVASC_VERSION_TEXT "development build"
#endif

namespace {

const char kUsage[] =
    "Usage: trevasc-import (--vcf FILE | --bfile PREFIX) --map MAP --out DIR [options]\n"
    "Writes the annotation file, one genotyping file per sample and an analysis file for\n"
    "trevasc and pellun into DIR.\n"
    "\n"
    "Input (one of):\n"
    "  --vcf FILE          VCF or BCF, plain or bgzip-compressed\n"
    "  --bfile PREFIX      PLINK 1 binary fileset PREFIX.bed/.bim/.fam (SNP-major)\n"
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

// A command-line fault: one line naming the option or the value, and where to look.
[[noreturn]] void badCommandLine(const std::string& what) {
  imp::fatal("trevasc-import: %s (see trevasc-import --help)\n", what.c_str());
}

// The whole-field rate in [0, 1).
double parseRate(const std::string& option, const std::string& text) {
  double v = 0;
  if (!imp::parseDouble(text, v) || !(v >= 0 && v < 1))
    badCommandLine("option " + option + ": '" + text + "' is not a number from 0 up to below 1");
  return v;
}

// Reads the command line; false when it asked for the help or the version (printed).
bool parseCommandLine(int argc, char** argv, imp::Options& o) {
  std::string layout, errorRate;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return false;
    }
    if (a == "--version") {
      std::printf("trevasc-import %s\n", TREVASC_VERSION_TEXT);
      return false;
    }
    if (a.size() < 2 || a[0] != '-') badCommandLine("unexpected argument " + a);
    std::string value;
    bool inlineValue = false;
    if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a.resize(eq);
      inlineValue = true;
    }
    bool* flag = nullptr;
    if (a == "--keep-indels") flag = &o.keepIndels;
    else if (a == "--reserve-x") flag = &o.reserveX;
    if (flag) {
      if (inlineValue) badCommandLine("option " + a + " takes no value");
      *flag = true;
      continue;
    }
    std::string* target = nullptr;
    if (a == "--vcf") target = &o.vcf;
    else if (a == "--bfile") target = &o.bfile;
    else if (a == "--map") target = &o.map;
    else if (a == "--map-layout") target = &layout;
    else if (a == "--out") target = &o.out;
    else if (a == "--patients") target = &o.patients;
    else if (a == "--controls") target = &o.controls;
    else if (a == "--freq-from") target = &o.freqFrom;
    else if (a == "--error-rate") target = &errorRate;
    if (!target) badCommandLine("unknown option " + a);
    if (!inlineValue) {
      // The next argument is the value, unless there is none or it is the next option.
      if (i + 1 >= argc || (argv[i + 1][0] == '-' && argv[i + 1][1] == '-' && argv[i + 1][2] != 0))
        badCommandLine("option " + a + " needs a value");
      value = argv[++i];
    }
    if (value.empty()) badCommandLine("option " + a + " needs a value");
    *target = value;
  }
  if (!layout.empty() && !imp::parseMapLayout(layout, o.mapLayout))
    badCommandLine("option --map-layout: unknown layout '" + layout +
                   "' (pos-chr-cM, pos-rate-cM, chr-pos-rate-cM, plink-map or plink-bim)");
  if (!errorRate.empty()) o.errorRate = parseRate("--error-rate", errorRate);
  if (o.vcf.empty() == o.bfile.empty()) badCommandLine("give one input: --vcf FILE or --bfile PREFIX");
  if (o.map.empty()) badCommandLine("--map MAP is required");
  if (o.out.empty()) badCommandLine("--out DIR is required");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  hts_set_log_level(HTS_LOG_OFF);
  try {
    imp::Options o;
    if (!parseCommandLine(argc, argv, o)) return 0;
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
