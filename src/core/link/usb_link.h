#pragma once
// The programmer board's packet protocol over a serial port, and the range routines that
// cut a span of pager addresses into blocks of 128 bytes.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/operator.h"
#include "core/program_state.h"
#include "core/link/serial_port.h"

namespace ql480 {

using Packet = std::vector<std::uint8_t>;

constexpr char kPacketMagic[] = "Kestrovane";  // 10 bytes at the start of every packet
constexpr int kMagicLength = 10;
constexpr std::uint8_t kClassMemory = '3';
constexpr std::uint8_t kClassProbe = '5';
constexpr std::uint8_t kCommandStore = 'S';
constexpr std::uint8_t kCommandRead = 'R';
constexpr int kBlockSize = 128;
constexpr int kWriteAckSize = 16;
constexpr int kProbeRequestSize = 18;
constexpr int kProbeReplySize = 17;
constexpr int kReadRequestSize = 18;
constexpr int kAnswerLimitMs = 2000;   // longest wait for an acknowledge or a read reply
constexpr int kProbeLimitMs = 500;     // each of the two waits of the probe
constexpr int kDefaultReadPauseMs = 300;
// The longest a board takes over a reply, a late one (after the PC gave up) included: a line
// quiet that long carries nothing more for an earlier request.
constexpr int kLongestReplyMs = 3000;

// 16-bit sum of bytes 10..end-1 (class, command, length and payload; not the magic).
std::uint16_t packetChecksum(std::span<const std::uint8_t> packet, int end);
// Magic, class, command, length, payload and checksum.
Packet makePacket(std::uint8_t cls, std::uint8_t command, std::uint8_t length,
                  std::span<const std::uint8_t> payload);

Packet makeWritePacket(int address, std::span<const std::uint8_t> data);  // n + 17 bytes
Packet makeWriteAck();                                                    // 16 bytes
Packet makeReadRequest(int address, int count);                           // 18 bytes
Packet makeReadReply(std::span<const std::uint8_t> data);                 // n + 15 bytes
Packet makeProbeRequest();                                                // 18 bytes
Packet makeProbeReply(std::uint8_t a = 0, std::uint8_t b = 0);            // 17 bytes

// Checks of what the board sends back.
bool isWriteAck(std::span<const std::uint8_t> answer);                // all 16 bytes equal
// Only the checksum of a read reply of n data bytes is tested (any header is accepted).
bool readReplyChecksumOk(std::span<const std::uint8_t> reply, int n);
// Checksum over bytes 10..14 and the first 13 bytes "Kestrovane" "5" "R" 0x02.
bool isProbeReply(std::span<const std::uint8_t> reply);

// Everything a transfer needs: the port, time, the person, and the program state
// (ProgrammerPort, AdapterCount, ReadBuffer live there).
struct UsbLink {
    SerialPort& port;
    Clock& clock;
    Operator& op;
    ProgramState& state;
    // Number of serial ports the system lists; becomes AdapterCount after a link failure.
    std::function<int()> serialPortCount;
    // The window shows "  The Programmed Board Disconnect !" in red and disables the Pager menu.
    std::function<void()> onDisconnect;
    // What went wrong, oldest first, with the operator's texts; the caller shows them.
    std::vector<Outcome> failures = {};
};

bool openSerialPort(UsbLink& link, int port);
// Writes image[first..last] in blocks of `blockSize`, each acknowledged.
bool writeSerialRange(UsbLink& link, const PagerImage& image, int first, int last, int blockSize = kBlockSize);
// Reads first..last into state.link.readBuffer (re-sized to 0..last, zero-filled).
bool readSerialRange(UsbLink& link, int first, int last, int blockSize = kBlockSize);
// Opens the port when needed and discards the bytes still arriving for an earlier request (of a
// run that was killed, or a reply that came late) until the line has been quiet for `quietMs`.
// Blocks on the port, never spins. False when the port cannot be opened or fails.
bool drainStaleBytes(UsbLink& link, int quietMs = kLongestReplyMs);
// Waits at least `ms`, letting window events run.
void pauseWithEvents(UsbLink& link, int ms);

// Waits until `count` bytes are queued: 1 present, 0 time-out after more than limitMs, -1 failure.
int waitForQueue(SerialPort& port, Clock& clock, Operator& op, int count, int limitMs);

}  // namespace ql480
