// The rs IDs of the SNP table: the hash index that matches the lines of the
// genotype files to the annotated SNPs, built once per run and shared by the
// readers of both pools, and the byte-wise order of the rs IDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace trevasc {

struct SnpRecord;

// Hash of the bytes of an rs ID.
uint64_t hashRsId(const char* s, size_t n);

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
// The copies of an rs ID form a chain in table order from its first copy
// (the head); the heads are kept in an open-addressing hash table.  For the
// comparison of a line with the SNP expected next, each SNP also has a
// 16-byte record: its rs ID and a tab, zero-padded, when no other SNP has
// its rs ID and it has at most 15 characters; all zeros otherwise.  One empty
// record follows the last SNP.
struct RsIdIndex {
    struct Key {             // one per SNP
        int32_t head = -1;       // the first copy of its rs ID
        int32_t nextCopy = -1;   // the next copy of its rs ID, -1 after the last
    };
    struct Slot {
        uint32_t tag;  // low bits of the hash
        int32_t head;  // first copy of the rs ID, -1 = empty
    };
    std::vector<Key> keys;
    std::vector<Slot> slots;
    size_t mask = 0;
    std::vector<char> records;  // 16 bytes per SNP, then an empty one

    // Indexes the rs IDs of the first n records.
    void build(const std::vector<SnpRecord>& snps, long n);
    // True when the index was built for n SNPs.
    bool covers(long n) const { return keys.size() == static_cast<size_t>(n) && !slots.empty(); }
    // The head of the SNPs with rs ID [s, s + len), or -1 when none has it.
    int32_t find(const std::vector<SnpRecord>& snps, const char* s, size_t len) const;
    // Gives the memory back once every pool is read (a later reading builds
    // the index again).
    void release() {
        std::vector<Key>().swap(keys);
        std::vector<Slot>().swap(slots);
        std::vector<char>().swap(records);
        mask = 0;
    }
};

// Record indexes of the first n records ordered by rs ID (byte-wise, up to a
// NUL byte), equal rs IDs in table order.
std::vector<int32_t> rsIdOrder(const std::vector<SnpRecord>& snps, long n);

}  // namespace trevasc
