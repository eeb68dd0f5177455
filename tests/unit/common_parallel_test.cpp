// Work shared over threads: every thread count gives the bytes and results of
// one thread, and a failing task or write is reported, not lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/numberFormat.h"
#include "common/parallel.h"

using namespace trevasc;

namespace {

// Item i as text: its number and a run of letters whose length varies, so
// that blocks differ in size.
void formatItems(long first, long end, ByteBlock& block) {
    for (long i = first; i < end; ++i) {
        const size_t letters = static_cast<size_t>((i * 7919) % 37);
        char* p = block.reserve(32 + letters);
        p = appendLong(p, i);
        *p++ = ' ';
        for (size_t k = 0; k < letters; ++k) *p++ = static_cast<char>('a' + (i + static_cast<long>(k)) % 26);
        *p++ = '\n';
        block.commit(p);
    }
}

std::string writtenText(long count, long blockSize, int threads) {
    std::FILE* f = std::tmpfile();
    EXPECT_TRUE(writeBlocksInOrder(f, count, blockSize, threads, formatItems));
    std::string text(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    return text;
}

}  // namespace

TEST(Parallel, BlocksReachTheFileInItemOrderForEveryThreadCount) {
    ByteBlock whole;
    formatItems(0, 20000, whole);
    const std::string want(whole.data(), whole.size());
    struct Case {
        long count, blockSize;
        int threads;
    };
    // One block, a last short block, more threads than blocks, blocks of one item.
    const Case cases[] = {{20000, 20000, 4}, {20000, 333, 1}, {20000, 333, 2}, {20000, 333, 7},
                          {20000, 5000, 15}, {20000, 1, 7},   {20000, 0, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(writtenText(c.count, c.blockSize, c.threads), want)
            << c.count << " items, blocks of " << c.blockSize << ", " << c.threads << " threads";
    EXPECT_EQ(writtenText(0, 10, 7), "");
}

TEST(Parallel, AFailedWriteOrAFailingFormatterIsReported) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    for (int threads : {1, 4}) EXPECT_FALSE(writeBlocksInOrder(full, 5000, 100, threads, formatItems)) << threads;
    std::fclose(full);

    for (int threads : {1, 2, 7}) {
        std::FILE* f = std::tmpfile();
        auto failing = [](long first, long end, ByteBlock& block) {
            if (first <= 4321 && 4321 < end) throw std::runtime_error("item 4321");
            formatItems(first, end, block);
        };
        try {
            writeBlocksInOrder(f, 10000, 50, threads, failing);
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 4321");
        }
        // Nothing after the failing block was written.
        EXPECT_LE(std::ftell(f), static_cast<long>(writtenText(4300, 100, 1).size()));
        std::fclose(f);
    }
}

TEST(Parallel, EveryTaskRunsOnceAndAnExceptionStopsTheRest) {
    for (int threads : {1, 2, 7, 64}) {
        std::vector<std::atomic<int>> runs(1000);
        parallelFor(threads, 1000, [&](long i) { ++runs[static_cast<size_t>(i)]; });
        for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << i << ", " << threads << " threads";
    }
    for (int threads : {1, 3}) {
        std::atomic<long> ran{0};
        EXPECT_THROW(parallelFor(threads, 100000,
                                 [&](long i) {
                                     ++ran;
                                     if (i == 10) throw std::runtime_error("task 10");
                                 }),
                     std::runtime_error);
        EXPECT_LT(ran.load(), 100000) << threads << " threads";
    }
}
