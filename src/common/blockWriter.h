// Numbered blocks of text written to one stream in the order of their
// numbers, by a writer thread of the stream's own: the writes overlap with
// the formatting of later blocks and with whatever the caller does next.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "common/parallel.h"

namespace trevasc {

class BlockWriter {
public:
    // Writes to `out`, which nothing else touches until finish().  With
    // `threaded` a writer thread of its own writes the blocks; without it
    // each block is written by the thread that hands in the block the next
    // write waits for.  At most `window` blocks wait to be written: a block
    // further ahead waits in put() (memory stays bounded).
    BlockWriter(FILE* out, bool threaded, long window);
    // Stops the writer thread; blocks not yet written are dropped (only
    // reached without finish() when the run is ending).
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Numbers for the next `count` blocks; returns the first.  Called from
    // one thread, before the blocks it numbers are handed in.
    long claim(long count);
    // An empty block to format into (a written one reused when there is one).
    ByteBlock take();
    // Hands in the block numbered `number` (each claimed number once), which
    // is written after every block with a lower number.  Safe from several
    // threads at once.
    void put(long number, ByteBlock& block);
    // A formatter failed: the writes stop and every waiting put() returns.
    void abandon();
    // Waits until every claimed block is written and stops the writer
    // thread; true when every write succeeded.
    bool finish();

private:
    void writeReady(std::unique_lock<std::mutex>& lock);
    void writerLoop();

    FILE* out_;
    long window_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<ByteBlock> slots_;   // block n waits in slot n % window
    std::vector<char> filled_;       // slot holds its block
    std::vector<ByteBlock> spare_;   // written blocks for take()
    long claimed_ = 0;               // numbers handed out
    long written_ = 0;               // blocks written: the next to write
    bool writing_ = false;           // a thread is writing block written_
    bool stop_ = false;
    bool ok_ = true;
    std::thread writer_;
};

}  // namespace trevasc
