// Small shared routines: the fatal-error helper and the rs ID ordering.
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "input/store.h"

namespace trevasc {

void fatal(std::string message) { throw FatalError(std::move(message)); }

int runProgramBody(FILE* err, void (*body)(void* context), void* context) {
    static char errBuffer[1 << 16];
    // Line-buffered: the messages of a long run appear as it goes.
    if (err == stderr) std::setvbuf(stderr, errBuffer, _IOLBF, sizeof errBuffer);
    int status = 0;
    try {
        body(context);
    } catch (const FatalError& e) {
        std::fputs(e.what(), err);
        status = 1;
    } catch (const std::bad_alloc&) {
        std::fputs("ERROR: Failed to allocate memory\n", err);
        status = 1;
    } catch (const std::length_error&) {
        std::fputs("ERROR: Failed to allocate memory\n", err);
        status = 1;
    }
    std::fflush(err);
    std::fflush(stdout);
    return status;
}

int compareAnnotRsID(const std::string& a, const std::string& b) {
    // Byte-wise comparison of the texts up to their terminators.
    int r = std::strcmp(a.c_str(), b.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace trevasc
