/*
 * Finds the ppdev parallel ports under devDir_, reads their base addresses from procDir_, and
 * opens and claims them. Port I/O at a base goes to that port's data ioctls and I/O at base+1 to
 * its status ioctl. open() must succeed before out() and in() reach a port. close(), which open()
 * and the destructor also run, releases and closes every claimed descriptor. openFailureText turns
 * an errno from open() into a message that names the node's owner, group and mode and what to do.
 */
#include "platform/ppdev_port.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/link/lpt_link.h"

namespace ql480 {

namespace {

std::string hex(int value) {
    std::ostringstream out;
    out << "0x" << std::uppercase << std::hex << value;
    return out.str();
}

std::string modeText(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : "-";
    const char* letters = "rwxrwxrwx";
    // 0400 >> i walks from the owner read bit down to the others execute bit, so mode 0660 on a
    // character device gives "crw-rw----".
    for (int i = 0; i < 9; ++i) text += (mode & (0400 >> i)) ? letters[i] : '-';
    return text;
}

bool isStandardBase(int base) {
    return std::find(kLptBases.begin(), kLptBases.end(), base) != kLptBases.end();
}

}  // namespace

PpdevPort::PpdevPort(std::string devDir, std::string procDir)
    : devDir_(std::move(devDir)), procDir_(std::move(procDir)) {}

PpdevPort::~PpdevPort() { close(); }

std::vector<ParallelPortInfo> PpdevPort::ports() const {
    namespace fs = std::filesystem;
    std::vector<ParallelPortInfo> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(devDir_, ec)) {
        const std::string name = entry.path().filename().string();
        // Only "parport" followed by one or more digits is taken; a bare "parport" and names like
        // "parport0x" are skipped.
        if (name.rfind("parport", 0) != 0 || name.size() == 7) continue;
        const std::string digits = name.substr(7);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        ParallelPortInfo info;
        info.number = std::stoi(digits);
        info.device = entry.path().string();
        // "888\t0": the base address and a second (extended) one, in decimal.
        std::ifstream in(fs::path(procDir_) / name / "base-addr");
        int base = -1;
        // Only the first number is read, so "888\t0" gives base 888, which is 0x378. A missing or
        // unreadable file leaves -1.
        if (in >> base) info.base = base;
        found.push_back(info);
    }
    std::sort(found.begin(), found.end(),
              [](const ParallelPortInfo& a, const ParallelPortInfo& b) { return a.number < b.number; });
    return found;
}

std::string PpdevPort::openFailureText(const std::string& device, int error) {
    std::string text = "Cannot open " + device + ": " + std::strerror(error);
    struct stat st {};
    if (::stat(device.c_str(), &st) == 0) {
        const passwd* owner = ::getpwuid(st.st_uid);
        const group* grp = ::getgrgid(st.st_gid);
        text += " (owner " + (owner ? std::string(owner->pw_name) : std::to_string(st.st_uid)) + ", group " +
                (grp ? std::string(grp->gr_name) : std::to_string(st.st_gid)) + ", mode " + modeText(st.st_mode) +
                ")";
    }
    if (error == EACCES || error == EPERM) {
        text += ". Members of the group lp may use the parallel ports: add your user to it "
                "(sudo usermod -aG lp $USER) and log in again.";
    } else if (error == ENOENT || error == ENXIO || error == ENODEV) {
        text += ". Load the parallel-port drivers (sudo modprobe parport_pc ppdev).";
    } else {
        text += ".";
    }
    return text;
}

bool PpdevPort::open(const std::string& device) {
    // Any earlier claims are dropped first, so reopening never holds a port twice.
    close();
    error_.clear();
    std::vector<std::pair<std::string, std::uint16_t>> wanted;
    if (!device.empty()) {
        // A named device is used without reading its base and answers at the first standard base.
        wanted.emplace_back(device, kLptBases[0]);
    } else {
        const auto list = ports();
        if (list.empty()) {
            error_ = "No parallel port found: there is no " + devDir_ +
                     "/parportN. Load the parallel-port drivers (sudo modprobe parport_pc ppdev).";
            return false;
        }
        std::string others;
        for (const auto& p : list) {
            if (isStandardBase(p.base)) {
                // A port at a standard base answers at its own address. Any other port only
                // appears in the message used when none qualifies.
                wanted.emplace_back(p.device, static_cast<std::uint16_t>(p.base));
            } else {
                others += (others.empty() ? "" : ", ") + p.device + " at " +
                          (p.base < 0 ? std::string("an unknown address") : hex(p.base));
            }
        }
        if (wanted.empty()) {
            error_ = "No parallel port at 0x378, 0x278 or 0x3BC (found " + others +
                     "). Name the port to use with --parport DEVICE.";
            return false;
        }
    }
    std::string failures;
    // Each port is opened and claimed on its own. Success needs one claimed port, and failure
    // texts reach error_ only when all of them fail.
    for (const auto& [path, base] : wanted) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            failures += (failures.empty() ? "" : "\n") + openFailureText(path, errno);
            continue;
        }
        // A port opened but not claimed has its descriptor closed and is skipped.
        if (::ioctl(fd, PPCLAIM) != 0) {
            failures += (failures.empty() ? "" : "\n") + ("Cannot claim " + path + ": " + std::strerror(errno) +
                                                          " (is a printer spooler using it?)");
            ::close(fd);
            continue;
        }
        open_.push_back({fd, base, path});
    }
    if (open_.empty()) {
        error_ = failures;
        return false;
    }
    return true;
}

// Each claim is released before its descriptor closes. open_ is then emptied, so a second close
// does nothing.
void PpdevPort::close() {
    for (const auto& p : open_) {
        ::ioctl(p.fd, PPRELEASE);
        ::close(p.fd);
    }
    open_.clear();
}

// The first open port whose base or base+1 equals address wins. For base 0x378, address 0x378 is
// the data register (status false) and 0x379 the status register (status true).
const PpdevPort::Open* PpdevPort::find(std::uint16_t address, bool& status) const {
    for (const auto& p : open_) {
        if (address == p.base) {
            status = false;
            return &p;
        }
        if (address == p.base + 1) {
            status = true;
            return &p;
        }
    }
    return nullptr;
}

void PpdevPort::out(std::uint16_t address, std::uint8_t value) {
    bool status = false;
    const Open* p = find(address, status);
    // Writes go only to a data register, so a write to a status address is dropped like one to an
    // unknown address.
    if (!p || status) return;
    unsigned char byte = value;
    ::ioctl(p->fd, PPWDATA, &byte);
}

std::uint8_t PpdevPort::in(std::uint16_t address) {
    bool status = false;
    const Open* p = find(address, status);
    if (!p) return 0xFF;
    unsigned char byte = 0xFF;
    // A failed ioctl reads as 0xFF, the same value an address with no port gives.
    if (::ioctl(p->fd, status ? PPRSTATUS : PPRDATA, &byte) != 0) return 0xFF;
    return byte;
}

}  // namespace ql480
