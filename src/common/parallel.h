// Work shared out over threads, with results that never depend on how many
// threads there are: tasks are numbered, and whatever they write reaches the
// output in task order.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace trevasc {

// Threads to use when none are asked for: the cores available, at least 1.
int availableCores();

// Runs task(i) for every i in 0 .. count - 1 on up to `threads` threads, the
// caller's included; tasks are handed out in ascending order.  The first
// exception a task throws is thrown again here once every thread has stopped
// (the tasks not yet started are then skipped).
void parallelFor(int threads, long count, const std::function<void(long)>& task);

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

// Formats the items 0 .. count - 1 in blocks of `blockSize` items on up to
// `threads` threads and writes the blocks' bytes to `out` in item order, one
// block at a time: the bytes written are those of formatting every item in
// order on one thread.  format(first, end, block) appends the text of the
// items first .. end - 1 to the (empty) block.  Returns false when a write
// failed; an exception of a formatter is thrown again here.  blockBytes, when
// given, is the room each thread's block is given at once (the expected size
// of one block's text), so that it does not grow step by step.
bool writeBlocksInOrder(FILE* out, long count, long blockSize, int threads,
                        const std::function<void(long first, long end, ByteBlock& block)>& format,
                        size_t blockBytes = 0);

}  // namespace trevasc
