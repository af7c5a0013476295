/*
 * The chip's behaviour at line level: masterLines sorts each change of the master's clock and data
 * into START, STOP, a rising clock or a falling clock. Rising edges sample received bits or the
 * master's acknowledge; falling edges set what the chip drives, either its acknowledge or the next
 * data bit. Received bytes go through acceptByte, which moves from device address to word address
 * to data. Written bytes wait in page_ until a STOP stores them and starts the busy cycle. A read
 * starts after a device address with its low bit set and goes on while the master acknowledges.
 */
#include "sim/model/eeprom_24c16.h"

namespace ql480::sim {

Eeprom24c16::Eeprom24c16(Clock& clock) : clock_(clock), memory_(kCapacity, 0xFF) {}

bool Eeprom24c16::busy() const { return clock_.nowUs() < busyUntilUs_; }

void Eeprom24c16::masterLines(bool clock, bool data) {
    const bool oldClock = masterClock_;
    // The level is taken before the master's new values land, because dataLine also depends on
    // driveLow_; comparing it with newLine tells a START from a STOP.
    const bool oldLine = dataLine();
    masterClock_ = clock;
    masterData_ = data;
    const bool newLine = dataLine();
    if (oldClock && clock) {
        // Data changing while the clock stays high is a START (falling) or a STOP (rising).
        if (oldLine && !newLine)
            onStart();
        else if (!oldLine && newLine)
            onStop();
        return;
    }
    if (!oldClock && clock)
        onClockRise();
    else if (oldClock && !clock)
        onClockFall();
}

void Eeprom24c16::onStart() {
    ++counters_.starts;
    page_.clear();  // a write not ended by a STOP is dropped
    mode_ = Mode::Receiving;
    expect_ = Expect::Device;
    bits_ = 0;
    shift_ = 0;
    ackClock_ = false;
    acknowledging_ = false;
    driveLow_ = false;
}

void Eeprom24c16::onStop() {
    ++counters_.stops;
    // Bytes are stored only on a STOP, and those at or beyond size_ are dropped; with the default
    // cycle, a STOP at 1000 µs keeps the chip busy until 6000 µs.
    if (!page_.empty()) {
        for (const auto& [address, value] : page_)
            if (address < size_) memory_[static_cast<std::size_t>(address)] = value;
        page_.clear();
        busyUntilUs_ = clock_.nowUs() + writeCycleUs_;
        ++counters_.pagesWritten;
    }
    mode_ = Mode::Idle;
    driveLow_ = false;
    ackClock_ = false;
}

void Eeprom24c16::onClockRise() {
    // Only the eight data bits are sampled here; the ninth clock belongs to the acknowledge.
    if (mode_ == Mode::Receiving && !ackClock_ && bits_ < 8) {
        shift_ = static_cast<std::uint8_t>((shift_ << 1) | (dataLine() ? 1 : 0));
        ++bits_;
    } else if (mode_ == Mode::Sending && ackClock_) {
        // A low line in the ninth clock means the master wants another byte.
        masterAcked_ = !dataLine();
    }
}

// bits_ counts bits already sent, so bits go out most significant first; a 0 pulls the line low
// and a 1 releases it.
void Eeprom24c16::putBit() { driveLow_ = ((shift_ >> (7 - bits_)) & 1) == 0; }

void Eeprom24c16::onClockFall() {
    if (mode_ == Mode::Receiving) {
        // The fall after the eighth bit opens the ninth clock, where the acknowledge decision is
        // put on the line.
        if (!ackClock_ && bits_ == 8) {
            acknowledging_ = acceptByte(shift_);
            ackClock_ = true;
            driveLow_ = acknowledging_;
        } else if (ackClock_) {
            ackClock_ = false;
            driveLow_ = false;
            bits_ = 0;
            shift_ = 0;
            if (!acknowledging_) {
                mode_ = Mode::Idle;
            } else if (readRequested_) {
                mode_ = Mode::Sending;
                shift_ = memoryAt(address_);
                ++counters_.bytesRead;
                putBit();
            }
        }
    } else if (mode_ == Mode::Sending) {
        if (!ackClock_) {
            ++bits_;
            if (bits_ < 8) {
                putBit();
            } else {
                driveLow_ = false;  // the master answers in the ninth clock
                ackClock_ = true;
                // Reading goes on past the end of a bank and wraps from 2047 back to 0.
                address_ = (address_ + 1) % kCapacity;
            }
        } else {
            ackClock_ = false;
            bits_ = 0;
            if (masterAcked_) {
                shift_ = memoryAt(address_);
                ++counters_.bytesRead;
                putBit();
            } else {
                mode_ = Mode::Idle;  // no acknowledge: the master is done reading
            }
        }
    }
}

bool Eeprom24c16::faulted(EepromFault::Kind kind, int occurrence) const {
    for (const auto& f : faults_) {
        // With first 3 and count 2, occurrences 3 and 4 are refused.
        if (f.kind != kind || occurrence < f.first) continue;
        if (f.count < 0 || occurrence < f.first + f.count) return true;
    }
    return false;
}

bool Eeprom24c16::acceptByte(std::uint8_t byte) {
    switch (expect_) {
    case Expect::Device: {
        ++counters_.deviceAddresses;
        // The count rises before any check, so busy or faulted addresses still count as
        // occurrences.
        const int n = ++occurrences_[0];
        if ((byte & 0xF0) != 0xA0) return false;
        if (busy()) {
            ++counters_.busyRefusals;
            return false;
        }
        if (faulted(EepromFault::Kind::DeviceAddress, n)) return false;
        // Device byte 0xA6 picks bank 3 for a write.
        bank_ = (byte >> 1) & 7;
        readRequested_ = (byte & 1) != 0;
        if (!readRequested_) expect_ = Expect::Word;
        return true;
    }
    case Expect::Word: {
        const int n = ++occurrences_[1];
        if (faulted(EepromFault::Kind::WordAddress, n)) return false;
        address_ = (bank_ << 8) | byte;
        page_.clear();
        expect_ = Expect::Data;
        return true;
    }
    case Expect::Data: {
        const int n = ++occurrences_[2];
        if (faulted(EepromFault::Kind::DataByte, n)) return false;
        page_.emplace_back(address_, byte);
        // The address counter rolls over inside the 16-byte page.
        address_ = (address_ & ~(kPageSize - 1)) | ((address_ + 1) & (kPageSize - 1));
        return true;
    }
    }
    return false;
}

std::uint8_t Eeprom24c16::memoryAt(int address) const {
    return address < size_ ? memory_[static_cast<std::size_t>(address)] : 0xFF;
}

}  // namespace ql480::sim
