/*
 * Implements the programmer board over LptBus, one two-wire EEPROM exchange at a time, between a
 * port claim and its release. Reads address the EEPROM with a dummy write of the word address, a
 * repeated START and the read form of the device byte. Writes send 16-byte pages, each closed by a
 * STOP. Failures are queued through fail() for the caller to show.
 */
#include "core/link/parallel_board.h"
#include "core/messages.h"

#include <algorithm>

#include "core/image/address_map.h"

namespace ql480 {

bool ParallelBoard::claim() { return !claim_.claim || claim_.claim(); }

void ParallelBoard::release() {
    if (claim_.release) claim_.release();
}

bool ParallelBoard::findBoard() {
    bus_.setDataImage(kLptIdle);
    for (std::uint16_t base : kLptBases) {
        // probe sets the base itself, so the first passing base stays in use; when none passes,
        // the last one tried remains set.
        if (bus_.probe(base)) return true;
    }
    fail(msg::kBoardNotResponding, Icon::Exclamation);
    return false;
}

bool ParallelBoard::detect() {
    if (!claim()) return false;
    const bool found = findBoard();
    release();
    return found;
}

bool ParallelBoard::beginOperation() {
    if (!claim()) return false;
    if (findBoard()) return true;
    release();
    return false;
}

void ParallelBoard::endOperation(bool settled) {
    if (!settled) bus_.stop();
    release();
}

std::optional<std::uint8_t> ParallelBoard::readByte(int address) {
    if (!bus_.addressWithRetry(address)) {
        // After a failed address the data line is pulled low with the clock high, with the image
        // kept in step, before the error is queued.
        bus_.timer().pauseMs(100);
        bus_.port().out(bus_.base(), kLptDataLow);
        bus_.setDataImage(kLptDataLow);
        bus_.timer().bitWait();
        fail(msg::kReadError, Icon::None);
        return std::nullopt;
    }
    // The answers to the word address and the read address are not looked at: a missing
    // device shows up as the missing acknowledge above.
    bus_.sendByte(static_cast<std::uint8_t>(address & 0xFF));
    bus_.start();
    // Example: address 0x2A5 sends device byte 0xA4, then word address 0xA5, then 0xA5 to read;
    // bits 8..10 travel in the device byte.
    bus_.sendByte(static_cast<std::uint8_t>(lptDeviceAddress(address) + 1));
    const std::uint8_t value = bus_.receiveByte(false);
    bus_.stop();
    return value;
}

std::optional<std::string> ParallelBoard::readIdentity(const model::PagerModel& pager) {
    std::string identity;
    for (int a = pager.identity.address; a < pager.identity.address + pager.identity.length; ++a) {
        const auto byte = readByte(a);
        if (!byte) return std::nullopt;  // "Read error!" shown once; the rest is not fetched
        identity.push_back(static_cast<char>(*byte));
    }
    return identity;
}

template <typename Take>
bool ParallelBoard::readPages(int first, int last, Take take, bool showProgress) {
    for (int j = first; j <= last; ++j) {
        // A run is opened at the first address and at every 16-byte boundary; since its last byte
        // went unacknowledged, the next START addresses afresh.
        if (j == first || j % 16 == 0) {
            if (!bus_.addressWithRetry(j)) {
                fail(msg::kReadError, Icon::None);
                return false;
            }
            bus_.sendByte(static_cast<std::uint8_t>(j & 0xFF));
            bus_.start();
            bus_.sendByte(static_cast<std::uint8_t>(lptDeviceAddress(j) + 1));
        }
        // The last byte of each 16-byte run, and of the range, goes without acknowledge so the
        // EEPROM lets go of the line; so does a byte after which the caller stops.
        const bool endOfRun = (j + 1) % 16 == 0 || j == last;
        const std::uint8_t value = bus_.receiveBits();
        const bool more = take(j, value);
        bus_.answer(more && !endOfRun);
        if (!more) return false;
        if ((j + 1) % 16 == 0 && showProgress) {
            // Called after each 16th byte; e.g. for 0..2047 the first call is progress(2031, 15).
            op_.progress(last - 16, j, ProgressColour::Purple);
            op_.pumpEvents();
        }
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ParallelBoard::readRange(int first, int last) {
    // Sized last + 1 so the vector is indexed by address; bytes below first stay 0, and a negative
    // last gives an empty vector.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(last + 1, 0)), 0);
    const bool ok = readPages(
        first, last,
        [&bytes](int j, std::uint8_t value) {
            bytes[static_cast<std::size_t>(j)] = value;
            return true;
        },
        first == 0);
    bus_.stop();
    if (!ok) return std::nullopt;
    return bytes;
}

bool ParallelBoard::writeRange(const PagerImage& image, int first, int last) {
    op_.progress(last - 16, first, ProgressColour::Highlight);
    op_.status(msg::kWritingNow);
    op_.pumpEvents();
    for (int j = first; j <= last; ++j) {
        // A write may start mid-page: first = 1000 opens a page there that runs to 1007, and 1008
        // then opens the next.
        if (j % 16 == 0 || j == first) {
            // The STOP ends the previous page so the EEPROM writes it; the addressWithRetry that
            // follows keeps retrying while that write cycle runs.
            bus_.stop();
            if (j % 16 == 0) {
                op_.progress(last - 16, j, ProgressColour::Highlight);
                op_.pumpEvents();
            }
            if (!bus_.addressWithRetry(j) || !bus_.sendByte(static_cast<std::uint8_t>(j & 0xFF))) {
                fail(msg::kWriteError, Icon::None);
                return false;
            }
        }
        if (!bus_.sendByte(image[j])) {
            fail(msg::kWriteError, Icon::None);
            return false;
        }
    }
    bus_.stop();
    return true;
}

ProgrammerBoard::Comparison ParallelBoard::compareRange(const PagerImage& image, int first, int last) {
    bool differs = false;
    const bool ok = readPages(
        first, last,
        [&](int j, std::uint8_t value) {
            // A mismatch stops the read at that byte, so readPages then returns false, as it does
            // on a read failure.
            differs = value != image[j];
            return !differs;
        },
        first == 0);
    bus_.stop();
    // Differs is checked first because a difference also leaves ok false.
    if (differs) return Comparison::Differs;
    if (!ok) return Comparison::Failed;  // "Read error!" already shown
    return Comparison::Same;
}

std::string ParallelBoard::refusalOfReadImage(const PagerImage& read, const PagerImage& before) const {
    for (int a : {0, 1, 2, 3, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015})
        if (read[a] != before[a]) return msg::kPagerDataWrong;
    return {};
}

}  // namespace ql480
