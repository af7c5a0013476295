/*
 * Wraps another SerialPort, passes every call through to it and writes a line for each open,
 * flush, transmit, receive, close and failure. Each line is stamped with the time since the
 * wrapper was built. Consecutive waits for the same byte count form one stretch. Any later
 * operation that calls endWait ends the stretch and reports it as a time-out when it fell short.
 */
#include "core/link/serial_trace.h"

#include <cstdio>

namespace ql480 {

TracingSerialPort::TracingSerialPort(SerialPort& inner, Clock& clock, std::ostream& out)
    : inner_(inner), clock_(clock), out_(out), startUs_(clock.nowUs()) {}

void TracingSerialPort::line(const std::string& text) {
    // For example, us = 12345678 gives 12 seconds and 12345 % 1000 = 345 milliseconds, so the line
    // reads "12.345 " with the seconds right-aligned in nine columns.
    const std::int64_t us = clock_.nowUs() - startUs_;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9lld.%03lld ", static_cast<long long>(us / 1000000),
                  static_cast<long long>((us / 1000) % 1000));
    out_ << stamp << text << '\n';
    out_.flush();
}

void TracingSerialPort::bytesLine(const char* dir, const std::uint8_t* data, int count) {
    std::string text = dir;
    // Four bytes hold the space, the two hex digits and the terminator.
    char hex[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", data[i]);
        text += hex;
    }
    line(text);
}

int TracingSerialPort::open(int port) {
    // Any wait still open ended short of its count, so it is reported before this event's line.
    endWait();
    const int r = inner_.open(port);
    line("OPEN COM" + std::to_string(port) + (r == 0 ? "" : " failed (" + std::to_string(r) + ")"));
    return r;
}

int TracingSerialPort::setLine9600_8N1() {
    const int r = inner_.setLine9600_8N1();
    if (r != 0) line("LINE SETUP failed (" + std::to_string(r) + ")");
    return r;
}

int TracingSerialPort::flush() {
    endWait();
    const int r = inner_.flush();
    line(r < 0 ? "FLUSH failed" : "FLUSH");
    return r;
}

int TracingSerialPort::write(const std::uint8_t* data, int count) {
    endWait();
    const int r = inner_.write(data, count);
    if (r < 0)
        line("TX failed (" + std::to_string(r) + ")");
    else
        bytesLine("TX", data, count);
    return r;
}

int TracingSerialPort::read(std::uint8_t* data, int count) {
    endWait();
    const int r = inner_.read(data, count);
    if (r < 0)
        line("RX failed (" + std::to_string(r) + ")");
    else
        bytesLine("RX", data, r);
    return r;
}

int TracingSerialPort::getByte() {
    const int b = inner_.getByte();
    // A negative result is not logged, because it also means simply that nothing is waiting.
    if (b >= 0) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        bytesLine("RX", &byte, 1);
    }
    return b;
}

int TracingSerialPort::close() {
    endWait();
    const int r = inner_.close();
    line(r < 0 ? "CLOSE failed" : "CLOSE");
    return r;
}

int TracingSerialPort::waitForBytes(int count, int timeoutMs) {
    // A new count, or a finished stretch, starts a new stretch. A repeated wait for the same count
    // only extends the current one.
    if (!waiting_ || count != waitCount_) {
        endWait();
        waiting_ = true;
        waitStartUs_ = clock_.nowUs();
        waitCount_ = count;
    }
    const int r = inner_.waitForBytes(count, timeoutMs);
    waitResult_ = r;
    if (r < 0) {
        line("WAIT failed");
        waiting_ = false;
    } else if (r >= count) {
        waiting_ = false;
    }
    return r;
}

void TracingSerialPort::endWait() {
    if (!waiting_) return;
    waiting_ = false;
    // Example: waits for 6 bytes that still see 3 when a flush follows 500 ms later give "TIMEOUT
    // after 500 ms waiting for 6 bytes (3 waiting)".
    const std::int64_t ms = (clock_.nowUs() - waitStartUs_) / 1000;
    line("TIMEOUT after " + std::to_string(ms) + " ms waiting for " + std::to_string(waitCount_) + " bytes (" +
         std::to_string(waitResult_) + " waiting)");
}

}  // namespace ql480
