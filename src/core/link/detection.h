#pragma once
// Finding the programmer board: the present devices, their "(COMn)" names, and the probe.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/link/usb_link.h"

namespace ql480 {

// The adapter's device description, compared exactly.
constexpr char kAdapterDescription[] = "Prolific USB-to-Serial Comm Port";

struct DeviceEntry {
    DeviceEntry() = default;
    DeviceEntry(std::string description, std::string friendlyName, std::string instance = {})
        : description(std::move(description)), friendlyName(std::move(friendlyName)), instance(std::move(instance)) {}

    std::string description;   // e.g. "Prolific USB-to-Serial Comm Port"
    std::string friendlyName;  // e.g. "Prolific USB-to-Serial Comm Port (COM5)"
    // Tells this device apart from one that replaced it under the same name (a line that
    // came back, an adapter plugged in again); empty when the system cannot tell.
    std::string instance;
};

// The devices present now (what the system's device enumeration lists).
class DeviceList {
public:
    virtual ~DeviceList() = default;
    virtual std::vector<DeviceEntry> presentDevices() = 0;
    // Serial ports the system lists; what a link failure leaves in AdapterCount.
    virtual int serialPortCount() = 0;
};

// Friendly names (each followed by CR LF) of the devices whose description is `name`
// exactly, or whose lower-case description is "communications   port" (three blanks).
std::vector<std::string> adapterNames(DeviceList& devices, std::string_view name);
std::vector<std::string> adapterNames(const std::vector<DeviceEntry>& devices, std::string_view name);

// The instance of the programmer adapter numbered `port` among `devices`; nullopt when no
// such adapter is present.
std::optional<std::string> adapterInstance(const std::vector<DeviceEntry>& devices, int port);

// The number in the entry's first "(COMn)": the text from 4 characters after "(" up to the
// first ")" after it. nullopt when there is none or it is not a number.
std::optional<int> parseComNumber(std::string_view entry);

// Probes each present adapter; on success ProgrammerPort holds the board's number and the
// port is closed again. With `reportDetection` a failure is shown to the operator.
bool detectSerialBoard(UsbLink& link, DeviceList& devices, bool reportDetection);

// Probes one port number; true when a board answered.
bool probePort(UsbLink& link, int port);

}  // namespace ql480
