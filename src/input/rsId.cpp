// The rs ID index of the SNP table and the rs ID order.
#include "input/rsId.h"

#include <algorithm>
#include <cstring>

#include "input/snpTable.h"

namespace trevasc {

uint64_t hashRsId(const char* s, size_t n) {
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

namespace {

bool sameId(const std::string& id, const char* s, size_t len) {
    return id.size() == len && sameBytes(id.data(), s, len);
}

}  // namespace

void RsIdIndex::build(const std::vector<SnpRecord>& snps, long n) {
    const size_t count = static_cast<size_t>(n > 0 ? n : 0);
    keys.assign(count, Key{});
    // While building: the latest copy of every head with copies.
    std::vector<int32_t> latestCopy(count, -1);
    size_t size = 16;
    while (size < count * 2) size <<= 1;
    slots.assign(size, Slot{0, -1});
    mask = size - 1;
    records.assign((count + 1) * 16, '\0');
    // The hashes first: the slots of the SNPs a little ahead are fetched
    // into the cache while the current one is placed.
    std::vector<uint64_t> hashes(count);
    for (size_t i = 0; i < count; ++i) hashes[i] = hashRsId(snps[i].rsId.data(), snps[i].rsId.size());
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) __builtin_prefetch(&slots[hashes[i + kAhead] & mask]);
        Key& k = keys[i];
        const std::string& id = snps[i].rsId;
        const uint64_t h = hashes[i];
        size_t slot = h & mask;
        for (; slots[slot].head >= 0; slot = (slot + 1) & mask)
            if (slots[slot].tag == static_cast<uint32_t>(h) &&
                sameId(snps[static_cast<size_t>(slots[slot].head)].rsId, id.data(), id.size()))
                break;
        if (slots[slot].head < 0) {
            slots[slot] = Slot{static_cast<uint32_t>(h), static_cast<int32_t>(i)};
            k.head = static_cast<int32_t>(i);
            continue;
        }
        // A copy: appended to the chain.
        k.head = slots[slot].head;
        Key& head = keys[static_cast<size_t>(k.head)];
        int32_t& latest = latestCopy[static_cast<size_t>(k.head)];
        keys[static_cast<size_t>(head.nextCopy < 0 ? k.head : latest)].nextCopy = static_cast<int32_t>(i);
        latest = static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < count; ++i) {
        const Key& k = keys[i];
        const bool alone = k.head == static_cast<int32_t>(i) && k.nextCopy < 0;
        // rs IDs are cut at tabs, so none holds one; one that did would get
        // no record, as the tab could not tell where it ends.
        const std::string& id = snps[i].rsId;
        if (alone && id.size() <= 15 && id.find('\t') == std::string::npos) {
            char* r = records.data() + i * 16;
            std::memcpy(r, id.data(), id.size());
            r[id.size()] = '\t';
        }
    }
}

int32_t RsIdIndex::find(const std::vector<SnpRecord>& snps, const char* s, size_t len) const {
    const uint64_t h = hashRsId(s, len);
    for (size_t at = h & mask; slots[at].head >= 0; at = (at + 1) & mask)
        if (slots[at].tag == static_cast<uint32_t>(h) && sameId(snps[static_cast<size_t>(slots[at].head)].rsId, s, len))
            return slots[at].head;
    return -1;
}

namespace {

// Bytes 8 * part .. 8 * part + 7 of an rs ID, zero-padded, as a big-endian
// number: comparing them compares the texts byte-wise.
uint64_t rsIdWord(const std::string& id, size_t part) {
    unsigned char b[8] = {};
    const size_t from = 8 * part;
    if (from < id.size()) std::memcpy(b, id.data() + from, std::min<size_t>(8, id.size() - from));
    uint64_t w = 0;
    for (unsigned char c : b) w = (w << 8) | c;
    return w;
}

}  // namespace

// Sorted by the first eight bytes with a radix sort (stable, one pass per
// byte that is not the same in every rs ID), then each run of equal first
// eight bytes by the rest.
std::vector<int32_t> rsIdOrder(const std::vector<SnpRecord>& snp, long n) {
    struct Key {
        uint64_t high;  // first eight bytes (rsIdWord)
        int32_t index;
    };
    const size_t count = static_cast<size_t>(n > 0 ? n : 0);
    std::vector<Key> keys, spare;
    keys.resize(count);
    spare.resize(count);
    uint64_t any = 0, every = ~uint64_t{0};
    for (size_t i = 0; i < count; ++i) {
        keys[i] = {rsIdWord(snp[i].rsId, 0), static_cast<int32_t>(i)};
        any |= keys[i].high;
        every &= keys[i].high;
    }
    const uint64_t varying = any ^ every;
    for (int byte = 0; byte < 8; ++byte) {
        const int shift = 8 * byte;
        if (((varying >> shift) & 0xff) == 0) continue;
        size_t start[256] = {};
        for (const Key& k : keys) ++start[(k.high >> shift) & 0xff];
        size_t at = 0;
        for (size_t& s : start) {
            const size_t c = s;
            s = at;
            at += c;
        }
        for (const Key& k : keys) spare[start[(k.high >> shift) & 0xff]++] = k;
        keys.swap(spare);
    }
    std::vector<Key>().swap(spare);
    // Runs of equal first eight bytes: by the next eight, the rest, then table order.
    auto later = [&snp](const Key& a, const Key& b) {
        const std::string& x = snp[static_cast<size_t>(a.index)].rsId;
        const std::string& y = snp[static_cast<size_t>(b.index)].rsId;
        const uint64_t lowX = rsIdWord(x, 1), lowY = rsIdWord(y, 1);
        if (lowX != lowY) return lowX < lowY;
        // Equal first sixteen bytes: when they hold the terminator both texts
        // are equal; otherwise compare the rest.
        if ((lowX & 0xff) != 0) {
            const int r = std::strcmp(x.c_str() + 16, y.c_str() + 16);
            if (r != 0) return r < 0;
        }
        return a.index < b.index;
    };
    for (size_t i = 0; i < count;) {
        size_t j = i + 1;
        while (j < count && keys[j].high == keys[i].high) ++j;
        // A run whose rs IDs all end within eight bytes holds one text, already in table order.
        if (j - i > 1 && (keys[i].high & 0xff) != 0) std::sort(keys.begin() + i, keys.begin() + j, later);
        i = j;
    }
    std::vector<int32_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = keys[i].index;
    return order;
}

}  // namespace trevasc
