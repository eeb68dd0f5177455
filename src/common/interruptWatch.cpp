/*
 * Turns SIGINT, SIGTERM and SIGHUP into an orderly end of the run. Starting the watch blocks them
 * and hands them to a thread that sleeps until a signal can be read or the destructor writes to
 * the wake descriptor. On a signal the thread has the folder clean up, reports the count of
 * removed files and raises the same signal again; on a wake it just returns.
 */
#include "common/interruptWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/consoleLog.h"
#include "common/outputFolder.h"

namespace trevasc {

namespace {

sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace

bool InterruptWatch::start(OutputFolder& folder, int messages) {
    if (thread_.joinable()) return true;
    const sigset_t set = watchedSignals();
    // The mask is set before the thread is created because a new thread inherits it; the old one
    // is kept for the destructor and for a failed start.
    if (pthread_sigmask(SIG_BLOCK, &set, &previous_) != 0) return false;
    signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (signalFd_ >= 0 && wakeFd_ >= 0) {
        try {
            thread_ = std::thread([this, &folder, messages] { watch(folder, messages); });
            return true;
        } catch (const std::system_error&) {
        }
    }
    if (signalFd_ >= 0) ::close(signalFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    signalFd_ = wakeFd_ = -1;
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    return false;
}

InterruptWatch::~InterruptWatch() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) != sizeof one) {
        // The thread cannot be woken: it ends with the process.
        thread_.detach();
        return;
    }
    thread_.join();
    ::close(signalFd_);
    ::close(wakeFd_);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void InterruptWatch::watch(OutputFolder& folder, int messages) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    signalfd_siginfo info;
    for (;;) {
        if (::poll(fds, 2, -1) < 0) continue;
        // The wake is tested first: when both descriptors are ready the thread returns, and the
        // unread signal stays pending until the destructor restores the mask.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        if (::read(signalFd_, &info, sizeof info) != sizeof info) continue;
        break;
    }
    const int number = static_cast<int>(info.ssi_signo);
    const size_t removed = folder.interrupt(number);
    // The longest line, with a 20-digit count, stays near 80 characters, so n is a valid length
    // for the writes below.
    char line[160];
    const int n = std::snprintf(line, sizeof line, "\nERROR: Interrupted by %s; %zu temporary file%s removed.\n",
                                signalName(number), removed, removed == 1 ? "" : "s");
    if (n > 0 && ::write(messages, line, static_cast<size_t>(n)) < 0) {
        // Nothing more can be said.
    }
    if (n > 0 && log_ != nullptr) log_->writeNow(line, static_cast<size_t>(n));
    // Ends the process by the signal itself, as its default handling would.
    ::signal(number, SIG_DFL);
    // The signal is still blocked in this thread, so raising it alone would only leave it pending.
    // Should it not end the process after all, the exit status is 128 plus its number, 130 for
    // SIGINT.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

}  // namespace trevasc
