// The run record as JSON and the output journal.
#include "report/runRecord.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unordered_set>

namespace trevasc::report {

namespace {

// Writes a run's settings and results as indented JSON, reads the file list back from such a
// record, and keeps a journal of output names so that a later run can clear what an earlier one
// left. begin must come first: it collects the names in the old journal and record, then removes
// those files. willCreate puts a name in the journal before its file is made. finish puts the new
// record in place and only then drops the journal; abandon drops it only if none of the named
// files is left.
void jsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
        // Where char is signed, a byte of a UTF-8 sequence would be negative and pass the test for
        // control characters; as unsigned it is copied unchanged.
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
    // JSON has no text for NaN or infinity.
    if (!std::isfinite(v)) return "null";
    char buffer[64];
    // Gives the shortest text that reads back as the same double, whatever the locale. It adds no
    // terminator, so the string is built from the end pointer.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// A small indenting JSON writer.
class Json {
public:
    std::string text;
    // The key, comma and indentation belong to the surrounding level, so item runs before the new
    // level is pushed. The pushed true means that the level holds nothing yet.
    void open(const char* key, char bracket) {
        item(key);
        text += bracket;
        first_.push_back(true);
    }
    void close(char bracket) {
        // Read before the level is popped, while the line break comes after, so that the bracket
        // lines up with its parent. An empty list stays on one line as [].
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) newline();
        text += bracket;
    }
    void str(const char* key, const std::string& v) {
        item(key);
        jsonString(text, v);
    }
    void raw(const char* key, const std::string& v) {
        item(key);
        text += v;
    }
    void value(const RecordValue& v) {
        item(nullptr);
        jsonString(text, v.key);
        text += ": ";
        if (v.isNumber) {
            // Goes out unquoted, so the text must already be a JSON number or null, as
            // RecordValue::num makes it.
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
        text.append(2 * first_.size(), ' ');
    }
    void item(const char* key) {
        // The outermost value has no level around it and so gets neither comma nor line break.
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
    std::vector<bool> first_;
};

// A name that a record may make a run remove: a plain file name of the
// output directory.
bool plainName(const std::string& name) {
    // Refusing both kinds of separator and the two dot names keeps a joined path inside the
    // directory. A NUL would cut the path short once it is passed as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// A file a run may have written: a regular file or a symbolic link (never a
// directory of the same name, which the run cannot have made).
bool exists(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself, so a link whose target is gone still counts and can be
    // removed.
    return ::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

bool readWhole(const std::string& path, std::string& text) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    text.clear();
    char buffer[1 << 14];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return true;
}

// Reads one JSON string starting at text[k] == '"'; k ends after it.
bool readJsonString(const std::string& text, size_t& k, std::string& out) {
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
                // k is at the u and the four digits are at k + 1 to k + 4, so k + 4 must still be
                // inside the text.
                if (k + 4 >= text.size()) return false;
                unsigned v = 0;
                const auto r = std::from_chars(text.data() + k + 1, text.data() + k + 5, v, 16);
                // from_chars stops at the first character that is no hex digit, so an earlier end
                // means a malformed escape.
                if (r.ptr != text.data() + k + 5) return false;
                if (v < 0x80) {
                    out += static_cast<char>(v);
                } else {
                    out += '?';  // never a plain file name this program writes
                }
                // Stops on the last digit; the loop's own step then moves past it.
                k += 4;
                break;
            }
            // Quote, backslash and slash stand for themselves after a backslash.
            default: out += text[k];
        }
    }
    return false;
}

}  // namespace

RecordValue RecordValue::num(std::string key, double v) { return {std::move(key), numberText(v), true}; }
// Kept apart from the double version for a shorter text: 0.1f is written as 0.1, but widened to
// double it would be 0.10000000149011612.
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
    size_t from = path.find_last_of("/\\");
    from = from == std::string::npos ? 0 : from + 1;
    std::string name = path.substr(from);
    const size_t dot = name.rfind('.');
    // Only the last extension goes, and a leading dot is no extension: "in/a.b.txt" gives "a.b",
    // while ".calls" stays whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

long long fileSize(const std::string& path) {
    struct stat st;
    // The -1 for a missing or non-regular file becomes null in the record. Unlike exists, stat
    // follows a link and so gives the size of its target.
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
    j.raw("suspected_error_rate", RecordValue::num("", r.screeningRate).text);
    j.raw("screened", r.screeningRate != 0 ? "true" : "false");
    j.open("removed_calls", '{');
    for (const RecordPool& p : r.pools) j.raw(p.name.c_str(), std::to_string(p.removedCalls));
    j.close('}');
    j.close('}');
    j.strings("warnings", r.warnings);
    // Has to stay the last list of the record, because recordedFiles looks for its key from the
    // end.
    j.strings("files", r.files);
    j.close('}');
    j.text += '\n';
    return j.text;
}

std::vector<std::string> recordedFiles(const std::string& json) {
    std::vector<std::string> files;
    const std::string key = "\"files\"";
    // Searching from the end passes over an earlier string, such as a command-line argument, that
    // reads just "files".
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
            // The call leaves k after the closing quote, hence the continue. A ] inside a name is
            // consumed here and doesn't end the list. A broken string stops the reading, but the
            // names before it are kept.
            if (!readJsonString(json, k, name)) break;
            files.push_back(name);
            continue;
        }
        ++k;
    }
    return files;
}

OutputJournal::~OutputJournal() {
    // Only closes the stream. The journal file stays on disk, so the next begin still finds the
    // names of a run that reached neither finish nor abandon.
    if (journal_ != nullptr) std::fclose(journal_);
}

size_t OutputJournal::begin(const std::string& dir, bool& ok) {
    dir_ = dir;
    names_.clear();
    noted_.clear();
    const std::string recordPath = dir + "/" + kRecordName;
    const std::string journalPath = dir + "/" + kJournalName;
    std::vector<std::string> stale;
    std::string text;
    if (readWhole(journalPath, text)) {
        size_t from = 0;
        while (from < text.size()) {
            size_t end = text.find('\n', from);
            // The last line may lack its line end and is still taken.
            if (end == std::string::npos) end = text.size();
            stale.push_back(text.substr(from, end - from));
            from = end + 1;
        }
    }
    // Names before this position are already in the journal file; only those from the record have
    // to be added to it.
    const size_t fromJournal = stale.size();
    if (readWhole(recordPath, text))
        for (std::string& name : recordedFiles(text)) stale.push_back(std::move(name));

    // The journal is opened for appending, so that what an earlier killed run
    // noted stays in it until the files are gone.
    journal_ = std::fopen(journalPath.c_str(), "a");
    ok = journal_ != nullptr;
    if (!ok) return 0;
    for (size_t k = fromJournal; k < stale.size(); ++k)
        if (plainName(stale[k])) std::fprintf(journal_, "%s\n", stale[k].c_str());
    // The names must have left the buffer before the record that lists them is deleted; a run
    // killed between the two steps would otherwise leave files that nothing names.
    std::fflush(journal_);
    std::remove(recordPath.c_str());

    size_t removed = 0;
    std::unordered_set<std::string> seen;
    for (const std::string& name : stale) {
        if (!plainName(name) || name == kJournalName || !seen.insert(name).second) continue;
        const std::string path = dir + "/" + name;
        if (exists(path) && std::remove(path.c_str()) == 0) ++removed;
        // Kept even if the file couldn't be removed, so that existingFiles and abandon still see
        // it; being in noted_ as well, it isn't written to the journal twice.
        names_.push_back(name);
        noted_.insert(name);
    }
    return removed;
}

bool OutputJournal::note(const std::string& name) {
    if (!noted_.insert(name).second) return true;
    names_.push_back(name);
    if (std::fprintf(journal_, "%s\n", name.c_str()) < 0) return false;
    // Flushed for each name, so that it outlives the process if this is killed while the file is
    // being written.
    return std::fflush(journal_) == 0;
}

bool OutputJournal::willCreate(const std::string& path) {
    if (journal_ == nullptr) return true;
    // A path outside the directory isn't tracked, and true tells the caller to go on. With the
    // directory "out", "out/a.tsv" gives "a.tsv", while "outer/a.tsv" fails the test for the
    // slash.
    if (path.size() <= dir_.size() + 1 || path.compare(0, dir_.size(), dir_) != 0 || path[dir_.size()] != '/')
        return true;
    const std::string name = path.substr(dir_.size() + 1);
    if (!plainName(name)) return true;
    return note(name);
}

std::vector<std::string> OutputJournal::existingFiles() const {
    std::vector<std::string> out;
    // The names include those taken over from earlier runs, so only what is on disk now is listed.
    for (const std::string& name : names_)
        if (name != kJournalName && exists(dir_ + "/" + name)) out.push_back(name);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool OutputJournal::finish(const std::string& recordText) {
    if (journal_ == nullptr) return false;
    const std::string part = std::string(kRecordName) + ".part";
    // Both names are noted before either file exists, so a run killed in between leaves nothing
    // unnamed.
    if (!note(part) || !note(kRecordName)) return false;
    const std::string partPath = dir_ + "/" + part;
    FILE* f = std::fopen(partPath.c_str(), "w");
    if (f == nullptr) return false;
    const bool written = std::fwrite(recordText.data(), 1, recordText.size(), f) == recordText.size();
    // Buffered text may fail to be written only at the close, so its result counts as much as that
    // of the write.
    const bool closed = std::fclose(f) == 0;
    // The record gets its final name only once it is complete, so a reader doesn't meet half of
    // one. On failure the journal stays open and in place, and abandon can still follow.
    if (!written || !closed || std::rename(partPath.c_str(), (dir_ + "/" + kRecordName).c_str()) != 0) {
        std::remove(partPath.c_str());
        return false;
    }
    std::fclose(journal_);
    journal_ = nullptr;
    std::remove((dir_ + "/" + kJournalName).c_str());
    return true;
}

void OutputJournal::abandon() {
    if (journal_ == nullptr) return;
    std::fclose(journal_);
    journal_ = nullptr;
    // One file left is enough to keep the journal, since the next begin needs it to clear up.
    for (const std::string& name : names_)
        if (exists(dir_ + "/" + name)) return;
    std::remove((dir_ + "/" + kJournalName).c_str());
}

}  // namespace trevasc::report
