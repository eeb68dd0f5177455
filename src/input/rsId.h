// The rs IDs of the SNP table: the hash index that matches the lines of the
// genotype files to the annotated SNPs, built once per run and shared by the
// readers of both pools, and the byte-wise order of the rs IDs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/parallel.h"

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

// An array of plain values that is not cleared when it is made: its pages
// are first written, and so taken from the system, by whoever fills it (the
// threads that build the index).
template <class T>
class UnclearedArray {
public:
    UnclearedArray() = default;
    UnclearedArray(const UnclearedArray& other) { *this = other; }
    UnclearedArray(UnclearedArray&&) noexcept = default;
    UnclearedArray& operator=(const UnclearedArray& other) {
        if (this == &other) return *this;
        reset(other.size_);
        if (size_ > 0) std::memcpy(data(), other.data(), size_ * sizeof(T));
        return *this;
    }
    UnclearedArray& operator=(UnclearedArray&&) noexcept = default;
    void reset(size_t n) {
        data_.reset(n > 0 ? new T[n] : nullptr);
        size_ = n;
    }
    void release() { reset(0); }
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<T[]> data_;
    size_t size_ = 0;
};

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
    UnclearedArray<Slot> slots;
    size_t mask = 0;
    UnclearedArray<char> records;  // 16 bytes per SNP, then an empty one

    // Indexes the rs IDs of the first n records, on the pool's threads or
    // on the caller alone; the index is the same for every thread count.
    void build(const std::vector<SnpRecord>& snps, long n, WorkerPool& pool);
    void build(const std::vector<SnpRecord>& snps, long n) {
        WorkerPool caller;
        build(snps, n, caller);
    }
    // True when the index was built for n SNPs.
    bool covers(long n) const { return keys.size() == static_cast<size_t>(n) && !slots.empty(); }
    // The head of the SNPs with rs ID [s, s + len), or -1 when none has it.
    int32_t find(const std::vector<SnpRecord>& snps, const char* s, size_t len) const;
    // Gives the memory back once every pool is read (a later reading builds
    // the index again).
    void release() {
        std::vector<Key>().swap(keys);
        slots.release();
        records.release();
        mask = 0;
    }
};

// Record indexes of the first n records ordered by rs ID (byte-wise, up to a
// NUL byte), equal rs IDs in table order.
std::vector<int32_t> rsIdOrder(const std::vector<SnpRecord>& snps, long n);

}  // namespace trevasc
