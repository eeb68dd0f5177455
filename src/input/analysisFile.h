// The analysis file: labelled sections naming every input, the output
// directory and two settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "input/settings.h"

namespace trevasc {

struct Store;

// Reads the labels the options ask for into store.settings, printing each
// setting on store.err.
void readAnalysisFile(Store& store, const std::string& path, const InputOptions& options = {});

// The settings of a run without an analysis file (genotypes read straight
// from the user's files), the same the importer writes into its analysis
// file: large gaps cut runs unless runs cross them, the screening rate, and
// the minimum size, calls and pass length of an RHS.
struct ImportedDefaults {
    static constexpr double errorRate = 0.01;
    static constexpr long minSnps = 50;
    static constexpr double minKb = 300;
    static constexpr long hetCalls = 10;
    static constexpr long hetMargin = 15;
    static constexpr double passKb = 3000;
    static constexpr bool crossGaps = true;
};

// The analysis file's text of those settings, after its inputs and output
// directory (errorRate in place of the default's).
std::string importedSettingsText(double errorRate);

// A run without an analysis file: the output folder of the command line
// (required), and the defaults above, each printed as the file's would be.
void useImportedDefaults(Store& store, const InputOptions& options);

// The minimum size of an RHS and the length in kb that passes the cutoff,
// after the analysis file: a value given here (the command line's) takes the
// place of the label's; then the notices of the values in force.
void setMinimumSize(Store& store, std::optional<long> minSnps, std::optional<double> minKb,
                    std::optional<double> passKb);

// The heterozygous calls an RHS may hold and their margin, the same way: the
// command line's values take the place of the labels'; a notice when calls
// are allowed.
void setHetCalls(Store& store, std::optional<long> hetCalls, std::optional<long> hetMargin);

// Whether runs cross large gaps, the same way; a notice when they do.
void setCrossGaps(Store& store, std::optional<bool> crossGaps);

// "YES" or "NO" in any case; nothing for any other text.
std::optional<bool> yesOrNo(std::string_view text);

}  // namespace trevasc
