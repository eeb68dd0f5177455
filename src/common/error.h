// Fatal errors: one error type, one way to raise it, and the program entry
// that prints its message and ends with status 1.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

namespace trevasc {

// A fatal error: the message is printed exactly as it is on standard error by
// the program entry, which then ends with status 1.
class FatalError : public std::exception {
public:
    explicit FatalError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// Ends the run with the printf-formatted message.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Message of a failed allocation where no step gives its own.
inline constexpr const char* kAllocationFailed = "ERROR: Failed to allocate memory\n";

// Runs the body of a program with `err` as its message stream: a fatal error
// (or a failed allocation) prints its message there and gives status 1;
// otherwise 0.  Both console streams are flushed before it returns.  Standard
// error is made line-buffered, so that a long run shows its messages as it goes.
int runProgramBody(FILE* err, void (*body)(void* context), void* context);

// The same for a callable.
template <class Body>
int runProgram(FILE* err, Body body) {
    return runProgramBody(
        err, [](void* context) { (*static_cast<Body*>(context))(); }, &body);
}

}  // namespace trevasc
