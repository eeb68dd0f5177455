// trevasc: homozygosity mapping of a patient pool and an optional control pool.
#include <cstdio>

#include "analysis/runAnalysis.h"
#include "cli/entry.h"
#ifdef TREVASC_READS_VARIANTS
#include "formats/variantCalls.h"
#endif

int main(int argc, char** argv) {
    using trevasc::cli::Program;
#ifdef TREVASC_READS_VARIANTS
    constexpr trevasc::VariantCallsReader variantReader = &trevasc::readVariantCalls;
#else
    constexpr trevasc::VariantCallsReader variantReader = nullptr;
#endif
    return trevasc::cli::runEntry(Program::trevasc, argc, argv, [](const trevasc::RunOptions& options) {
        return trevasc::runAnalysisProgram(options, stdin, stderr, variantReader);
    });
}
