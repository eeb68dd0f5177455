/*
 * Puts numbered blocks back in order through a ring of slots. put() parks a block in its slot, and
 * writeReady() drains the ring from written_ onwards, called by the writer thread or, without one,
 * by put() itself. One mutex guards the shared counters and slots, and one condition variable
 * wakes producers, writer and finish() alike. Once stop_ is set it stays set.
 */
#include "common/blockWriter.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace trevasc {

BlockWriter::BlockWriter(FILE* out, bool threaded, long window)
    : out_(out), window_(std::max<long>(window, 1)) {
    slots_.resize(static_cast<size_t>(window_));
    filled_.assign(static_cast<size_t>(window_), 0);
    // The ring must be sized first, since writerLoop() reads filled_ as soon as it runs.
    if (threaded) {
        try {
            writer_ = std::thread([this] { writerLoop(); });
        } catch (const std::system_error& error) {
            failThreadStart("the writer thread of an output file", error, false);
        }
    }
}

BlockWriter::~BlockWriter() {
    abandon();
    if (writer_.joinable()) writer_.join();
}

long BlockWriter::claim(long count) {
    std::lock_guard<std::mutex> guard(lock_);
    const long first = claimed_;
    claimed_ += std::max<long>(count, 0);
    return first;
}

ByteBlock BlockWriter::take() {
    ByteBlock block;
    std::lock_guard<std::mutex> guard(lock_);
    if (!spare_.empty()) {
        std::swap(block, spare_.back());
        spare_.pop_back();
    }
    block.clear();
    return block;
}

void BlockWriter::put(long number, ByteBlock& block) {
    std::unique_lock<std::mutex> lock(lock_);
    // With a window of 4 and written_ at 5, block 8 goes into slot 0, but block 9 waits because
    // its slot 1 still belongs to block 5.
    changed_.wait(lock, [&] { return stop_ || number < written_ + window_; });
    if (stop_) return;
    const size_t slot = static_cast<size_t>(number % window_);
    std::swap(slots_[slot], block);
    filled_[slot] = 1;
    if (writer_.joinable())
        changed_.notify_all();
    else
        writeReady(lock);
}

// Writes the blocks that are next in turn, one after the other, while no
// other thread is writing; the lock is held except during each write.
void BlockWriter::writeReady(std::unique_lock<std::mutex>& lock) {
    // The thread already writing looks at the slots again after each write, so it picks up a block
    // left here.
    if (writing_) return;
    while (!stop_ && filled_[static_cast<size_t>(written_ % window_)]) {
        const size_t slot = static_cast<size_t>(written_ % window_);
        ByteBlock block;
        std::swap(block, slots_[slot]);
        filled_[slot] = 0;
        writing_ = true;
        lock.unlock();
        const bool ok = block.size() == 0 || std::fwrite(block.data(), 1, block.size(), out_) == block.size();
        lock.lock();
        writing_ = false;
        // A failed write still advances written_, or the threads waiting on it would stay blocked;
        // finish() reports it through ok_.
        if (!ok) ok_ = false;
        ++written_;
        if (static_cast<long>(spare_.size()) < window_) {
            spare_.emplace_back();
            std::swap(spare_.back(), block);
        }
        changed_.notify_all();
    }
}

void BlockWriter::writerLoop() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || filled_[static_cast<size_t>(written_ % window_)]; });
        if (stop_) return;
        writeReady(lock);
    }
}

void BlockWriter::abandon() {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
    changed_.notify_all();
}

bool BlockWriter::finish() {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [&] { return stop_ || written_ >= claimed_; });
    const bool ok = ok_ && written_ >= claimed_;
    stop_ = true;
    changed_.notify_all();
    // The writer needs the lock to see stop_ and return, so joining with it held would deadlock.
    lock.unlock();
    if (writer_.joinable()) writer_.join();
    return ok;
}

}  // namespace trevasc
