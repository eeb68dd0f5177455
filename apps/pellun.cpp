// pellun: the RHS cutoff sweep over a patient pool, its table and its graph of errors.
#include <cstdio>

#include "cli/entry.h"
#include "cutoff/runCutoffSweep.h"

int main(int argc, char** argv) {
    using trevasc::cli::Program;
    return trevasc::cli::runEntry(Program::pellun, argc, argv, [](const trevasc::RunOptions& options) {
        return trevasc::cutoff::runCutoffSweepProgram(options, stderr);
    });
}
