#pragma once

// The end of a timed start (startup_window, startup_minimal): prints the
// milliseconds since KALDRO_LAUNCH_NS, the launcher's CLOCK_REALTIME in
// nanoseconds, and ends the process at once, so that tearing the window
// down is not counted.

#include <cstdio>
#include <cstdlib>
#include <ctime>

[[noreturn]] inline void reportShown(bool shown) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const char* launch = std::getenv("KALDRO_LAUNCH_NS");
    if (launch && shown) {
        const long long ns = now.tv_sec * 1'000'000'000LL + now.tv_nsec - std::atoll(launch);
        std::printf("%.3f\n", double(ns) / 1e6);
    }
    std::fflush(stdout);
    std::_Exit(shown ? 0 : 1);
}
