/*
 * Frames and checks the programmer board's packets and moves spans of pager addresses over a
 * serial port in acknowledged blocks. Every packet is the magic, class, command, length, payload
 * and a 16-bit checksum; the builders and the checkers share makePacket and packetChecksum, so a
 * reply is tested against the layout it is built with. The range routines open and flush the port
 * through commonStart, send one block at a time, wait through waitForQueue so window events keep
 * running, and close the port at the end. A failing port call throws LinkBroken, caught once per
 * range and turned by linkFailure into a lost board; a time-out or a wrong answer only records a
 * failure in link.failures and closes the port.
 */
#include "core/link/usb_link.h"
#include "core/messages.h"

#include <algorithm>
#include <exception>

namespace ql480 {

namespace {

constexpr int kPollSliceMs = 50;   // longest block on the port between two event pumps
constexpr int kDelaySliceMs = 25;  // sleep slice of pauseWithEvents between two event pumps

// Thrown inside the range routines when a port call reports failure.
struct LinkBroken {};

// Only a negative result counts as failure; zero and positive counts, such as the number of bytes
// written, pass.
void check(int result) {
    if (result < 0) throw LinkBroken{};
}

void closeIfOpen(SerialPort& port) {
    if (port.status() >= 0) port.close();
}

// A port call failed or something unexpected happened: the board counts as gone. The port
// is closed whatever its status says: a line that hung up reports itself unusable while it
// still holds the device (and its lock) until closed.
bool linkFailure(UsbLink& link, bool writing) {
    // The adapter count is re-read from the system list and the programmer port reset to -1, so
    // the next transfer starts from no chosen board.
    link.port.close();
    link.state.link.adapterCount = link.serialPortCount ? link.serialPortCount() : 0;
    link.state.link.programmerPort = -1;
    if (link.onDisconnect) link.onDisconnect();
    // Returns false so a range routine can hand its result straight back from the catch.
    link.failures.push_back(Outcome::refused(writing ? msg::kWriteError : msg::kReadError, Icon::None));
    return false;
}

// Opens the port when needed and empties both buffers.
void commonStart(UsbLink& link) {
    // A negative status marks a closed port. A failed open does not throw here; the checked flush
    // that follows on the unopened port decides whether the transfer goes on.
    if (link.port.status() < 0) {
        if (!openSerialPort(link, link.state.link.programmerPort)) {
            // The operator learns why (a device they may not use, for example) before the
            // transfer's own message. With no board found there is no port to explain.
            std::string why = link.port.lastOpenError();
            if (!why.empty() && link.state.link.programmerPort > 0) link.failures.push_back(Outcome::refused(why, Icon::Critical));
        }
    }
    check(link.port.flush());
}

}  // namespace

// The sum wraps at 16 bits and stops at the packet's end even when `end` lies past it.
std::uint16_t packetChecksum(std::span<const std::uint8_t> packet, int end) {
    std::uint16_t sum = 0;
    for (int i = kMagicLength; i < end && i < static_cast<int>(packet.size()); ++i)
        sum = static_cast<std::uint16_t>(sum + packet[static_cast<std::size_t>(i)]);
    return sum;
}

Packet makePacket(std::uint8_t cls, std::uint8_t command, std::uint8_t length,
                  std::span<const std::uint8_t> payload) {
    // Sums over [10, size) before the two checksum bytes are appended, high byte first.
    Packet p(kPacketMagic, kPacketMagic + kMagicLength);
    p.push_back(cls);
    p.push_back(command);
    p.push_back(length);
    p.insert(p.end(), payload.begin(), payload.end());
    std::uint16_t sum = packetChecksum(p, static_cast<int>(p.size()));
    p.push_back(static_cast<std::uint8_t>(sum >> 8));
    p.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return p;
}

// The address goes high byte first; the length byte is n+2, so a block of 128 gives 130 and a
// packet of 145 bytes.
Packet makeWritePacket(int address, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> payload;
    payload.reserve(data.size() + 2);
    payload.push_back(static_cast<std::uint8_t>((address >> 8) & 0xFF));
    payload.push_back(static_cast<std::uint8_t>(address & 0xFF));
    payload.insert(payload.end(), data.begin(), data.end());
    return makePacket(kClassMemory, kCommandStore, static_cast<std::uint8_t>(data.size() + 2), payload);
}

// 10 magic + class + command + length + the single 0x06 + 2 checksum bytes = 16, matching
// kWriteAckSize.
Packet makeWriteAck() {
    const std::uint8_t ack[] = {0x06};
    return makePacket(kClassMemory, kCommandStore, 1, ack);
}

// The count is one byte, so callers keep it at 255 or less; readSerialRange throws before a larger
// block.
Packet makeReadRequest(int address, int count) {
    const std::uint8_t payload[] = {static_cast<std::uint8_t>((address >> 8) & 0xFF),
                                    static_cast<std::uint8_t>(address & 0xFF),
                                    static_cast<std::uint8_t>(count & 0xFF)};
    return makePacket(kClassMemory, kCommandRead, 3, payload);
}

Packet makeReadReply(std::span<const std::uint8_t> data) {
    return makePacket(kClassMemory, kCommandRead, static_cast<std::uint8_t>(data.size() & 0xFF), data);
}

Packet makeProbeRequest() {
    const std::uint8_t payload[] = {0, 0, 0};
    return makePacket(kClassProbe, kCommandRead, 3, payload);
}

Packet makeProbeReply(std::uint8_t a, std::uint8_t b) {
    const std::uint8_t payload[] = {a, b};
    return makePacket(kClassProbe, kCommandRead, 2, payload);
}

bool isWriteAck(std::span<const std::uint8_t> answer) {
    Packet expected = makeWriteAck();
    return answer.size() == expected.size() && std::equal(answer.begin(), answer.end(), expected.begin());
}

bool readReplyChecksumOk(std::span<const std::uint8_t> reply, int n) {
    // A reply of n data bytes is 13 header bytes, the data and the two checksum bytes: n+15 in
    // all, checksum at n+13 and n+14.
    if (n < 0 || static_cast<int>(reply.size()) < n + 15) return false;
    std::uint16_t sum = packetChecksum(reply, n + 13);
    return reply[static_cast<std::size_t>(n + 13)] == (sum >> 8) &&
           reply[static_cast<std::size_t>(n + 14)] == (sum & 0xFF);
}

bool isProbeReply(std::span<const std::uint8_t> reply) {
    if (reply.size() < kProbeReplySize) return false;
    std::uint16_t sum = packetChecksum(reply, 15);
    if (reply[15] != (sum >> 8) || reply[16] != (sum & 0xFF)) return false;
    Packet head = makeProbeReply();
    // Only the 13 header bytes are compared, so any two payload bytes are accepted once the
    // checksum fits.
    return std::equal(head.begin(), head.begin() + 13, reply.begin());
}

int waitForQueue(SerialPort& port, Clock& clock, Operator& op, int count, int limitMs) {
    const std::int64_t start = clock.nowMs();
    for (;;) {
        int queued = port.bytesWaiting();
        if (queued < 0) return -1;
        if (queued >= count) return 1;
        const std::int64_t elapsed = clock.nowMs() - start;
        if (elapsed > limitMs) return 0;
        // The slice reaches one millisecond past the limit so the next pass sees elapsed >
        // limitMs; with limit 2000 and 1990 elapsed the slice is 11, otherwise at most 50.
        const int slice = static_cast<int>(std::min<std::int64_t>(limitMs - elapsed + 1, kPollSliceMs));
        const std::int64_t before = clock.nowMs();
        queued = port.waitForBytes(count, slice);
        if (queued < 0) return -1;
        if (queued >= count) return 1;
        // A port that returns at once without data must not turn this into a spin.
        if (clock.nowMs() == before) clock.sleepMs(1);
        op.pumpEvents();
    }
}

void pauseWithEvents(UsbLink& link, int ms) {
    const std::int64_t start = link.clock.nowMs();
    for (;;) {
        // Events are pumped before the first check, so even a pause of 0 ms lets the window run
        // once.
        link.op.pumpEvents();
        const std::int64_t left = ms - (link.clock.nowMs() - start);
        if (left <= 0) return;
        link.clock.sleepMs(static_cast<int>(std::min<std::int64_t>(left, kDelaySliceMs)));
    }
}

bool openSerialPort(UsbLink& link, int port) {
    if (link.port.open(port) != 0) {
        // Closing after a failed open or line set-up leaves the port in the closed state that
        // commonStart and drainStaleBytes test for.
        link.port.close();
        return false;
    }
    if (link.port.setLine9600_8N1() != 0) {
        link.port.close();
        return false;
    }
    return true;
}

bool drainStaleBytes(UsbLink& link, int quietMs) {
    SerialPort& port = link.port;
    // A port that cannot be opened is left to the first request, which says why.
    if (port.status() < 0 && !openSerialPort(link, link.state.link.programmerPort)) return false;
    std::uint8_t discard[256];
    std::int64_t quietSince = link.clock.nowMs();
    for (;;) {
        const int waiting = port.bytesWaiting();
        if (waiting < 0) return false;
        if (waiting > 0) {
            if (port.read(discard, std::min<int>(waiting, sizeof discard)) < 0) return false;
            // Every arrival restarts the quiet time, so the line must stay silent for quietMs
            // after the last stale byte.
            quietSince = link.clock.nowMs();
            continue;
        }
        const std::int64_t quiet = link.clock.nowMs() - quietSince;
        if (quiet >= quietMs) return true;
        // Waits for one byte at most for the quiet time still needed; a time-out (0) just loops
        // back to the quiet test.
        if (waitForQueue(port, link.clock, link.op, 1, static_cast<int>(quietMs - quiet)) < 0) return false;
    }
}

bool writeSerialRange(UsbLink& link, const PagerImage& image, int first, int last, int blockSize) {
    SerialPort& port = link.port;
    try {
        commonStart(link);
        link.op.progress(last - 16, first, ProgressColour::Highlight);
        link.op.status(msg::kWritingNow);
        link.op.pumpEvents();
        while (first <= last) {
            // A short last block covers the rest: first 1920, last 2015 and block 128 give n = 96.
            const int n = (first + blockSize - 1 <= last) ? blockSize : last - first + 1;
            std::span<const std::uint8_t> data(image.bytes());
            // An address outside the image is handled like a broken link rather than read past the
            // buffer.
            if (first < 0 || first + n > image.size()) throw LinkBroken{};
            Packet packet = makeWritePacket(first, data.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
            check(port.write(packet.data(), static_cast<int>(packet.size())));
            const int waited = waitForQueue(port, link.clock, link.op, kWriteAckSize, kAnswerLimitMs);
            check(waited);
            // A time-out is reported as a write error, but the board is not declared gone:
            // onDisconnect is not called.
            if (waited == 0) {
                link.failures.push_back(Outcome::refused(msg::kWriteError, Icon::None));
                closeIfOpen(port);
                return false;
            }
            std::uint8_t answer[kWriteAckSize] = {};
            const int got = port.read(answer, kWriteAckSize);
            check(got);
            // The acknowledge must match makeWriteAck byte for byte; any other 16 bytes end the
            // write.
            if (got != kWriteAckSize || !isWriteAck(answer)) {
                link.failures.push_back(Outcome::refused(msg::kWriteError, Icon::None));
                closeIfOpen(port);
                return false;
            }
            first += n;
            link.op.progress(last - 16, first, ProgressColour::Highlight);
        }
        // Each successful range leaves the port closed; the next range reopens it in commonStart.
        check(port.close());
        return true;
    } catch (const LinkBroken&) {
        return linkFailure(link, true);
    }
}

bool readSerialRange(UsbLink& link, int first, int last, int blockSize) {
    SerialPort& port = link.port;
    // The buffer always runs from 0 to last, zero-filled, so bytes below `first` stay zero.
    link.state.link.readBuffer.assign(static_cast<std::size_t>(std::max(last + 1, 0)), 0);
    // Progress is shown only for a read that starts at address 0.
    const bool showProgress = first == 0;
    link.op.pumpEvents();
    try {
        commonStart(link);
        while (first <= last) {
            const int n = (first + blockSize - 1 <= last) ? blockSize : last - first + 1;
            if (first < 0 || n > 255) throw LinkBroken{};
            Packet request = makeReadRequest(first, n);
            check(port.write(request.data(), static_cast<int>(request.size())));
            // The configured pause comes between the request and the wait for its n+15 reply
            // bytes.
            pauseWithEvents(link, link.state.settings.readRequestPauseMs);
            const int waited = waitForQueue(port, link.clock, link.op, n + 15, kAnswerLimitMs);
            check(waited);
            if (waited == 0) {
                link.failures.push_back(Outcome::refused(msg::kReadTimeOut, Icon::None));
                closeIfOpen(port);
                return false;
            }
            std::vector<std::uint8_t> reply(static_cast<std::size_t>(n + 15));
            const int got = port.read(reply.data(), n + 15);
            check(got);
            if (got != n + 15 || !readReplyChecksumOk(reply, n)) {
                link.failures.push_back(Outcome::refused(msg::kReadError, Icon::None));
                closeIfOpen(port);
                return false;
            }
            // The data starts after the 13 header bytes and lands at its own address in the
            // buffer.
            std::copy_n(reply.begin() + 13, n, link.state.link.readBuffer.begin() + first);
            first += blockSize;
            if (showProgress) link.op.progress(last - 16, first, ProgressColour::Purple);
        }
        check(port.close());
        return true;
    } catch (const LinkBroken&) {
        return linkFailure(link, false);
    }
}

}  // namespace ql480
