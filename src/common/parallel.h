// Work shared out over threads, with results that never depend on how many
// threads there are: tasks are numbered, and whatever they write reaches the
// output in task order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace trevasc {

// The most threads a run uses: --threads, '::threads' and the cores counted
// are held to it.
constexpr int kMaxThreads = 1024;

// Threads to use when none are asked for: the cores available, at least 1
// and at most kMaxThreads.
int availableCores();

// Ends the run because the system gave no thread where one was started
// (std::thread threw `error`): `which` names the thread ("thread 3 of 8");
// `fewerHelps`: the message tells to give fewer threads.
[[noreturn]] void failThreadStart(const char* which, const std::exception& error, bool fewerHelps);

// The threads of a run: started once with the run's thread count, they sleep
// between calls of parallelFor and writeBlocksInOrder and take part in each.
// The thread that makes such a call works too, so a pool of n threads starts
// n - 1; a pool of one thread (or one never started) starts none, and every
// call then runs on the caller alone.  A call made while the pool is busy
// (from inside a task, or from another thread) runs on its caller alone as
// well.  Destroying the pool ends and joins its threads.  A copy is a pool
// of as many threads of its own (so that a store can be copied).
class WorkerPool {
public:
    WorkerPool() = default;
    explicit WorkerPool(int threads) { start(threads); }
    ~WorkerPool() { stop(); }
    WorkerPool(const WorkerPool& other) { start(other.threads()); }
    WorkerPool& operator=(const WorkerPool& other) {
        if (this != &other) start(other.threads());
        return *this;
    }

    // Ends the current threads, if any, and starts threads - 1 new ones
    // (threads at most kMaxThreads).  A thread the system does not give ends
    // the run (failThreadStart), the threads started being ended first.  Not
    // to be called during a call.
    void start(int threads);
    // The threads of a call: the workers and the caller.
    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs body on the caller and on up to helpers of the workers, and
    // returns once every one of them has left it; body must not throw.
    // Returns false, without running body, when the pool is busy.
    bool share(int helpers, const std::function<void()>& body);

private:
    void stop();
    void work(uint64_t joined);

    std::vector<std::thread> workers_;
    std::atomic<bool> busy_{false};
    std::mutex lock_;
    std::condition_variable wake_;  // a new call, or the end
    std::condition_variable left_;  // a worker left the body of a call
    const std::function<void()>* body_ = nullptr;
    uint64_t call_ = 0;  // numbers the calls, so that a worker joins each at most once
    int seats_ = 0;      // workers that may still join the current call
    int inside_ = 0;     // workers in the current call's body
    bool ending_ = false;
};

// Runs task(i) for every i in 0 .. count - 1 on the pool's threads, the
// caller's included; tasks are handed out in ascending order.  The first
// exception a task throws is thrown again here once every thread has stopped
// (the tasks not yet started are then skipped).
void parallelFor(WorkerPool& pool, long count, const std::function<void(long)>& task);

// A growing byte buffer that formatters write into with raw pointers.
class ByteBlock {
public:
    // Room for at least n more bytes at the returned pointer.
    char* reserve(size_t n) {
        if (capacity_ - used_ < n) grow(n);
        return data_.get() + used_;
    }
    // Marks the bytes up to p (from reserve) as written.
    void commit(char* p) { used_ = static_cast<size_t>(p - data_.get()); }
    void write(const char* bytes, size_t n) {
        char* p = reserve(n);
        std::memcpy(p, bytes, n);
        commit(p + n);
    }
    void clear() { used_ = 0; }
    const char* data() const { return data_.get(); }
    size_t size() const { return used_; }

private:
    void grow(size_t n);
    std::unique_ptr<char[]> data_;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

// Formats the items 0 .. count - 1 in blocks of `blockSize` items on the
// pool's threads and writes the blocks' bytes to `out` in item order, one
// block at a time: the bytes written are those of formatting every item in
// order on one thread.  format(first, end, block) appends the text of the
// items first .. end - 1 to the (empty) block.  Returns false when a write
// failed; an exception of a formatter is thrown again here.  blockBytes, when
// given, is the room each thread's block is given at once (the expected size
// of one block's text), so that it does not grow step by step.
bool writeBlocksInOrder(FILE* out, long count, long blockSize, WorkerPool& pool,
                        const std::function<void(long first, long end, ByteBlock& block)>& format,
                        size_t blockBytes = 0);

}  // namespace trevasc
