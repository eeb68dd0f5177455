#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace trevasc {

int availableCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 1024u));
}

void ByteBlock::grow(size_t n) {
    size_t capacity = std::max<size_t>(capacity_ * 2, size_t{1} << 16);
    while (capacity - used_ < n) capacity *= 2;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (used_ > 0) std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

namespace {

// Runs body on `workers` threads, the caller's included, and throws the first
// exception any of them threw once all have ended.
void runOnThreads(int workers, const std::function<void(std::exception_ptr&, std::mutex&)>& body) {
    std::mutex lock;
    std::exception_ptr error;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(workers - 1));
    for (int t = 1; t < workers; ++t) threads.emplace_back([&] { body(error, lock); });
    body(error, lock);
    for (std::thread& t : threads) t.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace

void parallelFor(int threads, long count, const std::function<void(long)>& task) {
    const long workers = std::min<long>(std::max(threads, 1), count);
    if (workers <= 1) {
        for (long i = 0; i < count; ++i) task(i);
        return;
    }
    std::atomic<long> next{0};
    std::atomic<bool> stop{false};
    runOnThreads(static_cast<int>(workers), [&](std::exception_ptr& error, std::mutex& lock) {
        for (;;) {
            if (stop.load()) return;
            const long i = next.fetch_add(1);
            if (i >= count) return;
            try {
                task(i);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock);
                if (!error) error = std::current_exception();
                stop.store(true);
                return;
            }
        }
    });
}

bool writeBlocksInOrder(FILE* out, long count, long blockSize, int threads,
                        const std::function<void(long first, long end, ByteBlock& block)>& format,
                        size_t blockBytes) {
    if (count <= 0) return true;
    blockSize = std::max<long>(blockSize, 1);
    const long blocks = (count + blockSize - 1) / blockSize;
    const long workers = std::min<long>(std::max(threads, 1), blocks);
    bool ok = true;
    auto put = [&](const ByteBlock& block) {
        if (block.size() > 0 && std::fwrite(block.data(), 1, block.size(), out) != block.size()) ok = false;
    };
    if (workers <= 1) {
        ByteBlock block;
        block.reserve(blockBytes);
        for (long b = 0; b < blocks; ++b) {
            block.clear();
            format(b * blockSize, std::min(count, (b + 1) * blockSize), block);
            put(block);
        }
        return ok;
    }
    // Each thread takes the next block, formats it, and waits for its turn to
    // write: blocks are taken in ascending order, so the block whose turn it
    // is is always being formatted or ready.
    std::atomic<long> next{0};
    std::mutex turnLock;
    std::condition_variable turnChanged;
    long turn = 0;
    bool stop = false;
    runOnThreads(static_cast<int>(workers), [&](std::exception_ptr& error, std::mutex& lock) {
        ByteBlock block;
        block.reserve(blockBytes);
        for (;;) {
            const long b = next.fetch_add(1);
            if (b >= blocks) return;
            block.clear();
            try {
                format(b * blockSize, std::min(count, (b + 1) * blockSize), block);
            } catch (...) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (!error) error = std::current_exception();
                }
                std::lock_guard<std::mutex> guard(turnLock);
                stop = true;
                turnChanged.notify_all();
                return;
            }
            std::unique_lock<std::mutex> wait(turnLock);
            turnChanged.wait(wait, [&] { return turn == b || stop; });
            if (stop) return;
            wait.unlock();
            put(block);
            wait.lock();
            ++turn;
            turnChanged.notify_all();
        }
    });
    return ok;
}

}  // namespace trevasc
