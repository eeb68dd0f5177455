// Fuzzes what a run reads of an earlier run in its output folder: the journal
// (one name a line) or the record (JSON, its "files" list).  Whatever they
// hold, the start of the next run removes only regular files named as this
// program names its files: the user's own files and the files outside the
// folder always stay.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/outputFolder.h"
#include "fuzz_common.h"
#include "report/runRecord.h"

namespace {

bool isThere(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string dir = fuzz::workDir() + "/out";
    ::mkdir(dir.c_str(), 0755);
    // The first byte chooses the file the rest becomes.
    const char* name = (data[0] & 1) != 0 ? trevasc::report::kRecordName : trevasc::report::kJournalName;
    fuzz::writeFile(std::string("out/") + name, data + 1, size - 1);
    fuzz::writeText("out/notes.txt", "the user's own\n");
    fuzz::writeText("out/QZ_a.txt", "an earlier result\n");
    fuzz::writeText("outside.txt", "outside\n");
    trevasc::OutputFolder folder;
    if (folder.open(dir) != 0) __builtin_trap();
    std::vector<std::string> warnings;
    trevasc::report::OutputJournal journal;
    bool ok = false;
    journal.begin(folder, warnings, ok);
    if (!ok || !isThere(dir + "/notes.txt") || !isThere(fuzz::workDir() + "/outside.txt")) __builtin_trap();
    journal.abandon();
    for (const char* left : {"notes.txt", "QZ_a.txt", "trevasc_run.json", "trevasc_run.journal"})
        ::unlink((dir + "/" + left).c_str());
    (void)trevasc::report::recordedFiles(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
