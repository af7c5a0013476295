/*
 * Lists the serial ports present now: those Qt enumerates, plus existing paths named in
 * QL480_PORTS or extra_. Each device path gets a COM number that stays fixed for the run.
 * present() skips repeated paths, numbers each one through numberFor and builds its description,
 * friendly name and instance. presentDevices narrows that to DeviceEntry. portList() holds the
 * process-wide instance whose numbers_ map keeps the numbering.
 */
#include "platform/ports_list.h"

#include "platform/registry_system.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include <QSerialPortInfo>

namespace ql480::platform {

std::string devicePath(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty() || name.front() == '/') return name;
    std::error_code ec;
    if (name.find('/') == std::string::npos) {
        const std::string device = "/dev/" + name;
        // For "ttyUSB0", /dev/ttyUSB0 wins unless only ./ttyUSB0 exists, so a name found nowhere
        // still becomes /dev/ttyUSB0.
        if (fs::exists(device, ec) || !fs::exists(name, ec)) return device;
    }
    const fs::path absolute = fs::absolute(name, ec);
    // If the current folder cannot be read, the name is returned unchanged.
    return ec ? name : absolute.lexically_normal().string();
}

std::string deviceInstance(const std::string& path) {
    struct stat link{}, node{};
    // lstat describes a link itself and stat its target; for a plain node both parts are the same.
    if (::lstat(path.c_str(), &link) != 0 || ::stat(path.c_str(), &node) != 0) return {};
    auto part = [](const struct stat& st) {
        return std::to_string(st.st_dev) + "." + std::to_string(st.st_ino) + "." + std::to_string(st.st_rdev) + "@" +
               std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    };
    return part(link) + "/" + part(node);
}

std::string adapterDescription(int vendorId, int productId, const std::string& systemDescription) {
    // This one id pair gets the board's description. Ports without ids arrive as -1 and keep the
    // system's text, or "Communications Port" when it has none.
    if (vendorId == 0x067B && productId == 0x2303) return kAdapterDescription;
    return systemDescription.empty() ? std::string("Communications Port") : systemDescription;
}

PortList::PortList(std::string extraPorts) : extra_(std::move(extraPorts)) {}

std::vector<std::string> PortList::extraPaths() const {
    std::vector<std::string> paths;
    auto split = [&](const std::string& text) {
        std::stringstream ss(text);
        std::string p;
        while (std::getline(ss, p, ':'))
            if (!p.empty()) paths.push_back(devicePath(p));
    };
    if (const char* env = std::getenv("QL480_PORTS")) split(env);
    split(extra_);
    return paths;
}

int PortList::numberFor(const std::string& name) {
    const std::string path = devicePath(name);
    auto it = numbers_.find(path);
    if (it != numbers_.end()) return it->second;
    std::set<int> taken;
    for (const auto& [p, n] : numbers_) taken.insert(n);
    int n = 1;
    while (taken.count(n)) ++n;
    numbers_[path] = n;
    return n;
}

std::optional<std::string> PortList::pathFor(int number) const {
    for (const auto& [p, n] : numbers_)
        if (n == number) return p;
    return std::nullopt;
}

std::vector<PresentPort> PortList::present() {
    std::vector<PresentPort> ports;
    std::set<std::string> seen;
    auto add = [&](const std::string& path, const std::string& description) {
        // The first source wins a path, so a port Qt lists keeps Qt's description even when it is
        // also named as an extra path.
        if (!seen.insert(path).second) return;
        PresentPort p;
        p.path = path;
        p.number = numberFor(path);
        p.description = description;
        p.friendlyName = description + " (COM" + std::to_string(p.number) + ")";
        p.instance = deviceInstance(path);
        ports.push_back(p);
    };
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        add(info.systemLocation().toStdString(),
            adapterDescription(info.hasVendorIdentifier() ? info.vendorIdentifier() : -1,
                               info.hasProductIdentifier() ? info.productIdentifier() : -1,
                               info.description().toStdString()));
    }
    for (const std::string& path : extraPaths()) {
        std::error_code ec;
        // Extra paths count only while they exist, so a missing one neither appears nor gets a
        // number.
        if (std::filesystem::exists(path, ec)) add(path, kAdapterDescription);
    }
    return ports;
}

std::vector<DeviceEntry> PortList::presentDevices() {
    std::vector<DeviceEntry> list;
    for (const PresentPort& p : present()) list.push_back({p.description, p.friendlyName, p.instance});
    return list;
}

// Counted through the registry's serial-port key, as the link's failure handling expects.
int PortList::serialPortCount() { return systemSerialPortCount(*this); }

PortList& portList() {
    static PortList list;
    return list;
}

}  // namespace ql480::platform
