#pragma once
// Time from the system's monotonic clock; waits sleep the thread.
#include "core/clock.h"

namespace ql480::platform {

class SystemClock : public Clock {
public:
    std::int64_t nowMs() override;
    std::int64_t nowUs() override;
    void sleepMs(int ms) override;
};

}  // namespace ql480::platform
