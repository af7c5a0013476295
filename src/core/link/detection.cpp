/*
 * Finds the programmer board among serial adapters. adapterNames lists the friendly names of
 * present devices whose description matches, and parseComNumber pulls a port number out of each
 * name. probePort opens a port, sends a probe packet and checks the reply. detectSerialBoard walks
 * the names in order, records each port it tries in the link state and stops at the first that
 * answers. When none answers, it stores the adapter count, clears the port and may queue a
 * refusal. adapterInstance maps a port number back to its device instance.
 */
#include "core/link/detection.h"
#include "core/messages.h"

#include <algorithm>
#include <cctype>

namespace ql480 {

std::vector<std::string> adapterNames(DeviceList& devices, std::string_view name) {
    return adapterNames(devices.presentDevices(), name);
}

std::vector<std::string> adapterNames(const std::vector<DeviceEntry>& devices, std::string_view name) {
    std::vector<std::string> list;
    for (const DeviceEntry& d : devices) {
        std::string lower = d.description;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A device qualifies by an exact description match, or by a description that lower-cases
        // to the generic text, spaces included. Each name gets CR LF appended.
        if (d.description == name || lower == "communications   port") list.push_back(d.friendlyName + "\r\n");
        if (list.size() >= 257) break;  // the list holds 257 entries
    }
    return list;
}

std::optional<int> parseComNumber(std::string_view entry) {
    const auto p = entry.find('(');
    if (p == std::string_view::npos) return std::nullopt;
    const auto q = entry.find(')', p);
    // The number is taken from four characters after '(', as in "(COM7)", and the three characters
    // between are not checked. "(COM)" passes this test but then yields no digits.
    if (q == std::string_view::npos || q < p + 4) return std::nullopt;
    std::string_view digits = entry.substr(p + 4, q - p - 4);
    // A number as the conversion would take it: optional blanks around decimal digits.
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    // Five digits at most, then the 32767 cap, so the result fits 16-bit signed: "(COM40000)"
    // gives nullopt.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 32767) return std::nullopt;
    return value;
}

std::optional<std::string> adapterInstance(const std::vector<DeviceEntry>& devices, int port) {
    for (const DeviceEntry& d : devices)
        if (d.description == kAdapterDescription && parseComNumber(d.friendlyName) == port) return d.instance;
    return std::nullopt;
}

bool probePort(UsbLink& link, int port) {
    SerialPort& sp = link.port;
    // A port that is already open (status zero or above) is closed first, so the open below starts
    // fresh.
    if (sp.status() >= 0) sp.close();
    if (!openSerialPort(link, port)) return false;
    bool ok = false;
    Packet request = makeProbeRequest();
    if (sp.flush() >= 0 && sp.write(request.data(), static_cast<int>(request.size())) >= 0) {
        // Synchronise on the first byte of the reply's magic; anything before it is noise.
        const std::uint8_t sync = static_cast<std::uint8_t>(kPacketMagic[0]);
        bool synced = false;
        const std::int64_t start = link.clock.nowMs();
        // Waits up to kProbeLimitMs for the sync byte. When no byte is there, it waits for input
        // in slices of at most 50 ms, and sleeps 1 ms if that wait returned at once with nothing
        // queued, so the loop does not spin.
        while (link.clock.nowMs() - start <= kProbeLimitMs) {
            int b = sp.getByte();
            if (b == sync) {
                synced = true;
                break;
            }
            if (b < 0) {
                const std::int64_t left = kProbeLimitMs - (link.clock.nowMs() - start) + 1;
                if (left > 0) {
                    const std::int64_t before = link.clock.nowMs();
                    if (sp.waitForBytes(1, static_cast<int>(std::min<std::int64_t>(left, 50))) < 0) break;
                    if (link.clock.nowMs() == before && sp.bytesWaiting() <= 0) link.clock.sleepMs(1);
                }
            }
            link.op.pumpEvents();
        }
        // Only a result of 1 from waitForQueue goes on to the read. The reply buffer starts with
        // the sync byte already consumed, so isProbeReply sees the whole reply.
        if (synced && waitForQueue(sp, link.clock, link.op, kProbeReplySize - 1, kProbeLimitMs) == 1) {
            std::uint8_t reply[kProbeReplySize] = {sync};
            if (sp.read(reply + 1, kProbeReplySize - 1) == kProbeReplySize - 1) ok = isProbeReply(reply);
        }
    }
    // The port is closed on every path out of the probe, success included.
    sp.close();
    return ok;
}

bool detectSerialBoard(UsbLink& link, DeviceList& devices, bool reportDetection) {
    link.op.pumpEvents();
    const std::vector<std::string> list = adapterNames(devices, kAdapterDescription);
    for (const std::string& entry : list) {
        if (entry.empty()) break;
        std::optional<int> number = parseComNumber(entry);
        if (!number) continue;  // an unreadable name cannot be probed
        // The port is recorded before probing, so after a success the link state names the port
        // that answered.
        link.state.link.programmerPort = *number;
        if (probePort(link, *number)) return true;
    }
    // The refusal is queued only when reportDetection is set; the count and port are reset either
    // way.
    if (reportDetection) link.failures.push_back(Outcome::refused(msg::kBoardNotResponding, Icon::Exclamation));
    link.state.link.adapterCount = static_cast<int>(list.size());
    link.state.link.programmerPort = -1;
    return false;
}

}  // namespace ql480
