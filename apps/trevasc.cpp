// trevasc: homozygosity mapping of a patient pool and an optional control pool.
#include <cstdio>

#include "analysis/runAnalysis.h"
#include "cli/entry.h"

int main(int argc, char** argv) {
    using trevasc::cli::Program;
    return trevasc::cli::runEntry(Program::trevasc, argc, argv, [](const trevasc::RunOptions& options) {
        return trevasc::runAnalysisProgram(options, stdin, stderr);
    });
}
