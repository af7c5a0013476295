#pragma once
// Waits for the window's thread: they run the event loop until the time is up (or the
// bytes are in), so the window repaints and its timers fire while the link waits, and the
// thread sleeps in the event loop instead of spinning.
#include "core/clock.h"
#include "core/link/serial_port.h"

namespace ql480::gui {

// Runs the event loop for `ms` milliseconds.
void eventLoopWait(int ms);

class EventLoopClock : public Clock {
public:
    std::int64_t nowMs() override;
    std::int64_t nowUs() override;
    void sleepMs(int ms) override { eventLoopWait(ms); }
};

// A serial port whose waits for received bytes run the event loop in short slices.
class EventLoopSerialPort : public SerialPort {
public:
    static constexpr int kSliceMs = 2;  // longest wait between two looks at the port

    explicit EventLoopSerialPort(SerialPort& inner) : inner_(inner) {}

    int open(int port) override { return inner_.open(port); }
    int setLine9600_8N1() override { return inner_.setLine9600_8N1(); }
    int status() override { return inner_.status(); }
    int flush() override { return inner_.flush(); }
    int write(const std::uint8_t* data, int count) override { return inner_.write(data, count); }
    int bytesWaiting() override { return inner_.bytesWaiting(); }
    int read(std::uint8_t* data, int count) override { return inner_.read(data, count); }
    int getByte() override { return inner_.getByte(); }
    int close() override { return inner_.close(); }
    int waitForBytes(int count, int timeoutMs) override;
    std::string lastOpenError() const override { return inner_.lastOpenError(); }

private:
    SerialPort& inner_;
};

}  // namespace ql480::gui
