// The run record (trevasc_run.json: what was run, on what, with which
// settings, and which files it wrote) and the output journal behind it: every
// file a run is about to create in its output directory is noted on disk
// first, so that the next run into the same directory can remove whatever an
// earlier run left, even one that was killed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/outputFolder.h"
#include "common/outputNames.h"

namespace trevasc::report {

constexpr const char* kRecordName = outputNames::kRecord;
constexpr const char* kJournalName = outputNames::kJournal;

// A value of the record: a text or a number (written as JSON).
struct RecordValue {
    std::string key;
    std::string text;
    bool isNumber = false;
    static RecordValue str(std::string key, std::string text) { return {std::move(key), std::move(text), false}; }
    static RecordValue num(std::string key, double v);
    static RecordValue num(std::string key, float v);  // the shortest text of the single-precision value
    static RecordValue num(std::string key, long long v);
};

struct RecordInput {
    std::string role;     // "analysis file", "annotation file", "genotypes", ...
    std::string path;     // as given
    long long bytes = -1; // -1 when its size cannot be read
};

struct RecordPool {
    std::string name;
    std::vector<std::string> samples;
    long long removedCalls = 0;  // calls the screening turned into no-calls
};

// A table of the record: facts about it, then its rows, each a list of values.
struct RecordTable {
    bool present = false;
    std::vector<RecordValue> facts;
    std::vector<std::vector<RecordValue>> rows;
    std::vector<std::vector<RecordValue>> pairs;
};

struct RunRecord {
    std::string program;
    std::string version;
    std::string date;                       // UTC, ISO 8601
    std::vector<std::string> commandLine;
    std::vector<RecordValue> settings;      // the analysis file's settings as used
    double cutoff = 0;
    std::vector<RecordInput> inputs;
    std::vector<RecordPool> pools;
    float screeningRate = 0;                // 0: no screening (the rate is held in single precision)
    RecordTable subjectCheck;               // "subject_check": facts, "subjects" and "related_pairs"
    std::vector<std::string> warnings;
    std::vector<std::string> files;         // files of the output directory this run wrote
};

// The record as JSON text (two-space indentation, a line end at the end).
std::string recordJson(const RunRecord& record);
// The current time, UTC, as 2026-12-20T14:05:09Z.
std::string utcNow();
// The sample name of a genotype file: its name without folder and extension.
std::string sampleName(const std::string& path);
// The size of a file in bytes, -1 when it cannot be read.
long long fileSize(const std::string& path);

// The file names listed under "files" in a record's text (JSON strings).
std::vector<std::string> recordedFiles(const std::string& json);

// The names a run of this program writes into its output folder (results,
// temporary and part files, the record and the journal): the only names a
// later run removes there.  Names hold letters, digits, '_', '.' and '-'.
bool isProgramOutputName(const std::string& name);

// The most a record or journal may hold to be read (a larger one is ignored
// with a warning).
constexpr long long kMaxRecordBytes = 16LL << 20;

class OutputJournal {
public:
    OutputJournal() = default;
    ~OutputJournal();
    OutputJournal(const OutputJournal&) = delete;
    OutputJournal& operator=(const OutputJournal&) = delete;

    // The names the record and the journal must have free: "" when they
    // have, else the message of the run's end.
    static std::string blockedNames(const OutputFolder& folder);

    // Starts the journal of a run writing into `folder`: the files that an
    // earlier run's record or journal lists are removed (regular files named
    // as this program names its files, nothing outside the folder), and so
    // is that record; the new journal, renamed into place, lists them until
    // they are gone.  A record or journal that is no regular file or is
    // larger than kMaxRecordBytes is not read: a line for `warnings` says so.
    // Returns the number of files removed; false in `ok` when the journal
    // cannot be created (errno tells why).
    size_t begin(OutputFolder& folder, std::vector<std::string>& warnings, bool& ok);
    bool started() const { return journal_ != nullptr; }
    const std::string& directory() const;

    // Notes that the file `name` of the folder is about to be created.
    // False when the note cannot be written.
    bool willCreate(const std::string& name);

    // The noted files that exist now (the run's results): names in the
    // directory, sorted, each once.  Temporary and part files that the run
    // removed again are not among them.
    std::vector<std::string> existingFiles() const;

    // Writes the record (through a part file renamed into place) and removes
    // the journal.  False when the record cannot be written.
    bool finish(const std::string& recordText);

    // After a failed run: the journal is removed when none of the files it
    // names exists any more, else kept for the next run.
    void abandon();

    // Notes in the journal that the run was interrupted by `signal` (the
    // next run removes what it names, as after any unfinished run).
    void markInterrupted(int signal);

private:
    bool note(const std::string& name);
    OutputFolder* folder_ = nullptr;
    FILE* journal_ = nullptr;
    std::vector<std::string> names_;         // in the order noted
    std::unordered_set<std::string> noted_;  // the same, to note each once
};

}  // namespace trevasc::report
