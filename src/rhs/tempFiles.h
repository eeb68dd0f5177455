// The temporary RHS files: one per chromosome, one line per selected subject,
// read back by the RHS summary table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/outputFile.h"
#include "input/runInput.h"

namespace trevasc {

// The open temporary files of a run, one slot per chromosome index; the
// handles are closed when the owner goes, also when the run ends early.
class TempFiles {
public:
    // Creates the file of chromosome index c ("ERROR: Cannot open temporary
    // file.\n" when it cannot be created).
    void open(OutputFolder& folder, size_t c, const std::string& path);
    // The open stream of chromosome index c, or null.
    FILE* operator[](size_t c) const { return c < files_.size() && files_[c] ? files_[c]->get() : nullptr; }
    // Closes the file of chromosome index c, if open; one that did not get
    // all its lines (it would be read back short) ends the run with the same
    // message.  Files of different chromosomes may be closed side by side.
    void close(size_t c);
    // Closes every file; the first that did not get all its lines ends the
    // run once every file is closed.
    void closeAll();

private:
    std::vector<std::unique_ptr<OutputFile>> files_;
};

// Name of the temporary RHS file of chromosome index c inside the output
// directory of `settings`: `stem` (the run's, see Run::tempFileStem) followed
// by the chromosome index.
std::string tempFileName(const AnalysisSettings& settings, const char* stem, int c);

// Opens, in `folder`, the temporary RHS file of every chromosome that is not
// empty for writing; closes them.
void openTempFiles(const RunInput& input, OutputFolder& folder, const char* stem, TempFiles& files);
void closeTempFiles(TempFiles& files);
// Removes the temporary RHS files of every chromosome that is not empty.
void removeTempFiles(const RunInput& input, OutputFolder& folder, const char* stem);

}  // namespace trevasc
