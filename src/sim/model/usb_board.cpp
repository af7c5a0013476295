/*
 * Simulates the programmer board with a pager in it as seen from the serial line, and builds the
 * pager memories it starts with. parseFault turns "KIND@N" text into a Fault by looking the kind
 * up in a name table. receive gathers the PC's bytes in rx_, cuts out whole packets by their magic
 * and length byte, drops those whose checksum fails, and passes the rest to handle. handle counts
 * packets of each kind, applies any planted fault whose number matches, changes the memory on
 * store blocks and returns what the board sends back and after what delay. The changed and
 * completed-write flags are read and cleared through the take methods.
 */
#include "sim/model/usb_board.h"

#include <algorithm>
#include <cstring>

#include "core/model/pager_model.h"
#include "core/editor/startup.h"
#include "core/image/default_images.h"
#include "core/link/transfer_workflow.h"
#include "core/link/usb_link.h"

namespace ql480::sim {

namespace {

// Pairs the text a user types before '@' with the kind of fault it plants.
struct FaultName {
    const char* name;
    FaultKind kind;
};
// parseFault matches names against this table; faultKindsHelp lists the same names.
constexpr FaultName kFaultNames[] = {
    {"no-probe-reply", FaultKind::NoProbeReply}, {"wrong-ack", FaultKind::WrongAck},
    {"no-ack", FaultKind::NoAck},                {"bad-checksum", FaultKind::BadChecksum},
    {"late-reply", FaultKind::LateReply},        {"hangup", FaultKind::HangUp},
    {"noise", FaultKind::Noise},                 {"unplug", FaultKind::Unplug},
};

}  // namespace

std::optional<Fault> parseFault(std::string_view text) {
    const auto at = text.find('@');
    // No '@', or nothing after it (as in "hangup@"), is refused.
    if (at == std::string_view::npos || at + 1 >= text.size()) return std::nullopt;
    const std::string_view name = text.substr(0, at);
    const std::string_view number = text.substr(at + 1);
    // At most six digits keeps n at 999999 or below, so the sum cannot overflow an int.
    if (number.size() > 6) return std::nullopt;
    int n = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // An empty or unknown name before the '@' matches no row and gives nullopt.
    for (const auto& f : kFaultNames)
        if (name == f.name) return Fault{f.kind, n};
    return std::nullopt;
}

const char* faultKindsHelp() {
    return "  no-probe-reply@N  probe N gets no answer\n"
           "  wrong-ack@N       write block N gets a wrong acknowledge\n"
           "  no-ack@N          write block N gets no acknowledge\n"
           "  bad-checksum@N    read block N's reply has a wrong checksum\n"
           "  late-reply@N      read block N's reply comes after 3 s\n"
           "  hangup@N          the line is hung up instead of answering packet N\n"
           "  noise@N           noise bytes go before the answer to packet N\n"
           "  unplug@N          the board is pulled out instead of answering packet N: its line\n"
           "                    goes down and its link is removed until the next start\n"
           "  N counts from 1 (probes, write blocks, read blocks; every packet for hangup, noise\n"
           "  and unplug); N = 0 means every one.\n";
}

// These bytes go in front of an answer to packet N when a Noise fault hits.
std::vector<std::uint8_t> noiseBytes() { return {0x00, 0xFF, 'G', 0x13, 0x80, 0x3F}; }

UsbBoard::UsbBoard(std::vector<std::uint8_t> memory, std::vector<Fault> faults, bool paced)
    : memory_(std::move(memory)), faults_(std::move(faults)), paced_(paced) {}

// The flag is read and cleared in one call, so each change is reported once.
bool UsbBoard::takeChanged() {
    const bool c = changed_;
    changed_ = false;
    return c;
}

bool UsbBoard::takeCompletedWrite() {
    const bool c = completedWrite_;
    completedWrite_ = false;
    return c;
}

void UsbBoard::insertPager(std::vector<std::uint8_t> memory) {
    memory_ = std::move(memory);
    // A new pager counts as a change, and a write begun in the old one must not count as a pager
    // programmed.
    changed_ = true;
    completedWrite_ = false;
}

bool UsbBoard::faultHits(FaultKind kind, int count) const {
    for (const Fault& f : faults_)
        if (f.kind == kind && (f.n == 0 || f.n == count)) return true;
    return false;
}

std::vector<BoardAction> UsbBoard::receive(std::span<const std::uint8_t> bytes) {
    rx_.insert(rx_.end(), bytes.begin(), bytes.end());
    std::vector<BoardAction> actions;
    for (;;) {
        // Skip to the next possible start of the magic.
        std::size_t start = 0;
        // When fewer than kMagicLength bytes remain, only those are compared, so a magic cut off
        // at the end of the buffer is kept until the rest of it arrives.
        while (start < rx_.size()) {
            const std::size_t avail = std::min<std::size_t>(rx_.size() - start, kMagicLength);
            if (std::memcmp(rx_.data() + start, kPacketMagic, avail) == 0) break;
            ++start;
        }
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(start));
        // Byte 12 holds the payload length, so 13 bytes are needed before the total is known.
        if (rx_.size() < 13) break;
        // The total is 13 header bytes, the payload and a 2-byte checksum: a payload of 3 gives 18
        // bytes.
        const std::size_t total = 15 + static_cast<std::size_t>(rx_[12]);
        if (rx_.size() < total) break;
        std::vector<std::uint8_t> packet(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(total));
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(total));
        const std::uint16_t sum = packetChecksum(packet, static_cast<int>(total) - 2);
        // The checksum is stored high byte first. A packet that fails it is still taken out of rx_
        // and gets no action.
        if (packet[total - 2] != (sum >> 8) || packet[total - 1] != (sum & 0xFF)) continue;
        actions.push_back(handle(packet));
    }
    return actions;
}

BoardAction UsbBoard::handle(std::span<const std::uint8_t> packet) {
    // Counted before any other check, so hangup, unplug and noise number every packet, including
    // ones the board does not understand.
    ++packets_;
    BoardAction action;
    if (faultHits(FaultKind::HangUp, packets_)) {
        action.hangUp = true;
        return action;
    }
    if (faultHits(FaultKind::Unplug, packets_)) {
        action.unplug = true;
        return action;
    }
    const std::uint8_t cls = packet[10], command = packet[11], length = packet[12];
    auto payload = packet.subspan(13, length);
    const int memSize = static_cast<int>(memory_.size());
    if (cls == kClassMemory && command == kCommandStore && length >= 2) {
        ++writes_;
        // The first two payload bytes give the start address, high byte first; the data follows
        // them.
        const int address = (payload[0] << 8) | payload[1];
        const int n = length - 2;
        for (int i = 0; i < n; ++i) {
            const int a = address + i;
            // Bytes past the end of the memory are dropped, and changed_ is set only when a byte
            // really differs.
            if (a < memSize && memory_[static_cast<std::size_t>(a)] != payload[static_cast<std::size_t>(2 + i)]) {
                memory_[static_cast<std::size_t>(a)] = payload[static_cast<std::size_t>(2 + i)];
                changed_ = true;
            }
        }
        // Reaching the last byte counts as a pager programmed: with 2048 bytes, 16 bytes at 2032
        // end at 2048, so the flag is set.
        if (n > 0 && address + n >= memSize) completedWrite_ = true;
        if (paced_ && n > 0) {
            // Counts the pages the block touches: 16 bytes at address 10 span bytes 10 to 25,
            // which is pages 0 and 1, so the delay is 2 × 5 = 10 ms.
            const int pages = (address + n - 1) / kPageSize - address / kPageSize + 1;
            action.delayMs = pages * kPageWriteMs;
        }
        // The page-write delay is kept, but nothing is sent back. Returning here also skips the
        // noise step.
        if (faultHits(FaultKind::NoAck, writes_)) return action;
        if (faultHits(FaultKind::WrongAck, writes_)) {
            // The wrong acknowledge is a store packet whose one payload byte is 0x15.
            const std::uint8_t nak[] = {0x15};
            action.bytes = makePacket(kClassMemory, kCommandStore, 1, nak);
        } else {
            action.bytes = makeWriteAck();
        }
    } else if (cls == kClassMemory && command == kCommandRead && length == 3) {
        ++reads_;
        const int address = (payload[0] << 8) | payload[1];
        // The third payload byte is the byte count; bytes past the end of the memory read as 0xFF.
        const int n = payload[2];
        std::vector<std::uint8_t> data(static_cast<std::size_t>(n), 0xFF);
        for (int i = 0; i < n; ++i)
            if (address + i < memSize) data[static_cast<std::size_t>(i)] = memory_[static_cast<std::size_t>(address + i)];
        action.bytes = makeReadReply(data);
        // Flipping bits in the reply's last byte leaves the data intact but makes the reply fail
        // its check.
        if (faultHits(FaultKind::BadChecksum, reads_)) action.bytes.back() ^= 0x5A;
        // Added on top of any other delay, so a late reply starts after the PC has stopped
        // waiting.
        if (faultHits(FaultKind::LateReply, reads_)) action.delayMs += kLateReplyMs;
    } else if (cls == kClassProbe && command == kCommandRead) {
        ++probes_;
        if (faultHits(FaultKind::NoProbeReply, probes_)) return action;
        action.bytes = makeProbeReply(0x05, 0x05);
    } else {
        // A packet of any other class, command or length gets no answer, and no noise either.
        return action;
    }
    // Noise goes only in front of an answer that is actually sent.
    if (faultHits(FaultKind::Noise, packets_) && !action.bytes.empty()) {
        auto noise = noiseBytes();
        action.bytes.insert(action.bytes.begin(), noise.begin(), noise.end());
    }
    return action;
}

std::vector<std::uint8_t> makePagerMemory(const model::PagerModel& pager, std::vector<std::uint8_t> image,
                                          const std::string& identity, int firmware) {
    bool fresh = image.empty();
    // A fresh pager holds the configuration the program starts with.
    PagerImage memory = fresh ? startupState(pager, SiteSettings{}).image : PagerImage(std::move(image));
    if (memory.size() < pager.size) {
        std::vector<std::uint8_t> bytes = memory.bytes();
        // A short image is padded to the full size with 0xFF.
        bytes.resize(static_cast<std::size_t>(pager.size), 0xFF);
        memory = PagerImage(std::move(bytes));
    }
    bool changed = fresh;
    if (fresh) {
        // A fresh pager gets the default identity, a fixed firmware byte and the programmed
        // marker.
        memory.setText(pager.identity.address, pager.identity.defaultText);
        memory[pager.firmwareVersion] = 55;
        memory[pager.programmedMarker] = 1;
    }
    if (!identity.empty()) {
        // The identity field is filled in full: a shorter text is padded with zero bytes, and a
        // longer one is cut to the field's length.
        for (int i = 0; i < pager.identity.length; ++i)
            memory[pager.identity.address + i] =
                i < static_cast<int>(identity.size()) ? static_cast<std::uint8_t>(identity[static_cast<std::size_t>(i)]) : 0;
        changed = true;
    }
    if (firmware >= 0) {
        memory[pager.firmwareVersion] = static_cast<std::uint8_t>(firmware);
        changed = true;
    }
    const std::string id = pager.identityText(memory.bytes());
    // An identity of an old format cuts the memory down to the old pager size.
    if (!pager.isCurrentFormat(id)) {
        std::vector<std::uint8_t> bytes = memory.bytes();
        bytes.resize(static_cast<std::size_t>(pager.oldSize));
        memory = PagerImage(std::move(bytes));
    }
    // The checksum is written whenever a byte was set above (fresh, identity or firmware), so an
    // image passed in unchanged keeps its own checksum.
    if (changed) storeChecksum(memory, pager.pagerChecksum(memory));
    return memory.bytes();
}

}  // namespace ql480::sim
