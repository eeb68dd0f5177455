// Work shared over threads: every thread count gives the bytes and results of
// one thread, and a failing task or write is reported, not lost.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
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

std::string writtenText(long count, long blockSize, WorkerPool& pool) {
    std::FILE* f = std::tmpfile();
    EXPECT_TRUE(writeBlocksInOrder(f, count, blockSize, pool, formatItems));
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
    for (const Case& c : cases) {
        WorkerPool pool(c.threads);
        EXPECT_EQ(writtenText(c.count, c.blockSize, pool), want)
            << c.count << " items, blocks of " << c.blockSize << ", " << c.threads << " threads";
    }
    WorkerPool pool(7);
    EXPECT_EQ(writtenText(0, 10, pool), "");
}

TEST(Parallel, AFailedWriteOrAFailingFormatterIsReported) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    for (int threads : {1, 4}) {
        WorkerPool pool(threads);
        EXPECT_FALSE(writeBlocksInOrder(full, 5000, 100, pool, formatItems)) << threads;
    }
    std::fclose(full);

    WorkerPool one;
    for (int threads : {1, 2, 7}) {
        WorkerPool pool(threads);
        std::FILE* f = std::tmpfile();
        auto failing = [](long first, long end, ByteBlock& block) {
            if (first <= 4321 && 4321 < end) throw std::runtime_error("item 4321");
            formatItems(first, end, block);
        };
        try {
            writeBlocksInOrder(f, 10000, 50, pool, failing);
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "item 4321");
        }
        // Nothing after the failing block was written.
        EXPECT_LE(std::ftell(f), static_cast<long>(writtenText(4300, 100, one).size()));
        std::fclose(f);
        // The pool is whole after the failure.
        EXPECT_EQ(writtenText(3000, 7, pool), writtenText(3000, 3000, one)) << threads;
    }
}

TEST(Parallel, EveryTaskRunsOnceAndAnExceptionStopsTheRest) {
    // No tasks, one, fewer than threads, and many; the same pool is used again.
    for (int threads : {1, 2, 7, 64}) {
        WorkerPool pool(threads);
        for (long count : {0L, 1L, 2L, 6L, 1000L}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            parallelFor(pool, count, [&](long i) { ++runs[static_cast<size_t>(i)]; });
            for (size_t i = 0; i < runs.size(); ++i)
                ASSERT_EQ(runs[i].load(), 1) << i << " of " << count << ", " << threads << " threads";
        }
    }
    // The tasks handed out before the failing one all ran, once; most of
    // those after it were skipped.
    for (int threads : {1, 3, 15}) {
        WorkerPool pool(threads);
        std::vector<std::atomic<int>> runs(100000);
        try {
            parallelFor(pool, 100000, [&](long i) {
                ++runs[static_cast<size_t>(i)];
                if (i == 10) throw std::runtime_error("task 10");
            });
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "task 10");
        }
        long ran = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            ASSERT_LE(runs[i].load(), 1) << i;
            if (i <= 10) {
                ASSERT_EQ(runs[i].load(), 1) << i << ", " << threads << " threads";
            }
            ran += runs[i].load();
        }
        EXPECT_LT(ran, 100000) << threads << " threads";
    }
}

TEST(Parallel, ThePoolsThreadsAndTheCallersTakePart) {
    const std::thread::id caller = std::this_thread::get_id();
    {
        // One thread: everything runs on the caller.
        WorkerPool pool(1);
        std::set<std::thread::id> ids;
        parallelFor(pool, 50, [&](long) { ids.insert(std::this_thread::get_id()); });
        EXPECT_EQ(ids, std::set<std::thread::id>{caller});
    }
    // Four tasks on four threads meet: none ends before all have started.
    WorkerPool pool(4);
    for (int round = 0; round < 20; ++round) {
        std::mutex lock;
        std::condition_variable arrived;
        int waiting = 0;
        std::set<std::thread::id> ids;
        parallelFor(pool, 4, [&](long) {
            std::unique_lock<std::mutex> guard(lock);
            ids.insert(std::this_thread::get_id());
            ++waiting;
            arrived.notify_all();
            ASSERT_TRUE(arrived.wait_for(guard, std::chrono::seconds(20), [&] { return waiting == 4; }));
        });
        ASSERT_EQ(ids.size(), 4u) << "round " << round;
        EXPECT_EQ(ids.count(caller), 1u);
    }
}

TEST(Parallel, ACallFromInsideATaskRunsOnItsThread) {
    WorkerPool pool(3);
    ByteBlock whole;
    formatItems(0, 500, whole);
    const std::string want(whole.data(), whole.size());
    std::vector<std::atomic<int>> inner(6 * 100);
    std::vector<std::string> texts(6);
    std::atomic<int> elsewhere{0};
    parallelFor(pool, 6, [&](long i) {
        const std::thread::id mine = std::this_thread::get_id();
        parallelFor(pool, 100, [&](long k) {
            ++inner[static_cast<size_t>(i * 100 + k)];
            if (std::this_thread::get_id() != mine) ++elsewhere;
        });
        std::FILE* f = std::tmpfile();
        EXPECT_TRUE(writeBlocksInOrder(f, 500, 7, pool, formatItems));
        std::string& text = texts[static_cast<size_t>(i)];
        text.resize(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    });
    for (size_t k = 0; k < inner.size(); ++k) ASSERT_EQ(inner[k].load(), 1) << k;
    EXPECT_EQ(elsewhere.load(), 0);
    for (const std::string& text : texts) EXPECT_EQ(text, want);
}

TEST(Parallel, APoolServesManyCallsAndEndsCleanly) {
    // Many short calls of every size on one pool, as a run makes them.
    WorkerPool pool(6);
    for (int call = 0; call < 3000; ++call) {
        const long count = call % 9;
        std::atomic<long> sum{0};
        parallelFor(pool, count, [&](long i) { sum += i + 1; });
        ASSERT_EQ(sum.load(), count * (count + 1) / 2) << "call " << call;
    }
    // Pools ended at once, or right after a failure, or started anew.
    for (int k = 0; k < 50; ++k) {
        WorkerPool shortLived(8);
        if (k % 2 == 1) {
            EXPECT_THROW(parallelFor(shortLived, 16,
                                     [](long i) {
                                         if (i == 3) throw std::runtime_error("task 3");
                                     }),
                         std::runtime_error);
        }
    }
    pool.start(2);
    EXPECT_EQ(pool.threads(), 2);
    WorkerPool one;
    EXPECT_EQ(writtenText(1000, 10, pool), writtenText(1000, 1000, one));
}
