#pragma once
// The serial adapters present now, each with a COM number for this run and a friendly name
// ending in "(COMn)". A device path keeps its number for the whole run; a new one gets the
// lowest number not yet given, from 1. Paths named in QL480_PORTS (colon-separated) or the
// ExtraPorts setting count as programmer adapters while the path exists.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/link/detection.h"

namespace ql480::platform {

struct PresentPort {
    std::string path;          // "/dev/ttyUSB0" or a link named in QL480_PORTS
    int number = 0;            // the COM number of this run
    std::string description;   // "Prolific USB-to-Serial Comm Port" for the board's adapter
    std::string friendlyName;  // description + " (COMn)"
    std::string instance;      // changes when another device takes the path (see deviceInstance)
};

// What tells the device at `path` apart from an earlier one at the same path: the link and
// the device node it leads to, with their change times (a new pseudo-terminal or a device node
// made again on plugging in gets new ones). Empty when the path does not exist.
std::string deviceInstance(const std::string& path);

// The device a port name means: an absolute path as it is; a name without "/" the device
// under /dev ("ttyUSB0" is /dev/ttyUSB0) unless only the current folder has it; any other
// relative path ("rel/board", "./board") made absolute from the current folder.
std::string devicePath(const std::string& name);

// Description of an adapter from its USB ids and what the system says of it.
std::string adapterDescription(int vendorId, int productId, const std::string& systemDescription);

class PortList : public DeviceList {
public:
    // `extraPorts`: colon-separated paths in addition to the environment's QL480_PORTS.
    explicit PortList(std::string extraPorts = {});

    // The ExtraPorts site setting (colon-separated paths).
    void setExtraPorts(std::string extraPorts) { extra_ = std::move(extraPorts); }

    std::vector<PresentPort> present();
    std::vector<DeviceEntry> presentDevices() override;
    int serialPortCount() override;

    // The number of a path (given one if new); the path is taken as devicePath() reads it.
    int numberFor(const std::string& path);
    // The path holding a number this run.
    std::optional<std::string> pathFor(int number) const;

private:
    std::vector<std::string> extraPaths() const;
    std::string extra_;
    std::map<std::string, int> numbers_;
};

// The process-wide list (numbers must stay the same for the whole run).
PortList& portList();

}  // namespace ql480::platform
