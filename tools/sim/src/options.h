// The simulator's settings: the command line read into Options, and its one way to end a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/optionTable.h"

namespace sim {

// Ends the run with the simulator's message, through the suite's one fatal error.
[[noreturn]] void die(const std::string& message);

struct Inbreeding {
    std::string name;
    double f = 0;        // fraction of the genome that is autozygous
    double meioses = 0;  // meioses in the inbreeding loop; autozygous segments average 100/m cM
};

// A model by name, or F:M (autozygous fraction F, M meioses in the loop).
bool parseInbreeding(const std::string& text, Inbreeding& out);

struct Options {
    std::string outDir;
    long snps = 300000;
    int chromosomes = 22;
    bool chromosomesGiven = false;
    std::vector<double> chrLengthsMb;
    double xLengthMb = -1;
    double cmPerMb = 1.0;
    std::vector<std::string> geneticMaps;  // files, folders or {chr} patterns
    int patients = 8;
    int controls = 8;
    uint64_t seed = 1;
    Inbreeding inbreeding{"first-cousins", 1.0 / 16, 6};
    Inbreeding controlInbreeding{"", -1, 0};  // unset: as the patients
    int locusChr = 0;                         // 0: drawn
    long locusPos = 0;                        // 0: drawn
    double locusSideCm = -1;                  // unset: 100 / meioses of the patients
    double errorRate = 0.001;
    double noCallRate = 0.005;
    double screeningRate = -1;  // unset: the error rate
    double mafMin = 0.05;
    bool noLargeGap = false;
    bool absolutePaths = false;
    // The VCF carries a consequence annotation (CSQ) of every variant and a
    // rare causal variant at the locus, homozygous in every patient.
    bool causalVariant = false;
    bool writeTrevasc = true, writePlink = true, writeBed = true, writeVcf = true;
    bool helpOrVersion = false;  // printed: nothing to simulate
};

// Reads the command line (the help and the version are printed, helpOrVersion set); faults end the run.
Options parseOptions(int argc, char** argv);

// Every option of trevasc-sim with its value name and help, in the order of the help.
std::vector<trevasc::cli::OptionListing> optionListing();

// The help of trevasc-sim in the parts of its manual page and completion.
trevasc::cli::ProgramListing programListing();

}  // namespace sim
