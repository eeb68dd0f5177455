// The rs ID index of the SNP table and the rs ID order.
#include "input/rsId.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "common/parallel.h"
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

namespace {

// Indexes handed to one task at a time.
constexpr size_t kIndexBlock = 1 << 16;

// Inserts SNP i, of hash h, into the slots from its home slot on, looking no
// further than the slot before `end` (SIZE_MAX for no limit: the search then
// wraps around).  A copy of an rs ID already there joins the chain of its head;
// `latest` holds the last copy of every head.  False when the slots up to
// `end` are all taken.
bool place(RsIdIndex& index, const std::vector<SnpRecord>& snps, int32_t* latest, size_t i, uint64_t h,
           size_t end) {
    RsIdIndex::Slot* slots = index.slots.data();
    const std::string& id = snps[i].rsId;
    const size_t wrap = index.mask;
    size_t slot = h & index.mask;
    for (; slots[slot].head >= 0; slot = (slot + 1) & wrap) {
        if (slots[slot].tag == static_cast<uint32_t>(h) &&
            sameId(snps[static_cast<size_t>(slots[slot].head)].rsId, id.data(), id.size())) {
            // A copy: appended to the chain.
            const int32_t head = slots[slot].head;
            index.keys[i].head = head;
            index.keys[static_cast<size_t>(latest[head])].nextCopy = static_cast<int32_t>(i);
            latest[head] = static_cast<int32_t>(i);
            return true;
        }
        if (slot + 1 == end) return false;
    }
    slots[slot] = RsIdIndex::Slot{static_cast<uint32_t>(h), static_cast<int32_t>(i)};
    index.keys[i].head = static_cast<int32_t>(i);
    latest[i] = static_cast<int32_t>(i);
    return true;
}

}  // namespace

// The slots are cut into parts of consecutive slots; each SNP belongs to the
// part of its home slot, and the SNPs of each part are placed in table order
// by one task that fills only that part's slots.  All copies of an rs ID have
// the same home, so a head and its chain are found and made by one task, in
// table order, as a placement of every SNP in table order would make them.
// The few SNPs whose search would leave their part are placed afterwards, in
// table order within each part, with the search free to go on; every slot
// between an SNP's home and its slot is taken either way, so a lookup finds
// the same head, whatever the thread count.
void RsIdIndex::build(const std::vector<SnpRecord>& snps, long n, WorkerPool& pool) {
    const size_t count = static_cast<size_t>(n > 0 ? n : 0);
    keys.assign(count, Key{});
    size_t size = 16;
    while (size < count * 2) size <<= 1;
    slots.reset(size);
    mask = size - 1;
    records.reset((count + 1) * 16);

    const long blocks = static_cast<long>((count + kIndexBlock - 1) / kIndexBlock);
    std::unique_ptr<uint64_t[]> hashes(new uint64_t[count > 0 ? count : 1]);
    // Parts of at least 4096 slots, up to 256 of them.
    int partBits = 0;
    while (partBits < 8 && (size >> (partBits + 1)) >= 4096) ++partBits;
    const size_t parts = size_t{1} << partBits;
    const size_t partSlots = size >> partBits;
    const int shift = std::countr_zero(partSlots);
    // The SNPs of each part in table order: counted per block of SNPs, then
    // set out part by part.
    std::vector<uint32_t> inBlock(static_cast<size_t>(blocks) * parts, 0);
    parallelFor(pool, blocks, [&](long b) {
        const size_t from = static_cast<size_t>(b) * kIndexBlock, to = std::min(count, from + kIndexBlock);
        uint32_t* c = inBlock.data() + static_cast<size_t>(b) * parts;
        for (size_t i = from; i < to; ++i) {
            const uint64_t h = hashRsId(snps[i].rsId.data(), snps[i].rsId.size());
            hashes[i] = h;
            ++c[(h & mask) >> shift];
        }
    });
    std::vector<size_t> partStart(parts + 1, 0);
    std::vector<size_t> blockAt(static_cast<size_t>(blocks) * parts, 0);
    size_t at = 0;
    for (size_t p = 0; p < parts; ++p) {
        partStart[p] = at;
        for (size_t b = 0; b < static_cast<size_t>(blocks); ++b) {
            blockAt[b * parts + p] = at;
            at += inBlock[b * parts + p];
        }
    }
    partStart[parts] = at;
    struct Entry {
        uint64_t hash;
        size_t snp;
    };
    std::unique_ptr<Entry[]> ofPart(new Entry[count > 0 ? count : 1]);
    parallelFor(pool, blocks, [&](long b) {
        const size_t from = static_cast<size_t>(b) * kIndexBlock, to = std::min(count, from + kIndexBlock);
        size_t* next = blockAt.data() + static_cast<size_t>(b) * parts;
        for (size_t i = from; i < to; ++i) ofPart[next[(hashes[i] & mask) >> shift]++] = Entry{hashes[i], i};
    });
    std::vector<uint32_t>().swap(inBlock);
    std::vector<size_t>().swap(blockAt);
    hashes.reset();

    // The last copy of every head while the chains are made.
    std::unique_ptr<int32_t[]> latest(new int32_t[count > 0 ? count : 1]);
    std::vector<std::vector<Entry>> left(parts);
    parallelFor(pool, static_cast<long>(parts), [&](long p) {
        const size_t first = static_cast<size_t>(p) * partSlots, end = first + partSlots;
        std::fill(slots.data() + first, slots.data() + end, Slot{0, -1});
        // The slots of the SNPs a little ahead are fetched while the current one is placed.
        constexpr size_t kAhead = 16;
        const size_t from = partStart[static_cast<size_t>(p)], to = partStart[static_cast<size_t>(p) + 1];
        for (size_t k = from; k < to; ++k) {
            if (k + kAhead < to) __builtin_prefetch(&slots[ofPart[k + kAhead].hash & mask]);
            const Entry& e = ofPart[k];
            if (!place(*this, snps, latest.get(), e.snp, e.hash, end)) left[static_cast<size_t>(p)].push_back(e);
        }
    });
    for (const std::vector<Entry>& part : left)
        for (const Entry& e : part) place(*this, snps, latest.get(), e.snp, e.hash, SIZE_MAX);

    parallelFor(pool, blocks + 1, [&](long b) {
        const size_t from = static_cast<size_t>(b) * kIndexBlock, to = std::min(count + 1, from + kIndexBlock);
        if (from >= to) return;
        std::memset(records.data() + from * 16, 0, (to - from) * 16);
        for (size_t i = from; i < to && i < count; ++i) {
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
    });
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
