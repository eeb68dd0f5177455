/*
 * Carries a fatal error as an exception from fatal up to runProgramBody, so destructors run on the
 * way, and turns it there into a printed message and status 1.
 */
#include "common/error.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "common/numberFormat.h"

namespace trevasc {

void fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formatTextV(format, args);
    va_end(args);
    throw FatalError(std::move(message));
}

int runProgramBody(FILE* err, void (*body)(void* context), void* context) {
    // The C library allocates the buffer itself, so that it lives as long as the stream.
    if (err == stderr) std::setvbuf(stderr, nullptr, _IOLBF, 1 << 16);
    int status = 0;
    try {
        body(context);
    } catch (const FatalError& e) {
        std::fputs(e.what(), err);
        status = 1;
    } catch (const std::bad_alloc&) {
        std::fputs(kAllocationFailed, err);
        status = 1;
    } catch (const std::length_error&) {
        // Strings and vectors asked for more than max_size() throw this, not bad_alloc; it counts
        // as a failed allocation. Other exception types pass through, skipping the flushes.
        std::fputs(kAllocationFailed, err);
        status = 1;
    }
    std::fflush(err);
    std::fflush(stdout);
    return status;
}

}  // namespace trevasc
