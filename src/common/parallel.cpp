#include "common/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/error.h"
#include "common/numberFormat.h"

namespace trevasc {

int availableCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, static_cast<unsigned>(kMaxThreads)));
}

void failThreadStart(const char* which, const std::exception& error, bool fewerHelps) {
    fatal("ERROR: The system cannot start %s (%s)%s.\n", which, error.what(),
          fewerHelps ? ": give fewer threads with --threads" : "");
}

void ByteBlock::grow(size_t n) {
    size_t capacity = std::max<size_t>(capacity_ * 2, size_t{1} << 16);
    while (capacity - used_ < n) capacity *= 2;
    std::unique_ptr<char[]> data(new char[capacity]);
    if (used_ > 0) std::memcpy(data.get(), data_.get(), used_);
    data_ = std::move(data);
    capacity_ = capacity;
}

void WorkerPool::start(int threads) {
    stop();
    ending_ = false;
    const int helpers = std::clamp(threads, 1, kMaxThreads) - 1;
    workers_.reserve(static_cast<size_t>(helpers));
    // A worker joins the calls after this one, also those made before it
    // first takes the lock.
    const uint64_t last = call_;
    for (int t = 0; t < helpers; ++t) {
        try {
            workers_.emplace_back([this, last] { work(last); });
        } catch (const std::system_error& error) {
            stop();
            failThreadStart(formatText("thread %d of %d", t + 2, helpers + 1).c_str(), error, true);
        }
    }
}

void WorkerPool::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
}

void WorkerPool::work(uint64_t joined) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return ending_ || (call_ != joined && seats_ > 0); });
        if (ending_) return;
        joined = call_;
        --seats_;
        ++inside_;
        const std::function<void()>* body = body_;
        guard.unlock();
        (*body)();
        guard.lock();
        if (--inside_ == 0) left_.notify_one();
    }
}

bool WorkerPool::share(int helpers, const std::function<void()>& body) {
    helpers = std::min(helpers, static_cast<int>(workers_.size()));
    if (helpers <= 0 || busy_.exchange(true)) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        body_ = &body;
        ++call_;
        seats_ = helpers;
    }
    if (helpers == static_cast<int>(workers_.size()))
        wake_.notify_all();
    else
        for (int k = 0; k < helpers; ++k) wake_.notify_one();
    body();
    // Workers that have not joined yet no longer do; those inside finish.
    {
        std::unique_lock<std::mutex> guard(lock_);
        seats_ = 0;
        left_.wait(guard, [&] { return inside_ == 0; });
        body_ = nullptr;
    }
    busy_.store(false);
    return true;
}

namespace {

// Runs body on `workers` threads of the pool, the caller's included, and
// throws the first exception any of them threw once all have ended.  Returns
// false, without running body, when the pool is busy.
bool runOnThreads(WorkerPool& pool, long workers, const std::function<void(std::exception_ptr&, std::mutex&)>& body) {
    std::mutex lock;
    std::exception_ptr error;
    const std::function<void()> each = [&] {
        try {
            body(error, lock);
        } catch (...) {
            std::lock_guard<std::mutex> guard(lock);
            if (!error) error = std::current_exception();
        }
    };
    if (!pool.share(static_cast<int>(workers - 1), each)) return false;
    if (error) std::rethrow_exception(error);
    return true;
}

}  // namespace

void parallelFor(WorkerPool& pool, long count, const std::function<void(long)>& task) {
    const long workers = std::min<long>(pool.threads(), count);
    std::atomic<long> next{0};
    std::atomic<bool> stop{false};
    const bool shared = workers > 1 && runOnThreads(pool, workers, [&](std::exception_ptr& error, std::mutex& lock) {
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
    if (!shared)
        for (long i = 0; i < count; ++i) task(i);
}

bool writeBlocksInOrder(FILE* out, long count, long blockSize, WorkerPool& pool,
                        const std::function<void(long first, long end, ByteBlock& block)>& format,
                        size_t blockBytes) {
    if (count <= 0) return true;
    blockSize = std::max<long>(blockSize, 1);
    const long blocks = (count + blockSize - 1) / blockSize;
    const long workers = std::min<long>(pool.threads(), blocks);
    bool ok = true;
    auto put = [&](const ByteBlock& block) {
        if (block.size() > 0 && std::fwrite(block.data(), 1, block.size(), out) != block.size()) ok = false;
    };
    auto onCaller = [&] {
        ByteBlock block;
        block.reserve(blockBytes);
        for (long b = 0; b < blocks; ++b) {
            block.clear();
            format(b * blockSize, std::min(count, (b + 1) * blockSize), block);
            put(block);
        }
        return ok;
    };
    if (workers <= 1) return onCaller();
    // Each thread takes the next block, formats it, and waits for its turn to
    // write: blocks are taken in ascending order, so the block whose turn it
    // is is always being formatted or ready.  The blocks waiting are among
    // the `workers` blocks from the turn on, one per thread, so that a thread
    // waits for block b on turnOf[b % workers] alone and each turn wakes only
    // the thread whose turn it is.
    std::atomic<long> next{0};
    std::mutex turnLock;
    std::vector<std::condition_variable> turnOf(static_cast<size_t>(workers));
    auto wakeFor = [&](long b) { turnOf[static_cast<size_t>(b % workers)].notify_one(); };
    long turn = 0;
    bool stop = false;
    const bool shared = runOnThreads(pool, workers, [&](std::exception_ptr& error, std::mutex& lock) {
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
                {
                    std::lock_guard<std::mutex> guard(turnLock);
                    stop = true;
                }
                for (std::condition_variable& c : turnOf) c.notify_all();
                return;
            }
            std::unique_lock<std::mutex> wait(turnLock);
            turnOf[static_cast<size_t>(b % workers)].wait(wait, [&] { return turn == b || stop; });
            if (stop) return;
            wait.unlock();
            put(block);
            wait.lock();
            ++turn;
            wait.unlock();
            wakeFor(b + 1);
        }
    });
    return shared ? ok : onCaller();
}

}  // namespace trevasc
