#pragma once
// Milliseconds and waits. Waiting never spins: implementations block (sleep, event loop
// with timeout) and tests use a fake that advances on demand.
#include <cstdint>

namespace ql480 {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() = 0;       // monotonic milliseconds
    virtual std::int64_t nowUs() { return nowMs() * 1000; }  // monotonic microseconds
    virtual void sleepMs(int ms) = 0;       // blocks (or runs the event loop) for at least ms
};

}  // namespace ql480
