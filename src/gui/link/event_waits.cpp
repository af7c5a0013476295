/*
 * Event-loop waits for the window's thread: a timed wait that runs a local event loop, a steady
 * clock whose sleep is that wait, and a serial port wrapper that passes every call to the inner
 * port except the byte wait, which polls between short event-loop waits.
 */
#include "gui/link/event_waits.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace ql480::gui {

// A zero or negative wait returns at once. Otherwise a local loop runs until a precise single-shot
// timer quits it.
void eventLoopWait(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

// Whole milliseconds of the steady clock, truncated from microseconds: 1234567 us gives 1234.
std::int64_t EventLoopClock::nowMs() { return nowUs() / 1000; }

std::int64_t EventLoopClock::nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int EventLoopSerialPort::waitForBytes(int count, int timeoutMs) {
    // A negative timeout counts as zero: one look at the port, then return.
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    for (;;) {
        const int queued = inner_.bytesWaiting();
        // A negative count from the inner port is returned at once, like a full count.
        if (queued < 0 || queued >= count) return queued;
        const qint64 left = deadline.remainingTime();
        if (left <= 0) return queued;
        // Each slice lasts at most kSliceMs, or less when the deadline is nearer; when the time is
        // up, the bytes queued so far are returned.
        eventLoopWait(static_cast<int>(std::min<qint64>(left, kSliceMs)));
    }
}

}  // namespace ql480::gui
