// SIGINT, SIGTERM and SIGHUP while a run writes into its output folder: a
// thread of its own waits for them; on one it removes the run's temporary
// files (OutputFolder::interrupt, which also lets the journal note the
// interruption), prints one line and ends the process by the same signal.
#pragma once

#include <signal.h>

#include <thread>

namespace trevasc {

class ConsoleLog;
class OutputFolder;

class InterruptWatch {
public:
    InterruptWatch() = default;
    // Stops watching and gives the signals back to their default handling.
    ~InterruptWatch();
    // A copy does not watch (one watch per run).
    InterruptWatch(const InterruptWatch&) {}
    InterruptWatch& operator=(const InterruptWatch&) { return *this; }

    // Starts watching for `folder`.  The signals are blocked in the calling
    // thread and so in every thread it starts later: call it before the
    // run's other threads start.  `messages` is the descriptor of the line.
    // False when the watch cannot start (the signals then keep their
    // default handling).
    bool start(OutputFolder& folder, int messages = 2);
    // The run's log, which gets the line too (set before start).
    void setLog(ConsoleLog* log) { log_ = log; }

private:
    void watch(OutputFolder& folder, int messages);
    ConsoleLog* log_ = nullptr;
    std::thread thread_;
    int signalFd_ = -1;
    int wakeFd_ = -1;
    sigset_t previous_{};
};

}  // namespace trevasc
