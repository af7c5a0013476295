/*
 * Reads time from std::chrono::steady_clock, so values only grow and mean nothing as dates;
 * milliseconds are whole microseconds divided down.
 */
#include "platform/clock_system.h"

#include <chrono>
#include <thread>

namespace ql480::platform {

std::int64_t SystemClock::nowMs() { return nowUs() / 1000; }

std::int64_t SystemClock::nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ql480::platform
