// Genotyping data files: one file per subject, one line per typed SNP with
// its rs ID and the subject's call.
//
// The lines of a subject are matched to the annotated SNPs by rs ID.  The
// matching pairs the k-th line of a given rs ID in the subject's file (in
// file order) with the k-th annotated SNP of that rs ID (in table order); a
// line left without partner is not found.  This is exactly what sorting the
// subject's lines by rs ID and merging them with the rs IDs in order gives
// when equal rs IDs keep their order on both sides, but it needs no sort and
// no copy of the rs IDs: every line is looked up, as it is read, in the hash
// index of the annotation built once per run.
//
// readGenotypes reads a pool's files in batches of subjects: each batch's
// files side by side on the threads, each into its own call slots
// (readSubject, which counts its called SNPs, countCalledSnps); then their
// messages in subject order (reportBatch); then their calls packed into the
// genotypes in stretches of SNPs side by side (packBatchSideBySide).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/numberFormat.h"
#include "common/parallel.h"
#include "input/lineReader.h"
#include "input/store.h"

namespace trevasc {

namespace {

// Flag of a call slot: the SNP is taken by a line of the current subject.
constexpr uint8_t kTaken = 4;
// 1 in every byte of a word (call slots are handled eight at a time).
constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// One reader of the subjects' files on the rs ID index of the SNP table
// (shared by every reader of both pools): which SNPs the current subject
// took.  Those of rs IDs of one SNP are kept in its call slots (kTaken),
// those of repeated rs IDs by a cursor in the head (the next copy to give
// out).  A line is first compared with the SNP after the last one matched,
// which is the right one whenever the file lists its SNPs in table order,
// and looked up in the hash table of the heads otherwise.  Readers on other
// threads have their own.
class RsIndex {
public:
    // `headSlot` gives every head of a repeated rs ID its place among
    // `repeatedHeads` such heads (shared by the readers); each reader keeps
    // the state of those heads only.
    RsIndex(const RsIdIndex& table, const std::vector<SnpRecord>& snps, const std::vector<int32_t>& headSlot,
            size_t repeatedHeads)
        : table_(table), snp_(snps), keys_(table.keys), headSlot_(headSlot), heads_(repeatedHeads, HeadState{0, 0}) {}

    // Starts a new subject (or a new reading of one) whose call slots,
    // all clear, are `slots`: no SNP is taken yet.
    void newSubject(const uint8_t* calls) {
        calls_ = calls;
        if (++attempt_ == 0) {  // wrapped: clear the stamps once
            for (HeadState& state : heads_) state.stamp = 0;
            attempt_ = 1;
        }
        predicted_ = 0;
    }

    // The SNP index that the next line with this rs ID takes, or -1 when the
    // rs ID is not annotated or all its copies are taken.  The caller marks
    // the SNP taken in its call slot.
    int32_t take(const char* s, size_t len) {
        int32_t hd = -1;
        if (predicted_ < static_cast<int32_t>(keys_.size()) && sameKey(predicted_, s, len)) {
            hd = keys_[static_cast<size_t>(predicted_)].head;
        } else {
            hd = table_.find(snp_, s, len);
            if (hd < 0) return -1;
        }
        const Key& head = keys_[static_cast<size_t>(hd)];
        int32_t snp = hd;
        if (head.nextCopy < 0) {  // the only SNP of its rs ID
            if ((calls_[hd] & kTaken) != 0) return -1;
        } else {
            HeadState& state = heads_[static_cast<size_t>(headSlot_[static_cast<size_t>(hd)])];
            if (state.stamp != attempt_) {
                state.stamp = attempt_;
                state.cursor = hd;
            }
            snp = state.cursor;
            if (snp < 0) return -1;  // every copy is taken
            state.cursor = keys_[static_cast<size_t>(snp)].nextCopy;
        }
        predicted_ = snp + 1;
        return snp;
    }

    // For a reader that compares many lines itself: the SNP after the last
    // one matched, to be set back before the next take().
    int32_t nextSnp() const { return predicted_; }
    void setNextSnp(int32_t snp) { predicted_ = snp; }
    int32_t size() const { return static_cast<int32_t>(keys_.size()); }
    // The 16-byte records of the SNPs, in table order, then an empty one.
    const char* records() const { return table_.records.data(); }

private:
    using Key = RsIdIndex::Key;
    bool sameKey(int32_t i, const char* s, size_t len) const {
        const std::string& id = snp_[static_cast<size_t>(i)].rsId;
        return id.size() == len && sameBytes(id.data(), s, len);
    }
    struct HeadState {           // one per head of a repeated rs ID
        int32_t cursor;          // the copy the next line takes, -1: none left
        uint32_t stamp;          // the reading that last used the cursor (0: none)
    };

    const RsIdIndex& table_;
    const std::vector<SnpRecord>& snp_;  // the rs IDs, in table order
    const std::vector<Key>& keys_;
    const std::vector<int32_t>& headSlot_;
    std::vector<HeadState> heads_;
    uint32_t attempt_ = 0;
    const uint8_t* calls_ = nullptr;  // the current subject's call slots
    int32_t predicted_ = 0;      // the SNP after the last one matched
};

// One field of a line cut at tabs, trimmed of spaces.
struct Field {
    const char* text = "";
    size_t size = 0;
};

Field trimmed(const char* begin, const char* end) {
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    return {begin, static_cast<size_t>(end - begin)};
}

// Fields 0 to `want` - 1 of a line of `len` bytes cut at tabs, as split()
// gives them: the text ends at its first NUL byte.  Returns the number of
// fields found, at most `want`.
int fieldsOf(const char* line, size_t len, Field* out, int want) {
    const char* p = line;
    const char* end = line + len;
    int n = 0;
    while (n < want) {
        const char* q = findTabOrNul(p, end);
        out[n++] = trimmed(p, q);
        if (q == end || *q == '\0') break;
        p = q + 1;
    }
    return n;
}

// Call codes of the first two characters of a call (the first in the low
// byte): "AA" 1, "BB" 2, "AB" 3, anything else 4.  By table, without
// branches: the calls of a file follow no pattern, and mispredicted branches
// would cost more than the rest of a line.  Only the few entries in use stay
// in the cache.
struct CallCodes {
    uint8_t code[1 << 16];
    uint8_t plain[1 << 16];  // the code when both characters are above ' ', else 0
    constexpr CallCodes() : code(), plain() {
        for (unsigned i = 0; i < (1u << 16); ++i) code[i] = 4;
        code['A' | 'A' << 8] = 1;
        code['B' | 'B' << 8] = 2;
        code['A' | 'B' << 8] = 3;
        for (unsigned i = 0; i < (1u << 16); ++i) plain[i] = (i & 0xff) > ' ' && (i >> 8) > ' ' ? code[i] : 0;
    }
};
constexpr CallCodes kCallCodes;

inline int callCodeOf(unsigned char first, unsigned char second) {
    return kCallCodes.code[first | static_cast<unsigned>(second) << 8];
}

// Counts of calls 1, 2 and 3 in 21-bit fields of one word: adding
// kCallCount[code] counts a call (up to 2,097,151 of each).
constexpr uint64_t kCallCount[5] = {0, 1, uint64_t{1} << 21, uint64_t{1} << 42, 0};
constexpr uint64_t kCallCountMask = (uint64_t{1} << 21) - 1;

inline int callCode(const Field& f) {
    return f.size >= 2 ? callCodeOf(static_cast<unsigned char>(f.text[0]), static_cast<unsigned char>(f.text[1])) : 4;
}

// What one reading of a subject's file counted.
struct Tally {
    long lines = 0, matched = 0;
    long aa = 0, bb = 0, ab = 0;
    void count(int code) {
        aa += code == 1;
        bb += code == 2;
        ab += code == 3;
    }
};

// One line's rs ID and call: the SNP it takes keeps the call (code 4,
// unreadable, is kept as no call).
inline void keep(RsIndex& index, const char* id, size_t size, int code, uint8_t* calls, Tally& t) {
    t.count(code);
    const int32_t snp = index.take(id, size);
    if (snp >= 0) {
        ++t.matched;
        calls[snp] = static_cast<uint8_t>((code & 3) | kTaken);
    }
}

#if defined(__SSE2__)
// Reads the buffered lines of the rs ID first layout that are plain, until
// `capacity` lines are counted or a line is not.  A file in table order is
// read without searching its lines: a line that is the rs ID of the next SNP
// in table order (from its record), a tab, two characters above ' ' and "\n"
// is checked with one 16-byte compare.  Other lines are cut with two 16-byte
// loads when they end in "\n" within 32 bytes and hold a tab and no other
// byte below '!' (nor any above '~') before it; every other line is left to
// the line reader.
void readPlainLines(LineReader& reader, RsIndex& index, uint8_t* calls, long capacity, Tally& t) {
    size_t available;
    const char* const start = reader.unread(available);
    const char* const end = start + available;
    const char* p = start;
    const char* const records = index.records();
    // In registers: stores into the call slots could otherwise change them.
    int32_t next = index.nextSnp();
    const long linesBefore = t.lines;
    long lines = t.lines, matched = t.matched;
    uint64_t counts = 0;  // calls 1, 2 and 3 (kCallCount); a buffer holds far fewer lines than a field counts
    const __m128i lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'), bang = _mm_set1_epi8('!');
    // Lines in table order: up to 19 bytes each, none of them past `end`.
    const char* const safe = available > 20 ? end - 20 : start;
    for (;;) {
        // Each takes at least 4 bytes: up to `stop`, the lines stay within `capacity`.
        const char* const stop = p + std::min<ptrdiff_t>(safe - p, 4 * (capacity - lines));
        const int32_t first = next;
        for (; p < stop; ++lines) {
            // The next SNP's rs ID, a tab, two characters above ' ' and "\n".
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + static_cast<size_t>(next) * 16));
            const unsigned recordTab = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(r, tab)));
            const unsigned idSize = static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(recordTab | 0x10000u)));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, r)));
            const unsigned want = (2u << idSize) - 1;  // the rs ID and its tab
            if (recordTab == 0 || (same & want) != want) break;
            const unsigned char* q = reinterpret_cast<const unsigned char*>(p) + idSize;
            const int code = kCallCodes.plain[q[1] | static_cast<unsigned>(q[2]) << 8];
            if (q[3] != '\n' || code == 0) break;
            counts += kCallCount[code];
            if ((calls[next] & kTaken) == 0) {  // else the only SNP of its rs ID is taken
                calls[next] = static_cast<uint8_t>((code & 3) | kTaken);
                ++next;
            }
            p += idSize + 4;
        }
        matched += next - first;
        if (p >= end || lines >= capacity) break;
        // Any other short plain line: within 32 bytes (the pad after the
        // data allows the second load).
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        auto mask = [](__m128i x, __m128i y) {
            return static_cast<uint32_t>(_mm_movemask_epi8(x)) | static_cast<uint32_t>(_mm_movemask_epi8(y)) << 16;
        };
        const uint32_t lfs = mask(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(w, lf));
        if (lfs == 0) break;
        const unsigned length = static_cast<unsigned>(std::countr_zero(lfs));
        if (length >= static_cast<size_t>(end - p)) break;  // the LF lies past the data
        const uint32_t before = (uint32_t{1} << length) - 1;
        // Signed: bytes above '~' count as below '!'.
        const uint32_t low = mask(_mm_cmplt_epi8(v, bang), _mm_cmplt_epi8(w, bang)) & before;
        const uint32_t tabs = mask(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(w, tab)) & before;
        if (low != tabs || tabs == 0) break;
        const unsigned idSize = static_cast<unsigned>(std::countr_zero(tabs));
        // The call: the first two characters after the tab.
        const unsigned char* call = reinterpret_cast<const unsigned char*>(p) + idSize + 1;
        const int code = callCodeOf(length - idSize - 1 >= 2 ? call[0] : 0, call[1]);
        counts += kCallCount[code];
        // The rs ID of the next SNP, known from its record (a call that is
        // not two characters, as "NoCall"): the SNP that take() would give,
        // without reading the SNP table.
        const unsigned want = (2u << idSize) - 1;  // the rs ID and its tab
        if (idSize <= 15 &&
            (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                 v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(records + static_cast<size_t>(next) * 16))))) &
             want) == want) {
            if ((calls[next] & kTaken) == 0) {  // else the only SNP of its rs ID is taken
                ++matched;
                calls[next] = static_cast<uint8_t>((code & 3) | kTaken);
                ++next;
            }
        } else {
            index.setNextSnp(next);
            const int32_t snp = index.take(p, idSize);
            next = index.nextSnp();
            if (snp >= 0) {
                ++matched;
                calls[snp] = static_cast<uint8_t>((code & 3) | kTaken);
            }
        }
        ++lines;
        p += length + 1;
    }
    index.setNextSnp(next);
    t.lines = lines;
    t.matched = matched;
    t.aa += static_cast<long>(counts & kCallCountMask);
    t.bb += static_cast<long>(counts >> 21 & kCallCountMask);
    t.ab += static_cast<long>(counts >> 42 & kCallCountMask);
    reader.consume(static_cast<size_t>(p - start), static_cast<size_t>(lines - linesBefore));
}
#endif

// Subjects whose calls are packed together: 8 bytes of every SNP's packed
// genotypes, written in one pass over the genotypes.
constexpr int kBatch = 32;

// Packs the calls of `count` (up to kBatch) subjects, kept in `codes` one
// subject after the other (`nSnp` slots each), into the bytes `packed` +
// SNP * `stride` onwards: 2 bits per subject, 4 subjects per byte; the SNPs
// from .. end - 1 only (stretches side by side write separate bytes).
void packBatch(const uint8_t* codes, size_t nSnp, int count, uint8_t* packed, size_t stride, size_t from,
               size_t end) {
    const int bytes = (count + 3) / 4;
    const uint64_t m = kEveryByte * 3;
    size_t i = from;
    for (; i + 8 <= end; i += 8) {  // eight SNPs at a time
        uint64_t word[kBatch / 4];   // byte k of word[j]: byte j of SNP i + k (in memory order)
        for (int j = 0; j < bytes; ++j) {
            word[j] = 0;
            for (int sub = 0; sub < 4 && 4 * j + sub < count; ++sub) {
                uint64_t w;
                std::memcpy(&w, codes + static_cast<size_t>(4 * j + sub) * nSnp + i, 8);
                word[j] |= (w & m) << (2 * sub);
            }
        }
        for (size_t k = 0; k < 8; ++k) {
            const size_t at = std::endian::native == std::endian::little ? k : 7 - k;
            uint8_t* row = packed + (i + k) * stride;
            for (int j = 0; j < bytes; ++j) row[j] = static_cast<uint8_t>(word[j] >> (8 * at));
        }
    }
    for (; i < end; ++i) {
        uint8_t* row = packed + i * stride;
        for (int j = 0; j < bytes; ++j) {
            unsigned b = 0;
            for (int sub = 0; sub < 4 && 4 * j + sub < count; ++sub)
                b |= (codes[static_cast<size_t>(4 * j + sub) * nSnp + i] & 3u) << (2 * sub);
            row[j] = static_cast<uint8_t>(b);
        }
    }
}

// The lines up to the end or the first over-long line (which the reading of
// the file reports).
long countLines(const std::string& path) {
    LineReader reader;
    if (!reader.open(path)) return 0;
    long n = 0;
    while (reader.next() != nullptr) ++n;
    return n;
}

void printCapacity(FILE* err, long capacity) {
    std::fprintf(err, "\n%.2f MegaBytes were allocated for reading genotyping data.\n",
                 static_cast<double>(capacity) * 12 / 1000 / 1000);
}

}  // namespace

namespace {

// Lines a reading counts at most when it is not bounded by a capacity.
constexpr long kUnbounded = long{1} << 60;

// What one reading of a subject's file found; `error` holds the fatal error
// it raised, if any.
struct SubjectReading {
    Tally tally;
    long calls = 0;  // SNPs of the table that took a call, X included
    std::exception_ptr error;
};

// Reads the file of one subject into its call slots `mine` (nSnp slots,
// cleared here), with every line counted.
Tally readSubjectFile(RsIndex& index, LineReader& reader, const std::string& path, int pool, uint8_t* mine,
                      size_t nSnp) {
    std::fill(mine, mine + nSnp, 0);
    if (!reader.open(path)) {
        fatal("ERROR: %s file %s is not found.\n", pool == kPatients ? "Patient" : "Control", path.c_str());
    }
    index.newSubject(mine);
    Tally t;
    // Header lines, then the layout from the first data line.
    char* line = reader.nextChecked();
    while (line != nullptr && line[0] == ':' && line[1] == ':') line = reader.nextChecked();
    const char* first = line != nullptr ? line : "";
    if (first[0] == '#') {
        reader.close();
        fatal("ERROR: Genotyping data is not aligned in a valid format.\n");
    }
    Field f0;
    fieldsOf(first, line != nullptr ? reader.length() : 0, &f0, 1);
    bool numbered = true;
    for (size_t i = 0; i < f0.size; ++i)
        if (f0.text[i] < '0' || f0.text[i] > '9') numbered = false;
    const int rsField = numbered ? 4 : 0;
    const int callField = numbered ? 2 : 1;
    const int want = rsField > callField ? rsField + 1 : callField + 1;

    for (; line != nullptr; line = reader.nextChecked()) {
        if (numbered) {
            Field f[5];
            const int n = fieldsOf(line, reader.length(), f, want);
            if (n <= rsField) continue;
            keep(index, f[rsField].text, f[rsField].size, n > callField ? callCode(f[callField]) : 4, mine, t);
        } else {
            // rs ID first: field 0, and the first two characters of field 1.
            const char* end = line + reader.length();
            const char* tab = findTabOrNul(line, end);
            const Field id = trimmed(line, tab);
            int code = 4;
            if (tab < end && *tab == '\t') {
                const char* c = tab + 1;
                while (c < end && *c == ' ') ++c;
                if (end - c >= 2) code = callCode(Field{c, 2});
            }
            keep(index, id.text, id.size, code, mine, t);
        }
        ++t.lines;
#if defined(__SSE2__)
        if (!numbered) readPlainLines(reader, index, mine, kUnbounded, t);
#endif
    }
    reader.close();
    return t;
}

// The readers of the threads: each task takes a free one.
class ReaderPool {
public:
    struct Reader {
        Reader(const RsIdIndex& table, const std::vector<SnpRecord>& snps, const std::vector<int32_t>& headSlot,
               size_t repeatedHeads)
            : index(table, snps, headSlot, repeatedHeads) {}
        RsIndex index;
        LineReader lines;
    };
    // The heads of repeated rs IDs get their places once; a table without
    // repeated rs IDs needs none.
    ReaderPool(const RsIdIndex& table, const std::vector<SnpRecord>& snps) : table_(table), snp_(snps) {
        for (size_t i = 0; i < table.keys.size(); ++i) {
            const RsIdIndex::Key& key = table.keys[i];
            if (key.head != static_cast<int32_t>(i) || key.nextCopy < 0) continue;
            if (headSlot_.empty()) headSlot_.assign(table.keys.size(), -1);
            headSlot_[i] = static_cast<int32_t>(repeatedHeads_++);
        }
    }
    std::unique_ptr<Reader> take() {
        std::lock_guard<std::mutex> guard(lock_);
        if (free_.empty()) return std::make_unique<Reader>(table_, snp_, headSlot_, repeatedHeads_);
        std::unique_ptr<Reader> r = std::move(free_.back());
        free_.pop_back();
        return r;
    }
    void give(std::unique_ptr<Reader> r) {
        std::lock_guard<std::mutex> guard(lock_);
        free_.push_back(std::move(r));
    }

private:
    const RsIdIndex& table_;
    const std::vector<SnpRecord>& snp_;
    std::vector<int32_t> headSlot_;  // place of every head of a repeated rs ID, else -1
    size_t repeatedHeads_ = 0;
    std::mutex lock_;
    std::vector<std::unique_ptr<Reader>> free_;
};

// The steps of the reading of a pool, in the order readGenotypes takes them.

// Reads the pool's slots -> no call anywhere in its packed genotypes and its
// called-SNP counts, and no warning.
void clearPoolCalls(Store& store, int pool) {
    std::fill(store.genotypes.packed[pool].begin(), store.genotypes.packed[pool].end(), 0);
    std::fill(store.genotypes.calledSnps[pool].begin(), store.genotypes.calledSnps[pool].end(), 0);
    store.genotypes.warnings[pool].clear();
}

// A run of SNPs of one chromosome slot, for counting the called SNPs: SNPs
// first .. end - 1 of the table.
struct SlotRun {
    size_t first, end, slot;
};

// Reads the table's chromosomes -> its runs of SNPs of one slot; the SNPs on
// X count in a spare slot after the `autosomes` that is never kept.
std::vector<SlotRun> chromosomeSlotRuns(const SnpTable& snps, size_t autosomes) {
    const long xSlot = snps.lastChromosome - 1;  // chromosome numbers above xSlot are the X slot
    std::vector<SlotRun> runs;
    for (size_t i = 0; i < static_cast<size_t>(snps.count); ++i) {
        const size_t slot = snps.records[i].chr <= xSlot ? static_cast<size_t>(snps.records[i].chr - 1) : autosomes;
        if (runs.empty() || runs.back().slot != slot) runs.push_back(SlotRun{i, i, slot});
        runs.back().end = i + 1;
    }
    return runs;
}

// Reads the pool size -> the subjects of a batch: of even size (a multiple of
// 4, up to kBatch), so that the last is not left with a few files for the
// threads to share.
int batchSizeFor(int poolSize) {
    const int batches = (poolSize + kBatch - 1) / kBatch;
    return std::min(kBatch, ((poolSize + batches - 1) / batches + 3) / 4 * 4);
}

// Reads a subject's call slots `mine` -> its called SNPs in each autosome
// slot (`autosomes` entries of `calledOfSlot`); returns them all, X included.
// Every SNP is taken at most once, and holds a call code other than 0 when
// its line had a readable call.
long countCalledSnps(const uint8_t* mine, const std::vector<SlotRun>& runs, size_t autosomes, int32_t* calledOfSlot) {
    std::vector<int32_t> effective(autosomes + 1, 0);
    long calls = 0;
    for (const SlotRun& r : runs) {
        int32_t called = 0;
        size_t i = r.first;
        for (; i + 8 <= r.end; i += 8) {  // eight slots at a time
            uint64_t w;
            std::memcpy(&w, mine + i, 8);
            w = (w | w >> 1) & kEveryByte;                           // 1 in each byte with a call
            called += static_cast<int32_t>((w * kEveryByte) >> 56);  // their sum
        }
        for (; i < r.end; ++i) called += (mine[i] & 3) != 0;
        effective[r.slot] += called;
        calls += called;
    }
    std::copy(effective.begin(), effective.begin() + static_cast<std::ptrdiff_t>(autosomes), calledOfSlot);
    return calls;
}

// Reads the file `path` of a subject of `pool` with a reader of `readers` ->
// `reading` (its tally and called SNPs, or the error it raised), its calls in
// its call slots `mine` (nSnp), its called SNPs per autosome in
// `calledOfSlot`.
void readSubject(ReaderPool& readers, const std::string& path, int pool, uint8_t* mine, size_t nSnp,
                 const std::vector<SlotRun>& runs, size_t autosomes, int32_t* calledOfSlot, SubjectReading& reading) {
    reading = SubjectReading{};
    std::unique_ptr<ReaderPool::Reader> reader = readers.take();
    try {
        reading.tally = readSubjectFile(reader->index, reader->lines, path, pool, mine, nSnp);
    } catch (...) {
        reading.error = std::current_exception();
    }
    readers.give(std::move(reader));
    if (reading.error) return;
    reading.calls = countCalledSnps(mine, runs, autosomes, calledOfSlot);
}

// The reading storage as reported: sized from the first file, and grown by a
// fifth whenever a file has as many lines as it holds; its size is reported
// each time.
class ReadingCapacity {
public:
    // Reads the first file's lines -> the first size, reported on `err`.
    void sizeFor(FILE* err, long firstLines) {
        lines_ = static_cast<long>(1.2 * static_cast<double>(firstLines));
        if (lines_ < 1) lines_ = 1;
        printCapacity(err, lines_);
    }
    // Reads a file's lines -> the size grown past them, each size reported on `err`.
    void growFor(FILE* err, long fileLines) {
        while (fileLines >= lines_) {
            const long grown = static_cast<long>(static_cast<double>(lines_) * 1.2);
            lines_ = grown > lines_ ? grown : lines_ + 1;
            printCapacity(err, lines_);
        }
    }

private:
    long lines_ = 0;
};

// Reads the readings of subjects first .. first + count - 1 of `pool` -> their
// messages in subject order on store.err (the capacity grown before each),
// the warning of a subject without any call; the first reading's error is
// thrown again at its turn.
void reportBatch(Store& store, int pool, int first, int count, const std::vector<SubjectReading>& readings,
                 ReadingCapacity& capacity) {
    FILE* err = store.err;
    const char* poolWord = pool == kPatients ? "patient" : "control";
    for (int k = 0; k < count; ++k) {
        const int s = first + k;
        const SubjectReading& reading = readings[static_cast<size_t>(k)];
        if (reading.error) std::rethrow_exception(reading.error);
        const Tally& t = reading.tally;
        capacity.growFor(err, t.lines);
        const std::string& path = store.settings.genotypeFiles[pool][static_cast<size_t>(s)];
        std::fprintf(err, "\nA total of %ld SNP typing data was read for subject %ld in the %s pool.\n", t.lines,
                     static_cast<long>(s) + 1, poolWord);
        std::fprintf(err, "File name = %s\n", path.c_str());
        std::fprintf(err, "Numbers of valid SNPs\t%ld\n", t.aa + t.bb + t.ab);
        std::fprintf(err, "Numbers of 'AA', BB' and 'AB' type SNPs\t%ld\t%ld\t%ld\n", t.aa, t.bb, t.ab);
        std::fprintf(err, "A total of %ld SNPs failed to find dbSNP rs ID\n", t.lines - t.matched);
        if (reading.calls == 0) {
            std::string warning = formatText(
                "WARNING: %s file %s (subject %d of the %s pool) holds no genotype call of an annotated SNP: "
                "no call breaks its runs, so they span whole chromosomes (up to large gaps) and count as RHSs: check "
                "the file or leave it out of the pool.\n",
                pool == kPatients ? "Patient" : "Control", path.c_str(), s + 1, poolWord);
            std::fputs(warning.c_str(), store.warnings());
            store.genotypes.warnings[pool].push_back(std::move(warning));
        }
    }
}

// Reads the calls of `count` subjects in `codes` (nSnp slots each) -> packed
// into `packed` (`stride` bytes a SNP, from the batch's first byte), in
// stretches of SNPs side by side on the pool's threads.
void packBatchSideBySide(WorkerPool& pool, const uint8_t* codes, size_t nSnp, int count, uint8_t* packed,
                         size_t stride) {
    constexpr size_t kStretch = size_t{1} << 15;  // a multiple of 8: stretches write separate bytes
    parallelFor(pool, static_cast<long>((nSnp + kStretch - 1) / kStretch), [&](long part) {
        const size_t from = static_cast<size_t>(part) * kStretch;
        packBatch(codes, nSnp, count, packed, stride, from, std::min(nSnp, from + kStretch));
    });
}

}  // namespace

void readGenotypes(Store& store, int pool, int poolSize) {
    clearPoolCalls(store, pool);
    if (poolSize <= 0) return;

    // The index is built with the table; a table filled otherwise gets it here.
    if (!store.snps.rsIndex.covers(store.snps.count)) store.snps.rsIndex.build(store.snps.records, store.snps.count);
    ReaderPool readers(store.snps.rsIndex, store.snps.records);
    const int L = store.snps.lastChromosome;
    const size_t autosomes = static_cast<size_t>(L > 1 ? L - 1 : 0);
    const std::vector<SlotRun> runs = chromosomeSlotRuns(store.snps, autosomes);
    const std::vector<std::string>& files = store.settings.genotypeFiles[pool];

    // The calls are kept per SNP for a batch of subjects, and packed into the
    // genotypes when the batch is complete.
    const size_t nSnp = static_cast<size_t>(store.snps.count);
    const int batch = batchSizeFor(poolSize);
    std::vector<uint8_t> codes;
    codes.assign(static_cast<size_t>(batch) * nSnp, 0);
    std::vector<SubjectReading> readings(static_cast<size_t>(batch));
    ReadingCapacity capacity;
    long firstLines = 0;
    for (int first = 0; first < poolSize; first += batch) {
        const int count = std::min(batch, poolSize - first);
        // The files of the batch are read side by side, each into its own
        // call slots; the lines of the first file are counted beside the
        // first batch, and the capacity reported before its messages.
        parallelFor(store.workers, count + (first == 0 ? 1 : 0), [&](long k) {
            if (k == count) {
                firstLines = countLines(files[0]);
                return;
            }
            const size_t s = static_cast<size_t>(first + static_cast<int>(k));
            readSubject(readers, files[s], pool, codes.data() + static_cast<size_t>(k) * nSnp, nSnp, runs, autosomes,
                        store.genotypes.calledSnps[pool].data() + s * autosomes, readings[static_cast<size_t>(k)]);
        });
        if (first == 0) capacity.sizeFor(store.err, firstLines);
        reportBatch(store, pool, first, count, readings, capacity);
        packBatchSideBySide(store.workers, codes.data(), nSnp, count, store.genotypes.packed[pool].data() + first / 4,
                            static_cast<size_t>(store.genotypes.stride[pool]));
    }
}

}  // namespace trevasc
