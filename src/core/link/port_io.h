#pragma once
// Byte-wide I/O port access, as the parallel-port link needs it: write a byte to a port
// address, read a byte from one. Platform adapters (ppdev on Linux) and the simulator's
// EEPROM board implement it.
#include <cstdint>

namespace ql480 {

class PortIo {
public:
    virtual ~PortIo() = default;
    virtual void out(std::uint16_t address, std::uint8_t value) = 0;
    virtual std::uint8_t in(std::uint16_t address) = 0;
};

}  // namespace ql480
