// The message streams of a program: all to one stream, or quiet.
#include "common/console.h"

#include <sys/types.h>

namespace trevasc {

namespace {

ssize_t discard(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

}  // namespace

Console::Console(FILE* stream, bool quiet) : stream_(stream), quiet_(quiet), messages_(stream), warnings_(stream) {
    if (!quiet_) return;
    // The dropped messages are still formatted, into a stream that keeps nothing.
    messages_ = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, discard, nullptr, nullptr});
    // The warnings pass through a stream that notes whether a line is left open.
    auto forward = [](void* cookie, const char* data, size_t size) -> ssize_t {
        auto* self = static_cast<Console*>(cookie);
        const size_t written = std::fwrite(data, 1, size, self->stream_);
        if (written > 0) self->lineOpen_ = data[written - 1] != '\n';
        std::fflush(self->stream_);
        return static_cast<ssize_t>(written);
    };
    warnings_ = fopencookie(this, "w", cookie_io_functions_t{nullptr, forward, nullptr, nullptr});
    if (messages_ == nullptr || warnings_ == nullptr) {
        // Without the streams the console cannot be quiet: it is not.
        if (messages_ != nullptr) std::fclose(messages_);
        if (warnings_ != nullptr) std::fclose(warnings_);
        messages_ = warnings_ = stream_;
        quiet_ = false;
        return;
    }
    std::setvbuf(warnings_, nullptr, _IOLBF, BUFSIZ);
}

Console::~Console() {
    if (!quiet_) return;
    std::fclose(messages_);
    std::fclose(warnings_);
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
