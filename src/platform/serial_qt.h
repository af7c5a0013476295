#pragma once
// The link's serial port over QSerialPort. Port numbers are turned into device paths by the
// caller's resolver (the present-ports list on Linux).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/link/serial_port.h"

class QSerialPort;

namespace ql480::platform {

class QtSerialPort : public SerialPort {
public:
    using Resolver = std::function<std::optional<std::string>(int port)>;
    explicit QtSerialPort(Resolver resolve);
    ~QtSerialPort() override;

    int open(int port) override;
    int setLine9600_8N1() override;
    int status() override;
    int flush() override;
    int write(const std::uint8_t* data, int count) override;
    int bytesWaiting() override;
    int read(std::uint8_t* data, int count) override;
    int getByte() override;
    int close() override;
    int waitForBytes(int count, int timeoutMs) override;
    std::string lastOpenError() const override { return lastOpenError_; }

private:
    bool broken() const;
    bool pull(int timeoutMs);
    Resolver resolve_;
    std::unique_ptr<QSerialPort> port_;
    std::string lastOpenError_;
    bool hungUp_ = false;
};

// Why `path` could not be opened, in words for the operator: for a device the user may not
// use, its owner, group and mode and the group membership that grants access.
std::string openFailureMessage(const std::string& path, const std::string& reason, bool permissionDenied);

// The live process, other than this one, whose lock file for the serial device `path` lies in
// one of the usual lock folders (where QSerialPort and other serial programs put it).
std::optional<long long> serialLockHolder(const std::string& path);

}  // namespace ql480::platform
