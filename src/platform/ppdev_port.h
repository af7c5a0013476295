#pragma once
// Port I/O for the parallel-port programmer on Linux, through the ppdev driver: each
// /dev/parportN whose base address (as /proc/sys/dev/parport/parportN/base-addr gives it)
// is 0x378, 0x278 or 0x3BC stands for that address. The ports are claimed while open.
#include <cstdint>
#include <string>
#include <vector>

#include "core/link/port_io.h"

namespace ql480 {

struct ParallelPortInfo {
    int number = 0;        // N of /dev/parportN
    std::string device;    // "/dev/parport0"
    int base = -1;         // I/O base address; -1 when the system does not say
};

class PpdevPort : public PortIo {
public:
    // The folders are parameters so tests can stand in for /dev and /proc.
    explicit PpdevPort(std::string devDir = "/dev", std::string procDir = "/proc/sys/dev/parport");
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    // The parallel ports the system has, in number order.
    std::vector<ParallelPortInfo> ports() const;

    // Opens and claims every port at one of the three standard bases. With `device` given
    // (a /dev/parportN path) that port alone is used and stands for 0x378, whatever its
    // base (for add-in cards at other addresses). False, with error() saying why and what
    // to do, when no port could be opened and claimed.
    bool open(const std::string& device = {});
    void close();
    bool isOpen() const { return !open_.empty(); }
    const std::string& error() const { return error_; }

    // Data register: PPWDATA / PPRDATA; status register (base + 1): PPRSTATUS.
    // Addresses of no open port: writes are dropped, reads give 0xFF as an empty address does.
    void out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t address) override;

    // Why `device` cannot be opened, naming its owner, group and mode and the group that
    // grants access ("lp"), for an errno from open().
    static std::string openFailureText(const std::string& device, int error);

private:
    struct Open {
        int fd;
        std::uint16_t base;
        std::string device;
    };
    const Open* find(std::uint16_t address, bool& status) const;

    std::string devDir_;
    std::string procDir_;
    std::vector<Open> open_;
    std::string error_;
};

}  // namespace ql480
