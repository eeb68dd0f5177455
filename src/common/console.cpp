// The message streams of a program: all to one stream, or quiet; with a log,
// the log hears every one of them.
#include "common/console.h"

#include <signal.h>
#include <sys/types.h>

#include "common/consoleLog.h"

namespace trevasc {

FILE* Console::openRoute(Route route) {
    RouteCookie& cookie = route == Route::log || route == Route::nowhere ? messagesCookie_ : warningsCookie_;
    cookie = {this, route};
    auto write = [](void* c, const char* data, size_t size) -> ssize_t {
        auto* self = static_cast<RouteCookie*>(c);
        Console& console = *self->console;
        size_t written = size;
        if (self->route == Route::stream || self->route == Route::streamAndLog) {
            written = std::fwrite(data, 1, size, console.stream_);
            if (written > 0) console.lineOpen_ = data[written - 1] != '\n';
            std::fflush(console.stream_);
        }
        if ((self->route == Route::streamAndLog || self->route == Route::log) && console.log_ != nullptr)
            console.log_->write(data, size);
        // The log has had the whole text: a short write to the stream is
        // not asked again.
        return static_cast<ssize_t>(self->route == Route::streamAndLog ? size : written);
    };
    return fopencookie(&cookie, "w", cookie_io_functions_t{nullptr, write, nullptr, nullptr});
}

Console::Console(FILE* stream, bool quiet, ConsoleLog* log)
    : stream_(stream), quiet_(quiet), log_(log), messages_(stream), warnings_(stream) {
    if (!quiet_ && log_ == nullptr) return;
    // The stream is written through the console's own streams, which are
    // unbuffered: each write reaches the stream (and the log) whole, when it
    // is made.  The stream buffers as a program's standard error does
    // (runProgram), so that a table written at once is one write.
    std::setvbuf(stream_, nullptr, _IOLBF, size_t{1} << 16);
    if (!quiet_) {
        // One stream for every message, as without a log, that also feeds it.
        messages_ = warnings_ = openRoute(Route::streamAndLog);
        if (messages_ == nullptr) {
            messages_ = warnings_ = stream_;
            log_ = nullptr;
            return;
        }
        std::setvbuf(messages_, nullptr, _IONBF, 0);
        return;
    }
    // Quiet: the dropped messages are still formatted, into the log or into
    // a stream that keeps nothing; the warnings pass through a stream that
    // notes whether a line is left open.
    messages_ = openRoute(log_ != nullptr ? Route::log : Route::nowhere);
    warnings_ = openRoute(log_ != nullptr ? Route::streamAndLog : Route::stream);
    if (messages_ == nullptr || warnings_ == nullptr) {
        // Without the streams the console cannot be quiet: it is not.
        if (messages_ != nullptr) std::fclose(messages_);
        if (warnings_ != nullptr) std::fclose(warnings_);
        messages_ = warnings_ = stream_;
        quiet_ = false;
        log_ = nullptr;
        return;
    }
    if (log_ != nullptr) {
        // Two streams into one log: each write goes through at once, so that
        // the log has them in the order they were written.
        std::setvbuf(messages_, nullptr, _IONBF, 0);
        std::setvbuf(warnings_, nullptr, _IONBF, 0);
    } else {
        std::setvbuf(warnings_, nullptr, _IOLBF, BUFSIZ);
    }
}

Console::~Console() {
    if (messages_ != stream_) std::fclose(messages_);
    if (warnings_ != stream_ && warnings_ != messages_) std::fclose(warnings_);
}

void Console::flush() {
    std::fflush(messages_);
    std::fflush(warnings_);
}

void Console::writeSummary(FILE* out, const std::string& text) {
    flush();
    if (log_ != nullptr) log_->write(text);
    // A reader that has gone does not end the run by SIGPIPE.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool ignored = sigaction(SIGPIPE, &ignore, &previous) == 0;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    if (ignored) sigaction(SIGPIPE, &previous, nullptr);
}

void Console::quietFinalLine(const char* line) {
    if (!quiet_) return;
    std::fflush(warnings_);
    if (lineOpen_) std::fputc('\n', stream_);
    std::fputs(line, stream_);
    std::fflush(stream_);
    lineOpen_ = false;
}

}  // namespace trevasc
