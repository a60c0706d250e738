#pragma once

// The host calls a plug-in through a C interface: a C++ exception must never
// leave the plug-in. Every exported entry point and every callback runs its
// body through guardedCall, which turns an exception into the interface's
// failure value for that call.

#include <utility>

// Runs `body` and returns its result, or `failure` when it throws.
template <typename Result, typename Body> Result guardedCall(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

// Runs `body`, which returns nothing; an exception ends it quietly.
template <typename Body> void guardedCall(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}
