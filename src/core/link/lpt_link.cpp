/*
 * Drives the parallel-port programmer's two-wire bus. LptTimer paces each line change, and LptBus
 * writes whole data-register bytes through PortIo and reads the data line back from the status
 * register at base + 1. Every bus step is a line change followed by a bit wait, so the timer sets
 * the bus speed. A counted-loop timer calibrates once in its constructor, before any wait.
 */
#include "core/link/lpt_link.h"

namespace ql480 {

// ---- timing ---------------------------------------------------------------------------

namespace {

// One pass of the counted wait loop; volatile so the compiler keeps every pass.
void spinPasses(long passes) {
    volatile long counter = 0;
    for (long i = 0; i < passes; ++i) counter = counter + 1;
}

}  // namespace

LptTimer::LptTimer(Clock& clock, Source source) : clock_(clock), source_(source) {
    if (source_ == Source::CountedLoop) calibrate();
}

// Counts loop passes, reading the millisecond clock every 1000 passes, until more than
// 25 ms have passed: passes / 1000 then takes about 25 µs.
void LptTimer::calibrate() {
    // Passes grow in steps of 1000 so the clock is read rarely; e.g. 3,000,000 passes in just over
    // 25 ms give a loopLength_ of 3000.
    long passes = 0;
    const std::int64_t begin = clock_.nowMs();
    do {
        spinPasses(1000);
        passes += 1000;
    } while (clock_.nowMs() - begin <= 25);
    loopLength_ = passes / 1000;
}

void LptTimer::bitWait() {
    ++bitWaits_;
    if (source_ == Source::CountedLoop) {
        // Two calibrated lengths and one pass: more than 50 µs.
        spinPasses(2 * loopLength_ + 1);
        return;
    }
    const std::int64_t now = clock_.nowUs();
    // Example: previous deadline 1000 µs and now 1020 give a deadline of 1051, while now 1060
    // (already past 1051) restarts the count and gives 1111.
    std::int64_t deadline = deadlineUs_ + kBitWaitUs + 1;
    if (!scheduled_ || now >= deadline) deadline = now + kBitWaitUs + 1;
    while (clock_.nowUs() < deadline) {
    }
    deadlineUs_ = deadline;
    scheduled_ = true;
}

// ---- bus --------------------------------------------------------------------------------

void LptBus::start() {
    put(kLptIdle);
    wait();
    put(kLptDataLow);
    wait();
    put(kLptBothLow);
    wait();
}

void LptBus::stop() {
    put(kLptBothLow);
    wait();
    put(kLptDataLow);
    wait();
    put(kLptIdle);
    wait();
}

bool LptBus::sendByte(std::uint8_t value) {
    for (int bit = 7; bit >= 0; --bit) {
        if (value & (1 << bit))
            dataHigh();
        else
            dataLow();
        wait();
        clockHigh();
        wait();
        clockLow();
        wait();
    }
    dataHigh();  // release the line for the acknowledge
    wait();
    clockHigh();
    wait();
    // A low data line after the ninth clock rise is the EEPROM's acknowledge.
    const bool acknowledged = dataLineLow();
    clockLow();
    wait();
    return acknowledged;
}

std::uint8_t LptBus::receiveBits() {
    dataHigh();
    int value = 0;
    // Samples while the clock is high; a line the status does not report as low counts as a 1 bit.
    for (int bit = 0; bit < 8; ++bit) {
        value <<= 1;
        clockHigh();
        wait();
        if (!dataLineLow()) value |= 1;
        clockLow();
        wait();
    }
    return static_cast<std::uint8_t>(value);
}

void LptBus::answer(bool acknowledge) {
    if (acknowledge)
        dataLow();
    else
        dataHigh();
    wait();
    clockHigh();
    wait();
    clockLow();
    wait();
}

std::uint8_t LptBus::receiveByte(bool acknowledge) {
    const std::uint8_t value = receiveBits();
    answer(acknowledge);
    return value;
}

bool LptBus::addressWithRetry(int address) {
    const std::uint8_t device = lptDeviceAddress(address);
    for (int attempt = 1;; ++attempt) {
        start();
        const bool acknowledged = sendByte(device);
        if (attempt == kAddressAttempts) return false;
        if (acknowledged) return true;
    }
}

bool LptBus::probe(std::uint16_t base) {
    setBase(base);
    const auto status = static_cast<std::uint16_t>(base + 1);
    stop();
    timer_.pauseMs(50);
    stop();
    timer_.pauseMs(50);
    clockLow();
    // Read-modify-write of the data register sets bit 1 (data low) and keeps the other bits,
    // including the clock-low bit set just before.
    port_.out(base, static_cast<std::uint8_t>(port_.in(base) | 2));
    timer_.pauseMs(50);
    (void)port_.in(status);
    port_.out(base, static_cast<std::uint8_t>(port_.in(base) & 0xFD));
    timer_.pauseMs(50);
    // Status bit 3 clear means the board reports the data line high after bit 1 was cleared, so
    // the line followed its release.
    const bool passed = (port_.in(status) & 8) == 0;
    stop();
    return passed;
}

}  // namespace ql480
