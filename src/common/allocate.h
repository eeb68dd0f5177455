// Allocation with the caller's message: a failed allocation ends the run
// with the message the step is known by, instead of the general one.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/error.h"

namespace trevasc {

// Runs `allocate` (anything that may allocate); a failed allocation ends the
// run with `message`.
template <class F>
decltype(auto) allocateOr(const char* message, F&& allocate) {
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        fatal("%s", message);
    } catch (const std::length_error&) {
        fatal("%s", message);
    }
}

// v becomes n copies of value; a failed allocation ends the run with `message`.
template <class T>
void assignOr(std::vector<T>& v, size_t n, const T& value, const char* message) {
    allocateOr(message, [&] { v.assign(n, value); });
}

}  // namespace trevasc
