// trevasc-manpages: writes the manual page and the bash completion of one
// program of the suite, made from its option table; the build runs it for
// every program it builds (not installed).  With --options-page it writes the
// user guide's options reference of the four programs instead ("-": standard
// output), which the docs test compares with docs/guide/options.md.
//
//   trevasc-manpages PROGRAM MAN_PAGE COMPLETION
//   trevasc-manpages --options-page PAGE
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "buildInfo.h"  // TREVASC_VERSION
#include "cli/options.h"
#include "common/error.h"
#include "common/outputFolder.h"
#include "completion.h"
#include "manPage.h"
#include "optionsPage.h"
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

// The four programs, or a fatal error in a build without the importer or the simulator: the page
// lists them all or none.
std::vector<cli::ProgramListing> suiteListings() {
    std::vector<cli::ProgramListing> listings;
    for (const char* program : {"trevasc", "pellun", "trevasc-import", "trevasc-sim"})
        listings.push_back(listingOf(program));
    return listings;
}

void writeFile(const char* path, const std::string& text) {
    if (std::string_view(path) == "-") {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
            trevasc::fatal("trevasc-manpages: cannot write the standard output\n");
        return;
    }
    // Created afresh, never written through a link planted under the name.
    FILE* file = trevasc::createOutputStream(path);
    if (file == nullptr)
        trevasc::fatal("trevasc-manpages: cannot create %s", trevasc::failureReason(path, errno).c_str());
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) trevasc::fatal("trevasc-manpages: cannot write %s\n", path);
}

}  // namespace

int main(int argc, char** argv) {
    return trevasc::runProgram(stderr, [&] {
        if (argc == 3 && std::string_view(argv[1]) == "--options-page") {
            writeFile(argv[2], manpages::optionsPage(suiteListings()));
            return;
        }
        if (argc != 4)
            trevasc::fatal("Usage: trevasc-manpages PROGRAM MAN_PAGE COMPLETION\n"
                           "       trevasc-manpages --options-page PAGE\n");
        const cli::ProgramListing listing = listingOf(argv[1]);
        writeFile(argv[2], manpages::manPage(listing, TREVASC_VERSION));
        writeFile(argv[3], manpages::bashCompletion(listing));
    });
}
