#include "sim/model/eeprom_port.h"

namespace ql480::sim {

void EepromPort::out(std::uint16_t address, std::uint8_t value) {
    ++writes_;
    if (!connected_ || address != base_) return;
    data_ = value;
    chip_.masterLines((value & 1) == 0, (value & 2) == 0);
}

std::uint8_t EepromPort::in(std::uint16_t address) {
    ++reads_;
    if (!connected_) return 0xFF;
    if (address == base_) return data_;
    if (address == base_ + 1) {
        // Bits other than 3 are not wired on the board; they read as a quiet printer port.
        return static_cast<std::uint8_t>(0x70 | (chip_.dataLine() ? 0 : 8));
    }
    return 0xFF;
}

}  // namespace ql480::sim
