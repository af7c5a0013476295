#pragma once
// The parallel-port programmer link: the board wires the pager's two-wire EEPROM (24C16
// kind: eight banks of 256 bytes, 16-byte write pages) to the printer port, and this code
// drives clock and data bit by bit.
//
// Port bits (the board inverts both directions):
//   data register bit 0  1 = clock line low, 0 = released (high)
//   data register bit 1  1 = data line low,  0 = released (high)
//   status register bit 3  1 = data line low
#include <array>
#include <cstdint>

#include "core/clock.h"
#include "core/operator.h"
#include "core/link/port_io.h"

namespace ql480 {

// Port bases tried when looking for the board, in this order.
inline constexpr std::array<std::uint16_t, 3> kLptBases{0x378, 0x278, 0x3BC};

// Data register values with both lines settled.
inline constexpr std::uint8_t kLptIdle = 252;       // data high, clock high
inline constexpr std::uint8_t kLptDataLow = 254;    // data low, clock high
inline constexpr std::uint8_t kLptBothLow = 255;    // data low, clock low

// Device address byte (write form) for a pager address: bits 8..10 of the address go to
// bits 1..3 of 0xA0. Add 1 for a read.
constexpr std::uint8_t lptDeviceAddress(int address) {
    return static_cast<std::uint8_t>(0xA0 | ((address & 0x700) >> 7));
}

// Waits between line changes. With a microsecond clock each bit wait watches the clock until
// more than 50 µs have passed since the previous wait's deadline, so the port access between
// two waits is part of the bit time instead of adding to it; a wait that starts a whole bit
// time late (the first, or one after a pause) counts from its own start. Without a clock a
// counted loop, calibrated once against the millisecond clock, stands in. Bit waits spin (a
// sleep would overshoot many times over); the longer pauses go through Clock::sleepMs.
class LptTimer {
public:
    enum class Source { Microseconds, CountedLoop };
    static constexpr int kBitWaitUs = 50;

    explicit LptTimer(Clock& clock, Source source = Source::Microseconds);

    void bitWait();
    void pauseMs(int ms) { clock_.sleepMs(ms); }

    Source source() const { return source_; }
    // Loop passes that took about 25 µs at calibration (CountedLoop only).
    long loopLength() const { return loopLength_; }
    std::int64_t bitWaits() const { return bitWaits_; }
    Clock& clock() { return clock_; }

private:
    void calibrate();

    Clock& clock_;
    Source source_;
    long loopLength_ = 0;
    std::int64_t bitWaits_ = 0;
    std::int64_t deadlineUs_ = 0;  // when the previous bit wait ended
    bool scheduled_ = false;
};

// The two-wire bus on one port base: line steps, START, STOP, bytes with acknowledge.
class LptBus {
public:
    static constexpr int kAddressAttempts = 10;

    LptBus(PortIo& port, LptTimer& timer) : port_(port), timer_(timer) {}

    void setBase(std::uint16_t base) { base_ = base; }
    std::uint16_t base() const { return base_; }
    void setDataImage(std::uint8_t value) { image_ = value; }

    // Line steps: change one bit of the data-register image and write the whole byte.
    void dataHigh() { put(image_ & ~2); }
    void dataLow() { put(image_ | 2); }
    void clockHigh() { put(image_ & ~1); }
    void clockLow() { put(image_ | 1); }

    void start();  // data falls while the clock is high; the clock ends low
    void stop();   // data rises while the clock is high

    // Sends eight bits, most significant first; true when the EEPROM acknowledged.
    bool sendByte(std::uint8_t value);
    // Receives eight bits and answers with an acknowledge (more to come) or without one.
    std::uint8_t receiveByte(bool acknowledge);
    // The eight bits of receiveByte without the acknowledge clock; follow with answer().
    std::uint8_t receiveBits();
    void answer(bool acknowledge);

    // START and the device address for `address`, repeated while not acknowledged, at most
    // ten STARTs; the tenth only ends the wait and fails whatever its acknowledge. Also waits
    // out the EEPROM's write cycle after a page.
    bool addressWithRetry(int address);

    // Probe of one port base: the data line must follow its release. Ends with STOP.
    bool probe(std::uint16_t base);

    // True when status bit 3 says the data line is held low.
    bool dataLineLow() { return (port_.in(static_cast<std::uint16_t>(base_ + 1)) & 8) != 0; }

    PortIo& port() { return port_; }
    LptTimer& timer() { return timer_; }

private:
    void put(int value) {
        image_ = static_cast<std::uint8_t>(value);
        port_.out(base_, image_);
    }
    void wait() { timer_.bitWait(); }

    PortIo& port_;
    LptTimer& timer_;
    std::uint16_t base_ = kLptBases[0];
    std::uint8_t image_ = kLptIdle;
};

}  // namespace ql480
