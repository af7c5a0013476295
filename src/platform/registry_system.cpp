/*
 * Builds the registry store the programs read and write. On Windows that is the system registry
 * itself; elsewhere it is a file store in the user's data folder, with a serial-comm view layered
 * over it that answers from the adapters present at the time of each call. SystemRegistry owns
 * these layers and a RegistryAccess bound to the topmost one. The file store is handed the flush
 * and lock helpers defined here.
 */
#include "platform/registry_system.h"

#include <cstdlib>

#include "platform/files/durable_files.h"
#include "platform/files/system_files.h"
#include "platform/ports_list.h"
#include "platform/registry_windows.h"

namespace ql480::platform {

SerialPortLister serialCommLister(PortList& ports) {
    // The lambda captures `ports` by reference, so the PortList must outlive the lister. Port 3 at
    // /dev/ttyUSB0 gives ("/dev/ttyUSB0", "COM3").
    return [&ports] {
        std::vector<std::pair<std::string, std::string>> list;
        for (const PresentPort& p : ports.present()) list.emplace_back(p.path, "COM" + std::to_string(p.number));
        return list;
    };
}

std::filesystem::path userRegistryFile() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated as if it were unset.
    if (xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty, the base becomes "./.local/share", relative to the working
        // folder.
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
    }
    return base / "ql480" / "registry.dat";
}

bool syncToDisk(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return true;
#else
    return syncPath(path.string());
#endif
}

std::unique_ptr<FileHold> lockRegistryFile(const std::filesystem::path& file) {
#ifdef _WIN32
    (void)file;
    return std::make_unique<FileHold>();
#else
    std::error_code ec;
    // The folder is created first so the lock file can be made on a first run; a failure here is
    // not reported.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path lockPath = file;
    lockPath += ".lock";
    std::string why;
    return holdLockFile(lockPath.string(), why);
#endif
}

SystemRegistry::SystemRegistry(PortList& ports) : SystemRegistry(ports, userRegistryFile()) {}

SystemRegistry::SystemRegistry([[maybe_unused]] PortList& ports, [[maybe_unused]] const std::filesystem::path& file) {
#ifdef _WIN32
    // The system registry lists its serial ports itself.
    base_ = std::make_unique<WindowsRegistryStore>();
    top_ = base_.get();
#else
    base_ = std::make_unique<FileRegistryStore>(file, syncToDisk, lockRegistryFile);
    // view_ is declared after base_, so it is destroyed before the store it wraps.
    view_ = std::make_unique<SerialCommRegistryStore>(*base_, serialCommLister(ports));
    top_ = view_.get();
#endif
    // Without a view, top_ is the base store itself.
    access_ = std::make_unique<RegistryAccess>(*top_);
}

SystemRegistry::~SystemRegistry() = default;

int systemSerialPortCount(PortList& ports) {
    SystemRegistry registry(ports);
    return countSerialPorts(registry.access());
}

}  // namespace ql480::platform
