#include "platform/serial_qt.h"

#include <grp.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QSerialPort>

#include "core/messages.h"
#include "platform/ports_list.h"

namespace ql480::platform {

namespace {

std::string modeText(mode_t m) {
    std::string s;
    s += S_ISCHR(m) ? 'c' : S_ISDIR(m) ? 'd' : S_ISLNK(m) ? 'l' : '-';
    const char* rwx = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) s += (m & (0400 >> i)) ? rwx[i] : '-';
    return s;
}

}  // namespace

std::string openFailureMessage(const std::string& path, const std::string& reason, bool permissionDenied) {
    std::string text = "Cannot open the serial port " + path + ": " + reason + ".";
    struct stat st{};
    if (!permissionDenied || ::stat(path.c_str(), &st) != 0) return text;
    const passwd* pw = getpwuid(st.st_uid);
    const group* gr = getgrgid(st.st_gid);
    const std::string owner = pw ? pw->pw_name : std::to_string(st.st_uid);
    const std::string groupName = gr ? gr->gr_name : std::to_string(st.st_gid);
    text += " The device belongs to " + owner + ", group " + groupName + ", mode " + modeText(st.st_mode) + ".";
    if (st.st_mode & S_IRGRP && st.st_mode & S_IWGRP) {
        text += " Add your user to the group " + groupName + " (sudo usermod -aG " + groupName +
                " $USER), then log out and in again.";
    } else {
        text += " Ask the administrator to give you read and write access to it (see the udev rule in man ql480-programmer).";
    }
    return text;
}

std::vector<std::string> serialLockFolders() {
    return {"/var/lock", "/etc/locks",        "/var/spool/locks", "/var/spool/uucp", "/tmp",
            "/var/tmp",  "/var/lock/lockdev", "/run/lock",        QDir::tempPath().toStdString()};
}

std::optional<SerialLock> findSerialLock(const std::string& path, const std::vector<std::string>& folders) {
    std::string name = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    std::replace(name.begin(), name.end(), '/', '_');
    for (const std::string& folder : folders) {
        SerialLock lock;
        lock.file = folder + "/LCK.." + name;
        std::ifstream in(lock.file);
        if (!(in >> lock.pid) || lock.pid <= 0 || lock.pid == ::getpid()) continue;
        // EPERM: the process runs under another user; only ESRCH says it has ended.
        lock.alive = ::kill(static_cast<pid_t>(lock.pid), 0) == 0 || errno == EPERM;
        struct stat st{};
        if (::stat(lock.file.c_str(), &st) == 0) {
            const passwd* pw = getpwuid(st.st_uid);
            lock.owner = pw ? pw->pw_name : "user " + std::to_string(st.st_uid);
        }
        return lock;
    }
    return std::nullopt;
}

std::string serialLockProblem(const std::string& path, const std::vector<std::string>& folders,
                              const std::function<int(const char*)>& remove, bool& removedStale) {
    removedStale = false;
    const std::optional<SerialLock> lock = findSerialLock(path, folders);
    if (!lock) return {};
    if (lock->alive) return msg::serialPortInUse(path, lock->pid);
    if (remove(lock->file.c_str()) == 0 || errno == ENOENT) {
        removedStale = true;
        return {};
    }
    return msg::staleSerialLockKept(path, lock->file, lock->pid, lock->owner, std::strerror(errno));
}

QtSerialPort::QtSerialPort(Resolver resolve) : resolve_(std::move(resolve)) {}
QtSerialPort::~QtSerialPort() {
    if (port_ && port_->isOpen()) port_->close();
}

bool QtSerialPort::broken() const {
    if (!port_ || !port_->isOpen() || hungUp_) return true;
    const auto e = port_->error();
    return e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError;
}

int QtSerialPort::open(int portNumber) {
    lastOpenError_.clear();
    if (port_ && port_->isOpen()) {
        if (!broken()) return -1;
        // A line that went down keeps its dead handle until closed, and nothing closes a port
        // that reports itself unusable: the new open replaces it.
        port_->close();
        port_.reset();
    }
    std::optional<std::string> path = resolve_ ? resolve_(portNumber) : std::nullopt;
    if (!path) {
        lastOpenError_ = "There is no serial port COM" + std::to_string(portNumber) + ".";
        return -1;
    }
    // QSerialPort reads a relative name as a device under /dev.
    path = devicePath(*path);
    port_ = std::make_unique<QSerialPort>();
    hungUp_ = false;
    // A path opens as it is (a pseudo-terminal or a link to one works too).
    port_->setPortName(QString::fromStdString(*path));
    if (!port_->open(QIODevice::ReadWrite)) {
        const bool denied = port_->error() == QSerialPort::PermissionError;
        // A lock is reported as such, not as a missing permission: a live process's names it;
        // a stale one (its process gone, whoever left it) is removed and the port opened again.
        bool removedStale = false;
        const std::string lockProblem =
            denied ? serialLockProblem(*path, serialLockFolders(), ::unlink, removedStale) : std::string();
        if (removedStale && port_->open(QIODevice::ReadWrite)) {
            // Opened once the stale lock was gone.
        } else {
            lastOpenError_ = !lockProblem.empty()
                                 ? lockProblem
                                 : openFailureMessage(*path, port_->errorString().toStdString(), denied);
            port_.reset();
            return -1;
        }
    }
    // Boards draw on the modem lines; a pseudo-terminal has none, which is fine.
    if (!port_->setDataTerminalReady(true) && port_->error() == QSerialPort::UnsupportedOperationError)
        port_->clearError();
    if (!port_->setRequestToSend(true) && port_->error() == QSerialPort::UnsupportedOperationError)
        port_->clearError();
    port_->clearError();
    return 0;
}

int QtSerialPort::setLine9600_8N1() {
    if (!port_ || !port_->isOpen()) return -1;
    const bool ok = port_->setBaudRate(QSerialPort::Baud9600) && port_->setDataBits(QSerialPort::Data8) &&
                    port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::OneStop) &&
                    port_->setFlowControl(QSerialPort::NoFlowControl);
    return ok ? 0 : -1;
}

int QtSerialPort::status() { return broken() ? -1 : 0; }

int QtSerialPort::flush() {
    if (broken()) return -1;
    return port_->clear(QSerialPort::AllDirections) ? 0 : -1;
}

int QtSerialPort::write(const std::uint8_t* data, int count) {
    if (broken()) return -1;
    if (port_->write(reinterpret_cast<const char*>(data), count) != count) return -1;
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(2000)) return -1;
    }
    return count;
}

// Takes in what the line has delivered and notices a line that went down, without blocking
// longer than `timeoutMs`. False when the line is down.
bool QtSerialPort::pull(int timeoutMs) {
    pollfd pfd{static_cast<int>(port_->handle()), POLLIN, 0};
    const int r = ::poll(&pfd, 1, timeoutMs);
    if (r < 0) return errno == EINTR;
    if (r > 0 && (pfd.revents & POLLIN)) {
        if (!port_->waitForReadyRead(0) && port_->error() == QSerialPort::TimeoutError) port_->clearError();
    }
    if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
    return !broken();
}

int QtSerialPort::bytesWaiting() {
    if (broken() || !pull(0)) return -1;
    return static_cast<int>(port_->bytesAvailable());
}

int QtSerialPort::read(std::uint8_t* data, int count) {
    if (broken()) return -1;
    if (port_->bytesAvailable() < count) bytesWaiting();
    const qint64 got = port_->read(reinterpret_cast<char*>(data), count);
    return got < 0 ? -1 : static_cast<int>(got);
}

int QtSerialPort::getByte() {
    if (broken()) return -1;
    if (port_->bytesAvailable() == 0 && bytesWaiting() <= 0) return -1;
    char c = 0;
    if (!port_->getChar(&c)) return -1;
    return static_cast<unsigned char>(c);
}

// Closes even a port whose line went down: that frees the device and its lock file.
int QtSerialPort::close() {
    hungUp_ = false;
    if (!port_) return -1;
    const bool wasOpen = port_->isOpen();
    if (wasOpen) port_->close();
    port_.reset();
    return wasOpen ? 0 : -1;
}

int QtSerialPort::waitForBytes(int count, int timeoutMs) {
    if (broken() || !pull(0)) return -1;
    QDeadlineTimer deadline(timeoutMs);
    while (port_->bytesAvailable() < count) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) break;
        if (!pull(static_cast<int>(left))) return -1;
    }
    return static_cast<int>(port_->bytesAvailable());
}

}  // namespace ql480::platform
