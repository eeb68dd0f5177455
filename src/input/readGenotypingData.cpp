// Genotyping data files: one file per subject, one line per typed SNP with
// its rs ID and the subject's call.
//
// The lines of a subject are matched to the annotated SNPs by rs ID.  The
// matching pairs the k-th line of a given rs ID in the subject's file (in
// file order) with the k-th annotated SNP of that rs ID (in table order); a
// line left without partner is not found.  This is exactly what sorting the
// subject's lines by rs ID and merging them with the rs ID index gives when
// equal rs IDs keep their order on both sides, but it needs no sort and no
// copy of the rs IDs: every line is looked up, as it is read, in a hash index
// of the annotation built once per pool.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/lineio.h"
#include "input/store.h"

namespace trevasc {

namespace {

uint64_t hashBytes(const char* s, size_t n) {
    const uint64_t m = 0x9E3779B97F4A7C15ull;
    uint64_t h = 0x243F6A8885A308D3ull ^ (n * m);
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, s, 8);
        h = (h ^ w) * m;
        h ^= h >> 29;
        s += 8;
        n -= 8;
    }
    uint64_t w = 0;
    for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    h = (h ^ w) * m;
    h ^= h >> 32;
    h *= m;
    h ^= h >> 29;
    return h;
}

// Byte-wise equality of two short texts, eight bytes at a time.
inline bool sameBytes(const char* a, const char* b, size_t n) {
    while (n >= 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y) return false;
        a += 8;
        b += 8;
        n -= 8;
    }
    while (n > 0) {
        if (*a++ != *b++) return false;
        --n;
    }
    return true;
}

// The annotated rs IDs, for matching the lines of the subjects' files.
//
// The rs IDs are copied once into one contiguous pool in table order.  The
// copies of an rs ID form a chain in table order from its first copy (the
// head); each head keeps the next copy to give out in the current reading.
// A line is first compared with the SNP after the last one matched, which is
// the right one whenever the file lists its SNPs in table order, and looked
// up in a hash table of the heads otherwise.
class RsIndex {
public:
    explicit RsIndex(const Store& store) {
        const long n = store.totalAnnotationDataCount;
        size_t bytes = 0;
        for (long i = 0; i < n; ++i) bytes += store.sumSNP[static_cast<size_t>(i)].rsID.size();
        pool_.reserve(bytes);
        keys_.resize(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) {
            const std::string& id = store.sumSNP[static_cast<size_t>(i)].rsID;
            keys_[static_cast<size_t>(i)].offset = pool_.size();
            keys_[static_cast<size_t>(i)].length = id.size();
            pool_ += id;
        }
        size_t slots = 16;
        while (slots < static_cast<size_t>(n) * 2) slots <<= 1;
        slots_.assign(slots, Slot{0, -1});
        mask_ = slots - 1;
        std::vector<int32_t> lastCopy(static_cast<size_t>(n), -1);  // per head: its latest copy
        for (long i = 0; i < n; ++i) {
            Key& k = keys_[static_cast<size_t>(i)];
            const char* key = pool_.data() + k.offset;
            const uint64_t h = hashBytes(key, k.length);
            size_t at = h & mask_;
            for (; slots_[at].head >= 0; at = (at + 1) & mask_)
                if (slots_[at].tag == static_cast<uint32_t>(h) && sameKey(slots_[at].head, key, k.length)) break;
            if (slots_[at].head < 0) {
                slots_[at] = Slot{static_cast<uint32_t>(h), static_cast<int32_t>(i)};
                k.head = static_cast<int32_t>(i);
            } else {
                k.head = slots_[at].head;
                keys_[static_cast<size_t>(lastCopy[static_cast<size_t>(k.head)])].nextCopy = static_cast<int32_t>(i);
            }
            lastCopy[static_cast<size_t>(k.head)] = static_cast<int32_t>(i);
        }
    }

    // Starts a new subject (or a new reading of one): no copy is given out yet.
    void newSubject() {
        if (++attempt_ == 0) {  // wrapped: clear the stamps once
            for (Key& k : keys_) k.stamp = 0;
            attempt_ = 1;
        }
        predicted_ = 0;
    }

    // The SNP index that the next line with this rs ID takes, or -1 when the
    // rs ID is not annotated or all its copies are taken.
    int32_t take(const char* s, size_t len) {
        int32_t hd = -1;
        if (predicted_ < static_cast<int32_t>(keys_.size()) && sameKey(predicted_, s, len)) {
            hd = keys_[static_cast<size_t>(predicted_)].head;
        } else {
            const uint64_t h = hashBytes(s, len);
            for (size_t at = h & mask_; slots_[at].head >= 0; at = (at + 1) & mask_) {
                if (slots_[at].tag == static_cast<uint32_t>(h) && sameKey(slots_[at].head, s, len)) {
                    hd = slots_[at].head;
                    break;
                }
            }
            if (hd < 0) return -1;
        }
        Key& head = keys_[static_cast<size_t>(hd)];
        if (head.stamp != attempt_) {
            head.stamp = attempt_;
            head.cursor = hd;
        }
        const int32_t snp = head.cursor;
        if (snp < 0) return -1;  // every copy is taken
        head.cursor = keys_[static_cast<size_t>(snp)].nextCopy;
        predicted_ = snp + 1;
        return snp;
    }

private:
    struct Key {             // one per SNP
        uint64_t offset = 0;     // its rs ID in the pool
        uint32_t length = 0;
        int32_t head = -1;       // the first copy of its rs ID
        int32_t nextCopy = -1;   // the next copy of its rs ID, -1 after the last
        int32_t cursor = -1;     // (heads) the copy the next line takes, -1: none left
        uint32_t stamp = 0;      // (heads) the reading that last used the cursor
    };
    struct Slot {
        uint32_t tag;  // low bits of the hash
        int32_t head;  // first copy of the rs ID, -1 = empty
    };
    bool sameKey(int32_t i, const char* s, size_t len) const {
        const Key& k = keys_[static_cast<size_t>(i)];
        return k.length == len && sameBytes(pool_.data() + k.offset, s, len);
    }

    std::string pool_;        // every rs ID, in table order
    std::vector<Key> keys_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    uint32_t attempt_ = 0;
    int32_t predicted_ = 0;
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

// Call code of a call field: "AA" 1, "BB" 2, "AB" 3, anything else 4.
// Without branches: the calls of a file follow no pattern.
inline int callCode(const Field& f) {
    const unsigned two = f.size >= 2 ? static_cast<unsigned char>(f.text[0]) |
                                           (static_cast<unsigned>(static_cast<unsigned char>(f.text[1])) << 8)
                                     : 0;
    const int code = (two == 0x4141u) * 1 + (two == 0x4242u) * 2 + (two == 0x4241u) * 3;
    return code != 0 ? code : 4;
}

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

void readGenotypingData(Store& store, int pool, int poolSize) {
    FILE* err = store.err;
    const int L = store.lastChromosome;
    const long xSlot = L - 1;  // chromosome numbers above xSlot are the X slot

    // 1. No calls anywhere yet.
    std::fill(store.gType[pool].begin(), store.gType[pool].end(), 0);
    std::fill(store.nEffectiveSNP[pool].begin(), store.nEffectiveSNP[pool].end(), 0);
    if (poolSize <= 0) return;

    RsIndex index(store);
    // Chromosome slot of every SNP outside X; SNPs on X count in a spare
    // slot after the autosomes that is never kept.
    const size_t autosomes = static_cast<size_t>(L > 1 ? L - 1 : 0);
    std::vector<uint16_t> slotOf(static_cast<size_t>(store.totalAnnotationDataCount));
    for (size_t i = 0; i < slotOf.size(); ++i)
        slotOf[i] = static_cast<uint16_t>(store.sumSNP[i].chr <= xSlot ? store.sumSNP[i].chr - 1 : autosomes);

    // 2. Working storage sized from the first file.  The calls themselves
    // are kept per SNP for the (up to) four subjects that share a byte of
    // the packed genotypes, and packed when that byte is complete.
    long capacity = static_cast<long>(1.2 * static_cast<double>(countLines(store.stFile[pool][0])));
    if (capacity < 1) capacity = 1;
    printCapacity(err, capacity);
    const size_t nSnp = static_cast<size_t>(store.totalAnnotationDataCount);
    std::vector<uint8_t> codes[4];
    try {
        for (auto& c : codes) c.assign(nSnp, 0);
    } catch (const std::bad_alloc&) {
        fatal("ERROR: Failed to allocate memory\n");
    }
    std::vector<int32_t> effective(autosomes + 1);

    const char* poolWord = pool == enum_patients ? "patient" : "control";
    LineReader reader;
    for (int s = 0; s < poolSize; ++s) {
        const std::string& path = store.stFile[pool][static_cast<size_t>(s)];
        uint8_t* mine = codes[s % 4].data();
        if (s % 4 == 0)
            for (auto& c : codes) std::fill(c.begin(), c.end(), 0);
        long lines = 0, matched = 0;
        long aa = 0, bb = 0, ab = 0;
        for (;;) {  // one reading of the subject's file; repeated when the storage grows
            if (!reader.open(path)) {
                fatal(std::string("ERROR: ") + (pool == enum_patients ? "Patient" : "Control") + " file " + path +
                      " is not found.\n");
            }
            index.newSubject();
            if (lines > 0) std::fill(codes[s % 4].begin(), codes[s % 4].end(), 0);
            std::fill(effective.begin(), effective.end(), 0);
            lines = matched = aa = bb = ab = 0;
            // Header lines, then the layout from the first data line.
            char* line = reader.next();
            while (line != nullptr && line[0] == ':' && line[1] == ':') line = reader.next();
            const char* first = line != nullptr ? line : "";
            if (first[0] == '#') fatal("ERROR: Genotyping data is not aligned in a valid format.\n");
            Field f0;
            fieldsOf(first, line != nullptr ? reader.length() : 0, &f0, 1);
            bool numbered = true;
            for (size_t i = 0; i < f0.size; ++i)
                if (f0.text[i] < '0' || f0.text[i] > '9') numbered = false;
            const int rsField = numbered ? 4 : 0;
            const int callField = numbered ? 2 : 1;
            const int want = rsField > callField ? rsField + 1 : callField + 1;

            bool full = false;
            for (; line != nullptr; line = reader.next()) {
                Field id;
                int code = 4;
                if (numbered) {
                    Field f[5];
                    const int n = fieldsOf(line, reader.length(), f, want);
                    if (n <= rsField) continue;
                    if (n > callField) code = callCode(f[callField]);
                    id = f[rsField];
                } else {
                    // rs ID first: field 0, and the first two characters of field 1.
                    const char* end = line + reader.length();
                    const char* tab = findTabOrNul(line, end);
                    id = trimmed(line, tab);
                    if (tab < end && *tab == '\t') {
                        const char* c = tab + 1;
                        while (c < end && *c == ' ') ++c;
                        if (end - c >= 2) code = callCode(Field{c, 2});
                    }
                }
                aa += code == 1;
                bb += code == 2;
                ab += code == 3;
                const int32_t snp = index.take(id.text, id.size);
                if (snp >= 0) {
                    ++matched;
                    // Code 4 (unreadable) is kept as no call and counts nowhere.
                    mine[snp] = static_cast<uint8_t>(code & 3);
                    effective[static_cast<size_t>(slotOf[static_cast<size_t>(snp)])] += code != 4;
                }
                if (++lines >= capacity) {
                    full = true;
                    break;
                }
            }
            reader.close();
            if (!full) break;
            const long grown = static_cast<long>(static_cast<double>(capacity) * 1.2);
            capacity = grown > capacity ? grown : capacity + 1;
            printCapacity(err, capacity);
        }

        std::fprintf(err, "\nA total of %ld SNP typing data was read for subject %ld in the %s pool.\n", lines,
                     static_cast<long>(s) + 1, poolWord);
        std::fprintf(err, "File name = %s\n", path.c_str());
        std::fprintf(err, "Numbers of valid SNPs\t%ld\n", aa + bb + ab);
        std::fprintf(err, "Numbers of 'AA', BB' and 'AB' type SNPs\t%ld\t%ld\t%ld\n", aa, bb, ab);
        std::fprintf(err, "A total of %ld SNPs failed to find dbSNP rs ID\n", lines - matched);

        std::copy(effective.begin(), effective.begin() + static_cast<std::ptrdiff_t>(autosomes),
                  store.nEffectiveSNP[pool].begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(s) * autosomes));
        if (s % 4 == 3 || s == poolSize - 1) {
            // Pack the byte of subjects s - s % 4 .. s in every SNP.
            uint8_t* packed = store.gType[pool].data() + s / 4;
            const size_t stride = static_cast<size_t>(store.gTypeStride[pool]);
            const uint8_t* c0 = codes[0].data();
            const uint8_t* c1 = codes[1].data();
            const uint8_t* c2 = codes[2].data();
            const uint8_t* c3 = codes[3].data();
            for (size_t i = 0; i < nSnp; ++i)
                packed[i * stride] = static_cast<uint8_t>(c0[i] | (c1[i] << 2) | (c2[i] << 4) | (c3[i] << 6));
        }
    }
}

}  // namespace trevasc
