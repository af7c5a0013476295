#pragma once
// The parallel-port programmer board with an EEPROM in it, as a port: writes to the data
// register drive the clock and data lines (inverted: a 1 bit pulls the line low), the status
// register's bit 3 reads the data line back (1 = low). Only the board's own base address
// and the status register after it answer; other addresses read 0xFF, as an empty I/O
// address does.
#include <cstdint>

#include "sim/model/eeprom_24c16.h"
#include "core/link/port_io.h"

namespace ql480::sim {

class EepromPort : public PortIo {
public:
    explicit EepromPort(Eeprom24c16& chip, std::uint16_t base = 0x378) : chip_(chip), base_(base) {}

    void out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t address) override;

    std::uint16_t base() const { return base_; }
    // With the board unplugged nothing answers at the base either.
    void setConnected(bool connected) { connected_ = connected; }

    std::int64_t writes() const { return writes_; }
    std::int64_t reads() const { return reads_; }

private:
    Eeprom24c16& chip_;
    std::uint16_t base_;
    bool connected_ = true;
    std::uint8_t data_ = 0;
    std::int64_t writes_ = 0;
    std::int64_t reads_ = 0;
};

}  // namespace ql480::sim
