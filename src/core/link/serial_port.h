#pragma once
// What the programmer link needs of a serial port. Results follow one rule: a negative
// number means the call failed or the port is not usable.
#include <cstdint>
#include <string>

namespace ql480 {

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Opens port number `port` (the COM number); 0 when opened.
    virtual int open(int port) = 0;
    // 9600 bit/s, 8 data bits, no parity, 1 stop bit, no flow control; 0 on success.
    virtual int setLine9600_8N1() = 0;
    // Not negative while the port is open and usable.
    virtual int status() = 0;
    // Discards everything received and not yet sent.
    virtual int flush() = 0;
    // Sends `count` bytes; negative on failure.
    virtual int write(const std::uint8_t* data, int count) = 0;
    // Number of received bytes waiting; negative on failure.
    virtual int bytesWaiting() = 0;
    // Copies up to `count` waiting bytes into `data`; returns how many, negative on failure.
    virtual int read(std::uint8_t* data, int count) = 0;
    // The next received byte 0..255; negative when nothing is waiting or on failure.
    virtual int getByte() = 0;
    virtual int close() = 0;

    // Blocks (never spins) until at least `count` bytes are waiting, the port fails or
    // `timeoutMs` has passed. Returns bytesWaiting() at that moment.
    virtual int waitForBytes(int count, int timeoutMs) = 0;

    // Why the last open failed, in words for the operator (empty when unknown).
    virtual std::string lastOpenError() const { return {}; }
};

}  // namespace ql480
