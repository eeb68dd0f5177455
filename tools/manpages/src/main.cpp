// trevasc-manpages: writes the manual page and the bash completion of one
// program of the suite, made from its option table; the build runs it for
// every program it builds (not installed).
//
//   trevasc-manpages PROGRAM MAN_PAGE COMPLETION
#include <cstdio>
#include <string>
#include <string_view>

#include "buildInfo.h"  // TREVASC_VERSION
#include "cli/options.h"
#include "common/error.h"
#include "completion.h"
#include "manPage.h"
#ifdef TREVASC_MANPAGES_IMPORT
#include "commandLine.h"
#endif
#ifdef TREVASC_MANPAGES_SIM
#include "options.h"
#endif

namespace {

namespace cli = trevasc::cli;

cli::ProgramListing listingOf(std::string_view program) {
    if (program == "trevasc") return cli::programListing(cli::Program::trevasc);
    if (program == "pellun") return cli::programListing(cli::Program::pellun);
#ifdef TREVASC_MANPAGES_IMPORT
    if (program == "trevasc-import") return imp::programListing();
#endif
#ifdef TREVASC_MANPAGES_SIM
    if (program == "trevasc-sim") return sim::programListing();
#endif
    trevasc::fatal("trevasc-manpages: no program '%s' in this build\n", std::string(program).c_str());
}

void writeFile(const char* path, const std::string& text) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) trevasc::fatal("trevasc-manpages: cannot create %s\n", path);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) trevasc::fatal("trevasc-manpages: cannot write %s\n", path);
}

}  // namespace

int main(int argc, char** argv) {
    return trevasc::runProgram(stderr, [&] {
        if (argc != 4) trevasc::fatal("Usage: trevasc-manpages PROGRAM MAN_PAGE COMPLETION\n");
        const cli::ProgramListing listing = listingOf(argv[1]);
        writeFile(argv[2], manpages::manPage(listing, TREVASC_VERSION));
        writeFile(argv[3], manpages::bashCompletion(listing));
    });
}
