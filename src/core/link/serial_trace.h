#pragma once
// A serial port that writes a time-stamped hex trace of everything sent and received,
// with time-outs marked, for diagnosing a board in the field.
#include <memory>
#include <ostream>
#include <string>

#include "core/clock.h"
#include "core/link/serial_port.h"

namespace ql480 {

class TracingSerialPort : public SerialPort {
public:
    // `out` receives one line per event: "   12.345 TX 4B 65 ..." (seconds since the trace began).
    TracingSerialPort(SerialPort& inner, Clock& clock, std::ostream& out);

    int open(int port) override;
    int setLine9600_8N1() override;
    int status() override { return inner_.status(); }
    int flush() override;
    int write(const std::uint8_t* data, int count) override;
    int bytesWaiting() override { return inner_.bytesWaiting(); }
    int read(std::uint8_t* data, int count) override;
    int getByte() override;
    int close() override;
    int waitForBytes(int count, int timeoutMs) override;
    std::string lastOpenError() const override { return inner_.lastOpenError(); }

private:
    void line(const std::string& text);
    void bytesLine(const char* dir, const std::uint8_t* data, int count);

    SerialPort& inner_;
    Clock& clock_;
    std::ostream& out_;
    void endWait();

    std::int64_t startUs_;
    // A stretch of waits (the link waits in short slices) reported once when it ends short.
    bool waiting_ = false;
    std::int64_t waitStartUs_ = 0;
    int waitCount_ = 0;
    int waitResult_ = 0;
};

}  // namespace ql480
