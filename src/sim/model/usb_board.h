#pragma once
// The programmer board with a pager in it, as seen from the serial line: it takes the bytes
// the PC sends and says what it sends back, and when. Faults can be planted on demand.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/pager_model.h"

namespace ql480::sim {

constexpr int kPageSize = 16;        // EEPROM page
constexpr int kPageWriteMs = 5;      // write cycle of one page
constexpr int kLateReplyMs = 3000;   // a late reply comes after the PC has given up
constexpr int kBitsPerByte = 10;     // start, 8 data, stop
constexpr int kBitRate = 9600;

enum class FaultKind {
    NoProbeReply,  // probe N gets no answer
    WrongAck,      // write block N gets a wrong acknowledge
    NoAck,         // write block N gets none
    BadChecksum,   // read block N's reply carries a wrong checksum
    LateReply,     // read block N's reply comes after kLateReplyMs
    HangUp,        // the line is hung up instead of answering packet N (any kind)
    Noise,         // noise bytes go before the answer to packet N (any kind)
    Unplug,        // the board is pulled out instead of answering packet N (any kind)
};

// KIND@N: N counts packets of that kind from 1 (probes, write blocks, read blocks, or every
// packet for hangup and noise); N = 0 means every one.
struct Fault {
    FaultKind kind;
    int n;
};

// "no-probe-reply@1", "wrong-ack@3", "no-ack@3", "bad-checksum@2", "late-reply@2",
// "hangup@5", "noise@1", "unplug@20"; nullopt when the text is none of these.
std::optional<Fault> parseFault(std::string_view text);
const char* faultKindsHelp();

// The noise bytes a Noise fault puts before an answer.
std::vector<std::uint8_t> noiseBytes();

// What the board does about one packet.
struct BoardAction {
    std::vector<std::uint8_t> bytes;  // answer (may be empty: no answer)
    int delayMs = 0;                  // time before the answer starts (page writes, late reply)
    bool hangUp = false;              // the line goes down instead
    bool unplug = false;              // the board is pulled out: its line goes down for good
};

class UsbBoard {
public:
    UsbBoard(std::vector<std::uint8_t> memory, std::vector<Fault> faults, bool paced = true);

    // Bytes from the PC; returns an action for each packet they complete. Bytes that do not
    // start a packet are skipped; a packet with a wrong checksum gets no answer.
    std::vector<BoardAction> receive(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& memory() const { return memory_; }
    // True once after each change of the memory.
    bool takeChanged();
    // True once after each write that reached the last byte of the memory: one pager programmed.
    bool takeCompletedWrite();
    // The operator takes the pager out and puts `memory` in: a write begun in the old pager
    // does not count as a pager programmed.
    void insertPager(std::vector<std::uint8_t> memory);

    int packets() const { return packets_; }
    int probes() const { return probes_; }
    int readBlocks() const { return reads_; }

private:
    BoardAction handle(std::span<const std::uint8_t> packet);
    bool faultHits(FaultKind kind, int count) const;

    std::vector<std::uint8_t> memory_;
    std::vector<Fault> faults_;
    bool paced_;
    std::vector<std::uint8_t> rx_;
    bool changed_ = false;
    bool completedWrite_ = false;
    int packets_ = 0, writes_ = 0, reads_ = 0, probes_ = 0;
};

// A pager memory of `pager` for the simulator: `image` (its full size, or empty for the
// built-in default), with the identity text (empty keeps the image's) and firmware byte
// (negative keeps it). An identity of an old format makes an old pager of the old size. A
// memory made from the default image gets the pager checksum.
std::vector<std::uint8_t> makePagerMemory(const model::PagerModel& pager, std::vector<std::uint8_t> image,
                                          const std::string& identity, int firmware);

}  // namespace ql480::sim
