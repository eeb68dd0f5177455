// What the files of a pool are named by, as the figure writers take it from
// the run's settings.
#pragma once

#include <string>
#include <vector>

#include "input/settings.h"

namespace trevasc {

// The names of a pool's figures and texts: the output folder's path, which
// opens every file name, the pool's name in them, and its subjects'
// genotype files, whose name bodies name the subjects in the level files.
struct PoolFileNames {
    const std::string& outputDir;                   // without a trailing '/'
    const std::string& poolName;                    // "PatientPool", "ControlPool" or the file's own
    const std::vector<std::string>& genotypeFiles;  // in subject order
};

// The names of pool `pool` (kPatients, kControls) in the run's settings.
inline PoolFileNames poolFileNames(const AnalysisSettings& settings, int pool) {
    return {settings.outputDir, settings.poolName[pool], settings.genotypeFiles[pool]};
}

}  // namespace trevasc
