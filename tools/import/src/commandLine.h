// The command line of trevasc-import: its option table (cli/optionTable.h) and the checks
// after every argument is read (layout, error rate, call filters, one input, map, output folder).
#pragma once

#include <string>

#include "cli/optionTable.h"
#include "input/geneticMap.h"
#include "input/readFilters.h"

namespace imp {

using trevasc::MapLayout;

struct Options {
  std::string vcf, bfile, file, map, out, patients, controls, freqFrom;
  MapLayout mapLayout = MapLayout::Auto;
  bool keepIndels = false;
  // A placeholder line keeps the X slot free when no X variant is exported, so that every
  // exported autosome is analysed: always (--reserve-x, once needed for it, is still taken).
  bool reserveX = true;
  trevasc::CallFilters callFilters;
  std::string mask;
  double errorRate = 0.01;  // the screening rate written into the analysis file
};

// Reads the command line; false when it asked for the help or the version (printed).  A
// fault ends the run with its message.
bool parseCommandLine(int argc, char** argv, Options& o);

// The help of trevasc-import in the parts of its manual page and completion.
trevasc::cli::ProgramListing programListing();

}  // namespace imp
