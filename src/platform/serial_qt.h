#pragma once
// The link's serial port over QSerialPort. Port numbers are turned into device paths by the
// caller's resolver (the present-ports list on Linux).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A lock file for a serial device, as found in one of the lock folders.
struct SerialLock {
    std::string file;
    long long pid = 0;
    bool alive = false;  // its process runs (whoever's it is)
    std::string owner;   // the user the file belongs to
};

// The usual lock folders, where QSerialPort and other serial programs put their lock files.
std::vector<std::string> serialLockFolders();

// The lock file of the serial device `path` ("LCK.." and its name below /dev, or the whole path
// with "_" for "/") in the first of `folders` that holds one with a process number other than
// this program's.
std::optional<SerialLock> findSerialLock(const std::string& path, const std::vector<std::string>& folders);

// What stands in the way of opening `path` when the port was refused: a lock of a live process
// (the text says who), a stale lock that `remove` could not take away (the text says so and
// why), or nothing (empty: a stale lock was removed, or there is none). `remove` is unlink(2)'s
// form: 0, or -1 with errno.
std::string serialLockProblem(const std::string& path, const std::vector<std::string>& folders,
                              const std::function<int(const char*)>& remove, bool& removedStale);

}  // namespace ql480::platform
