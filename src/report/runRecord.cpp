// The run record as JSON and the output journal.
#include "report/runRecord.h"

#include "common/outputFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_set>

namespace trevasc::report {

namespace {

// Turns a finished run into indented JSON and keeps an on-disk list of the files a run creates, so
// that a later run can delete leftovers. recordJson feeds a Json writer that tracks nesting;
// recordedFiles reads the file list back out of such text. OutputJournal ties both together: begin
// gathers the names from an old journal and record, deletes those files and opens a new journal,
// willCreate adds a name before its file is made, and finish or abandon ends the journal. The open
// journal_ handle marks a run in progress, while names_ and noted_ mirror what the journal lists.
void jsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
        const unsigned char u = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\u%04x", u);
                    out += hex;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string numberText(double v) {
    // JSON has no form for infinities or NaN, so they are written as null.
    if (!std::isfinite(v)) return "null";
    char buffer[64];
    // Without a precision to_chars gives the shortest text that reads back as the same double, 24
    // characters at most, so the buffer cannot run out.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// A small indenting JSON writer.
class Json {
public:
    std::string text;
    // The key and bracket are written at the parent's depth; the new level is pushed afterwards,
    // so that just the items inside are indented further. Each open needs a matching close.
    void open(const char* key, char bracket) {
        item(key);
        text += bracket;
        first_.push_back(true);
    }
    void close(char bracket) {
        // The level is popped before the line break, which puts the closing bracket at the
        // parent's indentation. A container that got no item stays on one line, as [].
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) newline();
        text += bracket;
    }
    void str(const char* key, const std::string& v) {
        item(key);
        jsonString(text, v);
    }
    // v goes in without quotes or escapes, so it must already be valid JSON: a number, true, false
    // or null.
    void raw(const char* key, const std::string& v) {
        item(key);
        text += v;
    }
    // The key is written here and not by item, which gets nullptr and adds just the comma and line
    // break. A number's text is copied as it stands, so it has to be a JSON number or null, as the
    // num functions make it.
    void value(const RecordValue& v) {
        item(nullptr);
        jsonString(text, v.key);
        text += ": ";
        if (v.isNumber) {
            text += v.text;
        } else {
            jsonString(text, v.text);
        }
    }
    void strings(const char* key, const std::vector<std::string>& list) {
        open(key, '[');
        for (const std::string& s : list) str(nullptr, s);
        close(']');
    }

private:
    void newline() {
        text += '\n';
        // Two spaces for each open bracket: inside an object within the outermost object, first_
        // holds two entries and the line starts with four spaces.
        text.append(2 * first_.size(), ' ');
    }
    void item(const char* key) {
        // Outside any bracket there is nothing to separate, so the outermost brace starts the text
        // without a comma or line break.
        if (!first_.empty()) {
            if (!first_.back()) text += ',';
            first_.back() = false;
            newline();
        }
        if (key != nullptr) {
            jsonString(text, key);
            text += ": ";
        }
    }
    // One entry per open bracket, true until that container gets its first item; its length is the
    // nesting depth.
    std::vector<bool> first_;
};

// A name of the folder a journal or record may list: a plain file name
// without control characters (a line of the journal holds one whole).
bool plainName(const std::string& name) {
    // "." and ".." are folders, and the separators refused below could lead out of the output
    // folder. A line feed inside a name would split it into two journal lines.
    if (name.empty() || name == "." || name == "..") return false;
    for (const char ch : name) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

// The record or journal `name` of the folder, read when it is a regular file
// of at most kMaxRecordBytes (no link followed, a pipe never waited for);
// otherwise a warning.  False when it is not there or not read.
bool readBounded(const OutputFolder& folder, const std::string& name, std::string& text,
                 std::vector<std::string>& warnings) {
    text.clear();
    off_t size = 0;
    // The kind and size are looked at before opening, so that opening is tried for a regular file
    // of acceptable size alone.
    const OutputFolder::Entry entry = folder.entry(name, &size);
    if (entry == OutputFolder::Entry::none) return false;
    const std::string path = folder.path() + "/" + name;
    if (entry != OutputFolder::Entry::regular || size > kMaxRecordBytes) {
        warnings.push_back("WARNING: " + path + " is not read: it is " +
                           (entry == OutputFolder::Entry::regular ? std::string("larger than 16 MB")
                                                                  : std::string("not a regular file")) +
                           ", so the files it lists are not removed\n");
        return false;
    }
    FILE* f = folder.openForReading(path);
    if (f == nullptr) return false;
    char buffer[1 << 14];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
        if (static_cast<long long>(text.size()) > kMaxRecordBytes) break;  // grew while read
    }
    std::fclose(f);
    // A file that outgrew the limit during the loop is refused as well. text then still holds the
    // part read, so callers may use it only after true.
    return static_cast<long long>(text.size()) <= kMaxRecordBytes;
}

// Reads one JSON string starting at text[k] == '"'; k ends after it.
bool readJsonString(const std::string& text, size_t& k, std::string& out) {
    // False means that no quote stands at k, the string never ends or an escape is broken; k then
    // has no useful position and the caller should stop reading.
    out.clear();
    if (k >= text.size() || text[k] != '"') return false;
    for (++k; k < text.size(); ++k) {
        const char ch = text[k];
        if (ch == '"') {
            ++k;
            return true;
        }
        if (ch != '\\') {
            out += ch;
            continue;
        }
        if (++k >= text.size()) return false;
        switch (text[k]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                // k stands on the 'u' and the four digits are at k + 1 to k + 4, so the last of
                // them must lie inside the text.
                if (k + 4 >= text.size()) return false;
                unsigned v = 0;
                const auto r = std::from_chars(text.data() + k + 1, text.data() + k + 5, v, 16);
                // Fewer than four hex digits make from_chars stop early, which counts as a broken
                // escape.
                if (r.ptr != text.data() + k + 5) return false;
                if (v < 0x80) {
                    out += static_cast<char>(v);
                } else {
                    // The '?' is outside the characters isProgramOutputName accepts, so a name
                    // holding one is never removed.
                    out += '?';  // never a plain file name this program writes
                }
                k += 4;
                break;
            }
            // A quote, backslash or slash after the backslash stands for itself.
            default: out += text[k];
        }
    }
    return false;
}

}  // namespace

RecordValue RecordValue::num(std::string key, double v) { return {std::move(key), numberText(v), true}; }
// Kept apart from the double version because widening shows the storage rounding: 0.001f is
// written as 0.001 here, but would become 0.0010000000474974513 as a double.
RecordValue RecordValue::num(std::string key, float v) {
    if (!std::isfinite(v)) return {std::move(key), "null", true};
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return {std::move(key), std::string(buffer, r.ptr), true};
}
RecordValue RecordValue::num(std::string key, long long v) { return {std::move(key), std::to_string(v), true}; }

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::string sampleName(const std::string& path) {
    // Both kinds of slash end a folder. For "data/s1.txt.gz" the name starts at 5 and loses its
    // last extension alone, giving "s1.txt"; a dot in first place, as in ".abc", does not count as
    // an extension.
    size_t from = path.find_last_of("/\\");
    from = from == std::string::npos ? 0 : from + 1;
    std::string name = path.substr(from);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

long long fileSize(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a regular file gives the size of its target; a folder or
    // pipe gives -1.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

std::string recordJson(const RunRecord& r) {
    Json j;
    j.open(nullptr, '{');
    j.str("program", r.program);
    j.str("version", r.version);
    j.str("date", r.date);
    j.strings("command_line", r.commandLine);
    j.open("settings", '{');
    for (const RecordValue& v : r.settings) j.value(v);
    j.close('}');
    j.raw("cutoff_cM", numberText(r.cutoff));
    j.open("inputs", '[');
    for (const RecordInput& in : r.inputs) {
        j.open(nullptr, '{');
        j.str("role", in.role);
        j.str("path", in.path);
        // An unknown size, held as -1, is written as null and not as a negative number.
        j.raw("bytes", in.bytes >= 0 ? std::to_string(in.bytes) : std::string("null"));
        j.close('}');
    }
    j.close(']');
    j.open("pools", '[');
    for (const RecordPool& p : r.pools) {
        j.open(nullptr, '{');
        j.str("name", p.name);
        j.raw("size", std::to_string(p.samples.size()));
        j.strings("samples", p.samples);
        j.close('}');
    }
    j.close(']');
    j.open("screening", '{');
    // screeningRate is a float, so this picks the float version of num and keeps its short text;
    // the empty key is thrown away.
    j.raw("suspected_error_rate", RecordValue::num("", r.screeningRate).text);
    j.raw("screened", r.screeningRate != 0 ? "true" : "false");
    j.open("removed_calls", '{');
    for (const RecordPool& p : r.pools) j.raw(p.name.c_str(), std::to_string(p.removedCalls));
    j.close('}');
    j.close('}');
    if (r.subjectCheck.present) {
        j.open("subject_check", '{');
        for (const RecordValue& v : r.subjectCheck.facts) j.value(v);
        for (const auto& [key, rows] : {std::pair{"subjects", &r.subjectCheck.rows},
                                        std::pair{"related_pairs", &r.subjectCheck.pairs}}) {
            j.open(key, '[');
            for (const std::vector<RecordValue>& row : *rows) {
                j.open(nullptr, '{');
                for (const RecordValue& v : row) j.value(v);
                j.close('}');
            }
            j.close(']');
        }
        j.close('}');
    }
    j.strings("warnings", r.warnings);
    // Has to stay the last "files" in the text, because recordedFiles searches from the end.
    j.strings("files", r.files);
    j.close('}');
    j.text += '\n';
    return j.text;
}

std::vector<std::string> recordedFiles(const std::string& json) {
    std::vector<std::string> files;
    const std::string key = "\"files\"";
    // Searching from the end skips an equal string earlier on, such as a command-line argument
    // that is just the word files.
    size_t k = json.rfind(key);
    if (k == std::string::npos) return files;
    k = json.find('[', k + key.size());
    if (k == std::string::npos) return files;
    ++k;
    std::string name;
    while (k < json.size()) {
        const char ch = json[k];
        if (ch == ']') break;
        if (ch == '"') {
            // A broken string ends the reading, and the names found so far are still returned.
            if (!readJsonString(json, k, name)) break;
            files.push_back(name);
            continue;
        }
        ++k;
    }
    return files;
}

bool isProgramOutputName(const std::string& name) {
    // Decides what begin may delete, so a name must pass three tests: plain, made of the permitted
    // characters, and starting with one of the program's prefixes. Loosening one of them widens
    // what a later run removes.
    if (!plainName(name)) return false;
    for (const char ch : name)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '-')) return false;
    for (const char* prefix : outputNames::kOutputNamePrefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

OutputJournal::~OutputJournal() {
    // Closes the handle but leaves the journal on disk, so a run that ended without finish or
    // abandon can still be cleaned up by the next one.
    if (journal_ != nullptr) std::fclose(journal_);
}

const std::string& OutputJournal::directory() const {
    // Gives the returned reference something lasting to refer to before begin has set folder_.
    static const std::string none;
    return folder_ != nullptr ? folder_->path() : none;
}

std::string OutputJournal::blockedNames(const OutputFolder& folder) {
    const std::string part = std::string(kRecordName) + ".part";
    const std::string journalPart = std::string(kJournalName) + ".part";
    // The part names count too, since both files are written under them first. Just a folder
    // blocks: a file cannot be renamed over one.
    for (const std::string& name : {std::string(kRecordName), std::string(kJournalName), part, journalPart})
        if (folder.entry(name) == OutputFolder::Entry::folder)
            return "ERROR: Can't output " + folder.path() + "/" + name + ": a folder of that name is in the way\n";
    return {};
}

size_t OutputJournal::begin(OutputFolder& folder, std::vector<std::string>& warnings, bool& ok) {
    folder_ = &folder;
    names_.clear();
    noted_.clear();
    std::vector<std::string> stale;
    std::string text;
    // Collects the lines of text that do not start with '#', including a last line without a line
    // end. An empty line yields an empty name, which isProgramOutputName refuses later. It must
    // run before text is reused for the record.
    auto listLines = [&] {
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            if (text[from] != '#') stale.push_back(text.substr(from, end - from));
            from = end + 1;
        }
    };
    if (readBounded(folder, kJournalName, text, warnings)) listLines();
    if (readBounded(folder, kRecordName, text, warnings))
        for (std::string& name : recordedFiles(text)) stale.push_back(std::move(name));

    // The new journal is written whole under a part name and renamed into
    // place, so that what an earlier killed run noted stays listed until the
    // files are gone.
    const std::string journalPath = folder.path() + "/" + kJournalName;
    const std::string partPath = journalPath + ".part";
    std::unordered_set<std::string> seen;
    std::vector<std::string> kept;
    // The journal's own name is left out, as the loop below would otherwise delete the journal
    // just put in place. A name found in both the old journal and the record is kept once.
    for (const std::string& name : stale)
        if (isProgramOutputName(name) && name != kJournalName && seen.insert(name).second) kept.push_back(name);
    ok = false;
    FILE* journal = folder.createUnobserved(std::string(kJournalName) + ".part");
    if (journal == nullptr) return 0;
    // Unbuffered, so a noted name has left the process before its file is created and is not lost
    // in memory when the run is killed.
    std::setvbuf(journal, nullptr, _IONBF, 0);
    bool written = true;
    for (const std::string& name : kept) written = written && std::fprintf(journal, "%s\n", name.c_str()) >= 0;
    if (!written || !folder.rename(partPath, journalPath)) {
        // fclose and remove may change errno, so the cause is saved first and restored for the
        // caller; EIO stands in when none was set.
        const int error = errno;
        std::fclose(journal);
        folder.remove(partPath);
        errno = error != 0 ? error : EIO;
        return 0;
    }
    // The handle stays valid across the rename, so later notes are appended to the file under its
    // final name.
    journal_ = journal;
    ok = true;
    // Removed only now that the new journal lists the old names; the other way round, a kill in
    // between would lose those known from the record alone.
    folder.remove(folder.path() + "/" + kRecordName);

    size_t removed = 0;
    for (const std::string& name : kept) {
        // Names that were already gone, or that are now a folder or link, are not counted. They
        // stay in names_ all the same, matching what the journal on disk lists.
        if (folder.entry(name) == OutputFolder::Entry::regular && folder.remove(folder.path() + "/" + name)) ++removed;
        names_.push_back(name);
        noted_.insert(name);
    }
    return removed;
}

bool OutputJournal::note(const std::string& name) {
    // insert reports whether the name is new; a known one gets no second line.
    if (!noted_.insert(name).second) return true;
    names_.push_back(name);
    // One write per line: the journal is unbuffered.
    const std::string line = name + "\n";
    return std::fwrite(line.data(), 1, line.size(), journal_) == line.size();
}

bool OutputJournal::willCreate(const std::string& name) {
    // Without an open journal the run goes on unrecorded, so true does not prove that a line was
    // written.
    if (journal_ == nullptr) return true;
    // A name that leads elsewhere or cannot sit on one line is passed over, not treated as an
    // error.
    if (!plainName(name)) return true;
    return note(name);
}

std::vector<std::string> OutputJournal::existingFiles() const {
    std::vector<std::string> out;
    if (folder_ == nullptr) return out;
    for (const std::string& name : names_)
        if (name != kJournalName && folder_->entry(name) == OutputFolder::Entry::regular) out.push_back(name);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool OutputJournal::finish(const std::string& recordText) {
    if (journal_ == nullptr) return false;
    const std::string part = std::string(kRecordName) + ".part";
    // Both names are noted before either file exists, so a kill from here on leaves them listed
    // for the next run.
    if (!note(part) || !note(kRecordName)) return false;
    const std::string partPath = folder_->path() + "/" + part;
    FILE* f = folder_->createUnobserved(part);
    if (f == nullptr) return false;
    const bool written = std::fwrite(recordText.data(), 1, recordText.size(), f) == recordText.size();
    // Closed before the results are tested, so the stream is released after a short write too, and
    // an error that shows up at closing still stops the rename.
    const bool closed = closeStream(f);
    if (!written || !closed || !folder_->rename(partPath, folder_->path() + "/" + kRecordName)) {
        folder_->remove(partPath);
        return false;
    }
    {
        // The hold lasts to the end of the braces, covering both the close and the clearing of
        // journal_. The journal is deleted afterwards, once the record is in place.
        const auto held = folder_->hold();
        std::fclose(journal_);
        journal_ = nullptr;
    }
    folder_->remove(folder_->path() + "/" + kJournalName);
    return true;
}

void OutputJournal::abandon() {
    if (journal_ == nullptr) return;
    {
        const auto held = folder_->hold();
        std::fclose(journal_);
        journal_ = nullptr;
    }
    // One remaining regular file is enough to keep the journal, whose list the next run needs to
    // remove it.
    for (const std::string& name : names_)
        if (folder_->entry(name) == OutputFolder::Entry::regular) return;
    folder_->remove(folder_->path() + "/" + kJournalName);
}

void OutputJournal::markInterrupted(int signal) {
    if (journal_ == nullptr) return;
    char line[64];
    // The leading '#' makes begin skip the line when it reads the names. Signal 15 gives "#
    // interrupted by signal 15".
    const int n = std::snprintf(line, sizeof line, "# interrupted by signal %d\n", signal);
    if (n > 0) std::fwrite(line, 1, static_cast<size_t>(n), journal_);
}

}  // namespace trevasc::report
