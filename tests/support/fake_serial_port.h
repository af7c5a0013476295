/*
 * Each write is recorded and, depending on the mode, may queue reply bytes stamped with the
 * microsecond they would arrive at. The reading calls see only bytes whose time has come on the
 * shared FakeClock, and waitForBytes moves that clock forward. Every call that talks to the line
 * fails until an open succeeds, and close drops whatever is still queued.
 */
#pragma once
// A serial port in memory for link tests: time moves on a FakeClock, and what comes back is
// decided by a behaviour (a simulated board, silence, failure, garbage).
#include <deque>
#include <functional>
#include <vector>

#include "core/link/serial_port.h"
#include "sim/model/usb_board.h"
#include "support/test_support.h"

namespace ql480::test {

class FakePort : public SerialPort {
public:
    // Silent takes writes and never answers; FailsEverything fails every call except close;
    // Garbage and ShortGarbage answer each write with 200 or 3 fixed bytes.
    enum class Mode { Board, Silent, FailsEverything, Garbage, ShortGarbage };

    FakePort(FakeClock& clock, Mode mode = Mode::Board) : clock_(clock), mode_(mode) {}

    // The board behind the port in Mode::Board.
    std::unique_ptr<sim::UsbBoard> board;
    // Ports that open; others fail to open.
    std::function<bool(int)> canOpen = [](int) { return true; };
    // Who answers on each port (Mode::Board only on these; -1 = every port).
    int boardPort = -1;
    // About the time one ten-bit character takes at 9600 bit/s; both the written bytes and the
    // reply bytes are paced by it.
    int bytePaceUs = 1042;  // 9600 bit/s

    int open(int port) override {
        ++opens;
        openedPorts.push_back(port);
        // Opening while a port is already open fails too; opens and openedPorts count failed
        // attempts as well.
        if (mode_ == Mode::FailsEverything || !canOpen(port) || open_) return -1;
        open_ = true;
        current_ = port;
        return 0;
    }
    int setLine9600_8N1() override { return mode_ == Mode::FailsEverything ? -1 : (open_ ? 0 : -1); }
    // A hung-up line fails every call, yet holds the device until closed.
    int status() override { return open_ && !hungUp_ && mode_ != Mode::FailsEverything ? 0 : -1; }
    int flush() override {
        ++flushes;
        if (!open_ || mode_ == Mode::FailsEverything) return -1;
        incoming_.clear();
        return 0;
    }
    int write(const std::uint8_t* data, int count) override {
        if (!open_ || hungUp_ || mode_ == Mode::FailsEverything) return -1;
        std::vector<std::uint8_t> bytes(data, data + count);
        written.push_back(bytes);
        // A reply can start only once the last written byte is out: writing 4 bytes at t=0 gives
        // arrive = 4168 µs.
        const std::int64_t arrive = clock_.nowUs() + static_cast<std::int64_t>(count) * bytePaceUs;
        auto queue = [&](const std::vector<std::uint8_t>& reply, std::int64_t start) {
            for (std::size_t i = 0; i < reply.size(); ++i)
                incoming_.push_back({start + static_cast<std::int64_t>(i + 1) * bytePaceUs, reply[i]});
        };
        switch (mode_) {
        case Mode::Board:
            if (board && (boardPort < 0 || boardPort == current_))
                for (const auto& act : board->receive(bytes)) {
                    // After a hang-up, status, write, bytesWaiting and waitForBytes fail until
                    // close.
                    if (act.hangUp) hungUp_ = true;
                    else queue(act.bytes, arrive + act.delayMs * 1000LL);
                }
            break;
        case Mode::Garbage: {
            std::vector<std::uint8_t> junk(200);
            for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 37 + 11);
            queue(junk, arrive);
            break;
        }
        case Mode::ShortGarbage:
            queue({0x4B, 0x01, 0x02}, arrive);
            break;
        default:
            break;
        }
        return count;
    }
    int bytesWaiting() override {
        if (!open_ || hungUp_ || mode_ == Mode::FailsEverything) return -1;
        return available();
    }
    int read(std::uint8_t* data, int count) override {
        if (!open_ || mode_ == Mode::FailsEverything) return -1;
        int n = 0;
        while (n < count && available() > 0) {
            data[n++] = incoming_.front().second;
            incoming_.pop_front();
        }
        return n;
    }
    int getByte() override {
        if (!open_ || mode_ == Mode::FailsEverything || available() == 0) return -1;
        const int b = incoming_.front().second;
        incoming_.pop_front();
        return b;
    }
    int close() override {
        ++closes;
        if (!open_) return -1;
        open_ = false;
        hungUp_ = false;
        incoming_.clear();
        return 0;
    }
    int waitForBytes(int count, int timeoutMs) override {
        if (!open_ || hungUp_ || mode_ == Mode::FailsEverything) return -1;
        ++waits;
        const std::int64_t deadline = clock_.nowUs() + static_cast<std::int64_t>(timeoutMs) * 1000;
        // Jumps the clock to each next byte's due time while that is within the deadline, and
        // returns once `count` bytes are due; otherwise the clock ends at the deadline. Bytes due
        // at 7210 and 8252 µs, with count 3 and a 10 ms timeout from 0, return 2 with the clock at
        // 10000.
        for (;;) {
            if (available() >= count) return available();
            const std::size_t have = static_cast<std::size_t>(available());
            if (have < incoming_.size() && incoming_[have].first <= deadline) {
                clock_.us = std::max(clock_.us, incoming_[have].first);
                continue;
            }
            clock_.us = std::max(clock_.us, deadline);
            return available();
        }
    }

    bool isOpen() const { return open_; }
    std::vector<std::vector<std::uint8_t>> written;
    std::vector<int> openedPorts;
    int opens = 0, closes = 0, flushes = 0, waits = 0;

private:
    int available() const {
        int n = 0;
        // Only the bytes at the front of the queue that are due by now count; the scan stops at
        // the first later one.
        for (const auto& [due, b] : incoming_) {
            if (due > clock_.us) break;
            ++n;
        }
        return n;
    }

    FakeClock& clock_;
    Mode mode_;
    bool open_ = false;
    bool hungUp_ = false;
    int current_ = -1;
    std::deque<std::pair<std::int64_t, std::uint8_t>> incoming_;
};

}  // namespace ql480::test
