#pragma once
// A two-wire serial EEPROM of the 24C16 kind, as the pager carries it: 2 KB in eight banks of
// 256 bytes chosen by bits 1..3 of the device address, 16-byte write pages that roll over
// inside the page, and an internal write cycle after each STOP that ends a write, during
// which the chip does not acknowledge its device address. The chip sees only line levels:
// it decodes START, STOP, bits and acknowledges from the changes of clock and data.
#include <cstdint>
#include <vector>

#include "core/clock.h"

namespace ql480::sim {

// A missing acknowledge on demand. Occurrences of the byte kind are counted from 1 over the
// chip's life; occurrences first..first+count-1 are not acknowledged (count < 0: all from first).
struct EepromFault {
    enum class Kind { DeviceAddress, WordAddress, DataByte };
    Kind kind = Kind::DeviceAddress;
    int first = 1;
    int count = -1;
};

class Eeprom24c16 {
public:
    static constexpr int kCapacity = 2048;
    static constexpr int kPageSize = 16;
    static constexpr int kDefaultWriteCycleUs = 5000;

    explicit Eeprom24c16(Clock& clock);

    // Memory behind the bus. `size` models a pager of the old format: addresses from size on
    // read 0xFF and keep nothing written to them.
    std::vector<std::uint8_t>& memory() { return memory_; }
    const std::vector<std::uint8_t>& memory() const { return memory_; }
    void setSize(int size) { size_ = size; }
    int size() const { return size_; }
    void setWriteCycleUs(int us) { writeCycleUs_ = us; }
    void addFault(const EepromFault& fault) { faults_.push_back(fault); }

    // The master's lines changed: clock and data as the master leaves them (true = released,
    // high). The line itself is low when either side pulls it low.
    void masterLines(bool clock, bool data);
    // The data line as it is on the wire.
    bool dataLine() const { return masterData_ && !driveLow_; }
    bool clockLine() const { return masterClock_; }
    bool busy() const;

    // What happened on the bus, for tests and the benchmark.
    struct Counters {
        int starts = 0;
        int stops = 0;
        int deviceAddresses = 0;      // device address bytes seen
        int busyRefusals = 0;         // device addresses refused during a write cycle
        int pagesWritten = 0;         // write cycles started
        int bytesRead = 0;            // bytes put on the line
    };
    const Counters& counters() const { return counters_; }

private:
    enum class Mode { Idle, Receiving, Sending };
    enum class Expect { Device, Word, Data };

    void onStart();
    void onStop();
    void onClockRise();
    void onClockFall();
    bool acceptByte(std::uint8_t byte);  // true = acknowledge
    bool faulted(EepromFault::Kind kind, int occurrence) const;
    std::uint8_t memoryAt(int address) const;
    void putBit();

    Clock& clock_;
    std::vector<std::uint8_t> memory_;
    int size_ = kCapacity;
    int writeCycleUs_ = kDefaultWriteCycleUs;
    std::int64_t busyUntilUs_ = 0;
    std::vector<EepromFault> faults_;
    int occurrences_[3] = {0, 0, 0};

    bool masterClock_ = true;
    bool masterData_ = true;
    bool driveLow_ = false;

    Mode mode_ = Mode::Idle;
    Expect expect_ = Expect::Device;
    int bits_ = 0;                // bits received or sent in the current byte
    bool ackClock_ = false;       // inside the ninth clock
    bool acknowledging_ = false;  // we hold the line low for this ninth clock
    bool masterAcked_ = false;
    std::uint8_t shift_ = 0;
    bool readRequested_ = false;
    int bank_ = 0;
    int address_ = 0;             // internal address counter
    std::vector<std::pair<int, std::uint8_t>> page_;  // bytes waiting for the STOP

    Counters counters_;
};

}  // namespace ql480::sim
