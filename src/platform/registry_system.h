#pragma once
// The registry the programs use. On Windows: the system registry. Elsewhere: a file in the
// user's data folder, with "HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" answered live from the serial
// adapters present now.
#include <filesystem>
#include <memory>

#include "core/files/registry_access.h"
#include "core/files/registry_store.h"

namespace ql480::platform {

class PortList;

// (device path, "COMn") for every present adapter, numbered as the port list numbers them.
SerialPortLister serialCommLister(PortList& ports);

// "$XDG_DATA_HOME/ql480/registry.dat", or "~/.local/share/ql480/registry.dat" when that
// variable is unset or not an absolute path.
std::filesystem::path userRegistryFile();

// Flushes a file or a folder to the disk (fsync); false when it could not.
bool syncToDisk(const std::filesystem::path& path);

// The lock every writer of the registry file takes: "<file>.lock" beside it (the folder made
// when missing). nullptr when it cannot be had.
std::unique_ptr<FileHold> lockRegistryFile(const std::filesystem::path& file);

class SystemRegistry {
public:
    explicit SystemRegistry(PortList& ports);
    // For tests: the file store kept in `file` instead of the user's data folder.
    SystemRegistry(PortList& ports, const std::filesystem::path& file);
    ~SystemRegistry();
    SystemRegistry(const SystemRegistry&) = delete;
    SystemRegistry& operator=(const SystemRegistry&) = delete;

    RegistryAccess& access() { return *access_; }
    RegistryStore& store() { return *top_; }

private:
    std::unique_ptr<RegistryStore> base_;
    std::unique_ptr<RegistryStore> view_;
    RegistryStore* top_ = nullptr;
    std::unique_ptr<RegistryAccess> access_;
};

// The number of serial ports "HKLM\HARDWARE\DEVICEMAP\SERIALCOMM" lists now, numbered by
// `ports`: what a link failure stores in AdapterCount. Reads no file.
int systemSerialPortCount(PortList& ports);

}  // namespace ql480::platform
