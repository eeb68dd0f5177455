// The rs ID index built on threads against what it must hold, worked out
// directly from the table: every SNP's head (the first SNP of its rs ID),
// the chain of copies in table order, the 16-byte records, and the lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "input/rsId.h"
#include "input/snpTable.h"

using namespace trevasc;

namespace {

std::vector<SnpRecord> tableOf(const std::vector<std::string>& ids) {
    std::vector<SnpRecord> snps(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        snps[i].rsId = ids[i];
        snps[i].serial = static_cast<int32_t>(i);
    }
    return snps;
}

void expectIndexOf(const std::vector<std::string>& ids, int threads) {
    const std::vector<SnpRecord> snps = tableOf(ids);
    RsIdIndex index;
    WorkerPool pool(threads);
    index.build(snps, static_cast<long>(snps.size()), pool);
    ASSERT_TRUE(index.covers(static_cast<long>(snps.size())));
    std::map<std::string, std::vector<int32_t>> copies;
    for (size_t i = 0; i < ids.size(); ++i) copies[ids[i]].push_back(static_cast<int32_t>(i));
    for (size_t i = 0; i < ids.size(); ++i) {
        const std::vector<int32_t>& c = copies[ids[i]];
        const size_t at = static_cast<size_t>(std::find(c.begin(), c.end(), static_cast<int32_t>(i)) - c.begin());
        ASSERT_EQ(index.keys[i].head, c[0]) << "SNP " << i << ", " << threads << " threads";
        ASSERT_EQ(index.keys[i].nextCopy, at + 1 < c.size() ? c[at + 1] : -1) << "SNP " << i;
        char want[16] = {};
        if (c.size() == 1 && ids[i].size() <= 15) {
            std::memcpy(want, ids[i].data(), ids[i].size());
            want[ids[i].size()] = '\t';
        }
        ASSERT_EQ(std::memcmp(index.records.data() + 16 * i, want, 16), 0) << "SNP " << i;
    }
    const char none[16] = {};
    EXPECT_EQ(std::memcmp(index.records.data() + 16 * ids.size(), none, 16), 0);
    for (const auto& [id, c] : copies) ASSERT_EQ(index.find(snps, id.data(), id.size()), c[0]) << id;
    for (const std::string& absent : {std::string("rs"), std::string("rs-1"), std::string(), std::string(40, 'r')})
        if (copies.count(absent) == 0) {
            EXPECT_EQ(index.find(snps, absent.data(), absent.size()), -1) << absent;
        }
}

}  // namespace

// Random rs IDs, short and long (past the 15 characters of a record), many
// repeated near and far apart, and a crowd of rs IDs whose hash puts them on
// the last slots of the table and on the slots before a part of the table
// ends, so that their search runs past the end of the part and wraps around
// the end of the table.
TEST(RsIdIndex, BuiltOnThreadsHoldsEveryHeadChainAndRecord) {
    std::mt19937 rng(17);
    std::vector<std::string> ids;
    for (int i = 0; i < 20000; ++i) {
        const unsigned r = rng() % 20;
        if (r == 0 && !ids.empty()) ids.push_back(ids[rng() % ids.size()]);
        else if (r == 1 && !ids.empty()) ids.push_back(ids.back());
        else {
            std::string id = "rs";
            id += std::to_string(rng() % 100000000);
            if (r == 2) id += std::to_string(rng()) + "_long";
            ids.push_back(id);
        }
    }
    // The table of 25,000 SNPs has 65,536 slots; parts hold 4,096 or more.
    const uint64_t mask = (1u << 16) - 1;
    int crowd = 0;
    for (uint32_t k = 0; crowd < 5000; ++k) {
        std::string id = std::to_string(k);
        id.insert(id.begin(), 'c');
        const uint64_t home = hashRsId(id.data(), id.size()) & mask;
        if ((home & 4095) >= 4096 - 24) {
            ids.insert(ids.begin() + static_cast<long>(rng() % ids.size()), id);
            if (crowd % 7 == 0) ids.push_back(id);
            ++crowd;
        }
    }
    ids.resize(25000);
    for (int threads : {1, 2, 7}) expectIndexOf(ids, threads);
}

TEST(RsIdIndex, SmallAndEmptyTables) {
    for (int threads : {1, 7}) {
        expectIndexOf({}, threads);
        expectIndexOf({"rs1"}, threads);
        expectIndexOf({"rs1", "rs1", "rs1"}, threads);
        expectIndexOf({"a", "", "a", "", "rs123456789012345", "rs12345678901234"}, threads);
    }
}
