// Numbered blocks reach the stream in number order, whichever thread hands
// them in and in whatever order they come; a failed write is reported; a
// failing formatter releases every waiting thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/blockWriter.h"
#include "common/numberFormat.h"

using namespace trevasc;

namespace {

// Block b as text: its number and a run of letters whose length varies
// (some blocks are empty).
void formatBlock(long b, ByteBlock& block) {
    const size_t letters = static_cast<size_t>((b * 7919) % 53);
    if (letters == 0) return;
    char* p = block.reserve(32 + letters);
    p = appendLong(p, b);
    *p++ = ' ';
    for (size_t k = 0; k < letters; ++k) *p++ = static_cast<char>('a' + (b + static_cast<long>(k)) % 26);
    *p++ = '\n';
    block.commit(p);
}

std::string expectedText(long blocks) {
    std::string text;
    for (long b = 0; b < blocks; ++b) {
        ByteBlock block;
        formatBlock(b, block);
        text.append(block.data(), block.size());
    }
    return text;
}

std::string contents(std::FILE* f) {
    std::string text(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
    return text;
}

// `threads` threads take the numbers first .. first + count - 1 in ascending
// order and hand in their blocks; `fail` (if in range) throws instead.
void handIn(BlockWriter& writer, long first, long count, int threads, long fail = -1) {
    std::atomic<long> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (;;) {
                const long k = next.fetch_add(1);
                if (k >= count) return;
                ByteBlock block = writer.take();
                if (first + k == fail) {
                    writer.abandon();
                    return;
                }
                formatBlock(first + k, block);
                // Late and early blocks: every other thread lingers a little.
                if (t % 2 == 1) std::this_thread::yield();
                writer.put(first + k, block);
            }
        });
    for (std::thread& w : workers) w.join();
}

}  // namespace

TEST(BlockWriter, BlocksReachTheStreamInNumberOrder) {
    struct Case {
        bool threaded;
        long window;
        int threads;
    };
    // Each block written by the thread that completes the order, or by the
    // writer thread; windows of one block, of a few, and larger than the run.
    const Case cases[] = {{false, 1, 1}, {false, 3, 4}, {false, 64, 7}, {true, 1, 1},
                          {true, 1, 5},  {true, 4, 7},  {true, 500, 3}};
    for (const Case& c : cases) {
        std::FILE* f = std::tmpfile();
        std::setvbuf(f, nullptr, _IONBF, 0);
        {
            BlockWriter writer(f, c.threaded, c.window);
            // Two rounds of numbers, the second claimed while the first may
            // still be waiting to be written.
            const long first = writer.claim(300);
            handIn(writer, first, 300, c.threads);
            const long second = writer.claim(101);
            EXPECT_EQ(second, 300);
            handIn(writer, second, 101, c.threads);
            EXPECT_TRUE(writer.finish());
        }
        EXPECT_EQ(contents(f), expectedText(401))
            << (c.threaded ? "writer thread" : "no writer thread") << ", window " << c.window << ", " << c.threads
            << " threads";
        std::fclose(f);
    }
    // Nothing claimed: nothing written, and success.
    std::FILE* f = std::tmpfile();
    BlockWriter idle(f, true, 8);
    EXPECT_TRUE(idle.finish());
    EXPECT_EQ(contents(f), "");
    std::fclose(f);
}

TEST(BlockWriter, AFailedWriteOrAnAbandonedBlockIsReported) {
    for (bool threaded : {false, true}) {
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        std::setvbuf(full, nullptr, _IONBF, 0);
        BlockWriter writer(full, threaded, 4);
        handIn(writer, writer.claim(50), 50, 3);
        EXPECT_FALSE(writer.finish()) << threaded;
        std::fclose(full);
    }
    for (bool threaded : {false, true}) {
        // Block 20 is never formatted: the threads waiting behind it return,
        // nothing after block 19 is written, and the writer reports failure.
        std::FILE* f = std::tmpfile();
        std::setvbuf(f, nullptr, _IONBF, 0);
        {
            BlockWriter writer(f, threaded, 2);
            handIn(writer, writer.claim(200), 200, 4, 20);
            EXPECT_FALSE(writer.finish()) << threaded;
        }
        const std::string text = contents(f);
        EXPECT_EQ(expectedText(20).compare(0, text.size(), text), 0) << threaded;
        EXPECT_LE(text.size(), expectedText(20).size()) << threaded;
        std::fclose(f);
    }
}
