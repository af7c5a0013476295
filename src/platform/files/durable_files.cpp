/*
 * Inspects paths with lstat and stat, reads regular files without blocking, replaces whole files
 * through a synced temporary file and a rename, and takes exclusive flock locks. examine() is the
 * shared first step: readRegularFile and replaceFileDurably both check a path with it before
 * opening. readRegularFile then checks again through fstat on the open descriptor, because the
 * path may change in between. replaceFileDurably first sweeps leftover temporary files through
 * isStaleTemporaryFile, whose name pattern must match temporaryPrefix plus PID, a dash and
 * randomSuffix. A FileLock owns one descriptor and closes it, releasing the lock, when destroyed
 * or move-assigned over.
 */
#include "platform/files/durable_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include "core/messages.h"

namespace ql480::platform {

namespace fs = std::filesystem;

namespace {

std::string reason(int err) { return std::strerror(err); }

// Symbolic links never reach this function, because examine returns before fill for an unfollowed
// link and a followed link yields its target's mode.
PathFacts::Kind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return PathFacts::Kind::Regular;
    if (S_ISDIR(mode)) return PathFacts::Kind::Directory;
    if (S_ISFIFO(mode)) return PathFacts::Kind::Fifo;
    if (S_ISCHR(mode)) return PathFacts::Kind::CharDevice;
    if (S_ISBLK(mode)) return PathFacts::Kind::BlockDevice;
    if (S_ISSOCK(mode)) return PathFacts::Kind::Socket;
    return PathFacts::Kind::Other;
}

void fill(PathFacts& f, const struct stat& st) {
    f.kind = kindOf(st.st_mode);
    // A negative st_size is clamped to 0, so the unsigned size never wraps.
    f.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    f.device = static_cast<std::uint64_t>(st.st_dev);
    f.inode = static_cast<std::uint64_t>(st.st_ino);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    f.mode = static_cast<unsigned>(st.st_mode & 07777);
}

// lstat comes first, to learn whether the path itself is a link. A missing path or a missing
// folder on the way (ENOENT, ENOTDIR) leaves kind Missing with no error.
PathFacts examine(const std::string& path, bool followLink) {
    PathFacts f;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) f.error = reason(errno);
        return f;
    }
    f.link = S_ISLNK(st.st_mode);
    // A followed link is stat'ed again for its target; a dangling link returns with link true and
    // kind Missing.
    if (f.link && followLink && ::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) f.error = reason(errno);
        return f;  // a link to nothing
    }
    // An unfollowed link reports only that it is a link: kind Other, with no size, device or
    // inode.
    if (f.link && !followLink) {
        f.kind = PathFacts::Kind::Other;
        return f;
    }
    fill(f, st);
    return f;
}

// Loops because write may take fewer bytes than asked. EINTR retries; any other error returns
// false and leaves errno for the caller.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Picks six characters from the 62 letters and digits; sizeof letters counts the terminating NUL,
// hence minus 2 for the last index. Each thread has its own generator.
std::string randomSuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof letters) - 2);
    std::string s(6, 'x');
    for (char& c : s) c = letters[pick(gen)];
    return s;
}

// For target "a.cfg" this gives ".a.cfg.tmp-", to which PID-XXXXXX is appended.
std::string temporaryPrefix(const std::string& target) { return "." + target + ".tmp-"; }

void removeStaleTemporaryFiles(const fs::path& folder, const std::string& target) {
    std::error_code ec;
    const std::string prefix = temporaryPrefix(target);
    // An error opening or walking the folder ends the sweep quietly, and a failed unlink is
    // ignored, so a save never fails here.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        if (isStaleTemporaryFile(folder.string(), name, target)) ::unlink(it->path().c_str());
    }
}

}  // namespace

PathFacts examinePath(const std::string& path) { return examine(path, true); }

bool isReadOnlyFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // Root passes access() whatever the bits say, so for root only a file with none of the three
    // write bits counts as read-only.
    if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // Other access failures, such as a missing file, are not reported as read-only.
    return ::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // stat follows links, so a link and its target compare as the same file.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool syncDescriptor(int fd) {
    // EINTR retries; EINVAL counts as success, and any other errno gives false with errno still
    // set.
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // A file system that cannot sync (some special folders) has nothing to flush.
        return errno == EINVAL;
    }
    return true;
}

bool syncPath(const std::string& path) {
    // Read-only access is enough for fsync and also opens folders; O_NONBLOCK keeps a FIFO from
    // blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = syncDescriptor(fd);
    ::close(fd);
    return ok;
}

ReadResult readRegularFile(const std::string& path, std::uint64_t offset, std::size_t limit, bool followLink) {
    ReadResult r;
    r.facts = examine(path, followLink);
    if (!r.facts.error.empty()) {
        r.error = r.facts.error;
        return r;
    }
    // Checked before the kind, since an unfollowed link has kind Other and would otherwise be
    // reported as not a regular file.
    if (!followLink && r.facts.link) {
        r.error = msg::kSymbolicLink;
        return r;
    }
    // A missing file is not an error: the result has kind Missing, no bytes and an empty error.
    if (r.facts.kind == PathFacts::Kind::Missing) return r;
    if (r.facts.kind != PathFacts::Kind::Regular) {
        r.error = r.facts.kind == PathFacts::Kind::Directory ? reason(EISDIR) : msg::kNotRegularFile;
        return r;
    }
    // Non-blocking, so that a FIFO put in its place meanwhile cannot hold the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // A file that vanished between examine and open is reported as missing, the same as the
        // earlier check does.
        if (errno == ENOENT) r.facts.kind = PathFacts::Kind::Missing;
        else r.error = reason(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = reason(errno);
        ::close(fd);
        return r;
    }
    // The facts are rebuilt from fstat of the open descriptor, because the path may have been
    // replaced since examine. Only the link flag, which fstat cannot see, is carried over.
    const bool link = r.facts.link;
    r.facts = PathFacts{};
    r.facts.link = link;
    fill(r.facts, st);
    // Second kind check, on what was actually opened; a FIFO or device swapped in is refused here
    // without being read.
    if (r.facts.kind != PathFacts::Kind::Regular) {
        r.error = r.facts.kind == PathFacts::Kind::Directory ? reason(EISDIR) : msg::kNotRegularFile;
        ::close(fd);
        return r;
    }
    // An offset at or past the end yields no bytes and no error. Example: size 100, offset 40,
    // limit 1000 reads 60 bytes; limit 16 reads 16.
    if (offset < r.facts.size) {
        const std::uint64_t available = r.facts.size - offset;
        r.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(available, limit)));
        std::size_t got = 0;
        while (got < r.bytes.size()) {
            // pread reads at an explicit position, so the descriptor's offset is never moved; a
            // short read continues from offset + got.
            const ssize_t n = ::pread(fd, r.bytes.data() + got, r.bytes.size() - got,
                                      static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.error = reason(errno);
                break;
            }
            if (n == 0) break;  // the file shrank meanwhile
            got += static_cast<std::size_t>(n);
        }
        // Trims the buffer to what was actually read when the loop stopped early on an error or
        // end of file.
        r.bytes.resize(got);
    }
    ::close(fd);
    return r;
}

bool isStaleTemporaryFile(const std::string& folder, const std::string& name, const std::string& target) {
    const std::string prefix = temporaryPrefix(target);
    // The name must be longer than the prefix, so a bare prefix is rejected.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    // PID-XXXXXX after the prefix.
    const std::string rest = name.substr(prefix.size());
    const auto dash = rest.find('-');
    // Rejects an empty PID, a missing dash, nothing after the dash, or a PID part over 10
    // characters. Example: ".a.cfg.tmp-1234-Ab3xYz" gives rest "1234-Ab3xYz" and dash 4.
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() || dash > 10) return false;
    // Digits are required before the dash and letters or digits after it; a second dash fails,
    // since it is neither.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (i == dash) continue;
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (i < dash ? !digit : !(digit || letter)) return false;
    }
    const fs::path full = fs::path(folder) / name;
    struct stat st {};
    // lstat is used, so a link or a folder with this name is never taken for stale.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // A file older than an hour is stale whatever its PID says.
    if (std::time(nullptr) - st.st_mtime > 3600) return true;
    // stoll cannot throw here: the part before the dash is 1 to 10 digits, which fits in a long
    // long.
    const long long pid = std::stoll(rest.substr(0, dash));
    // A PID of 0, or one larger than INT_MAX, cannot name a running writer.
    if (pid <= 0 || pid > INT_MAX) return true;
    // Our own process's files may belong to a save still in progress.
    if (pid == ::getpid()) return false;
    // Signal 0 only probes. ESRCH means no such process; EPERM, a live process of another user,
    // keeps the file.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string replaceFileDurably(const std::string& path, std::span<const std::uint8_t> bytes, ReplaceOptions options) {
    fs::path target(path);
    if (target.filename().empty()) return "no file name given";
    // The old target is examined with the caller's link choice; its kind decides below whether
    // owner and mode are copied.
    PathFacts old = examine(path, options.followLink);
    if (!old.error.empty()) return old.error;
    if (old.link && options.followLink) {
        std::error_code ec;
        // Resolving the link puts the temporary file and the rename beside the real file and
        // leaves the link in place. If resolving fails, the link path itself stays the target.
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    const bool replacingLink = old.link && !options.followLink;
    // Replacing an unfollowed link skips this check, since such a link has kind Other.
    if (!replacingLink && old.kind != PathFacts::Kind::Missing && old.kind != PathFacts::Kind::Regular)
        return old.kind == PathFacts::Kind::Directory ? reason(EISDIR) : msg::kNotRegularFile;

    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string name = target.filename().string();
    removeStaleTemporaryFiles(folder, name);

    // A fresh, exclusive temporary file in the target's folder, so the rename stays on one file system.
    fs::path temp;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW makes each attempt either create a new file or fail. Only EEXIST, a
    // name collision, retries, up to 100 times; any other error ends the save.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / (temporaryPrefix(name) + std::to_string(::getpid()) + "-" + randomSuffix());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return reason(errno);
    }
    if (fd < 0) return "no temporary file could be created beside it";

    // Closes and removes the temporary file and leaves the target untouched; an errno of 0 becomes
    // EIO, so a reason is always returned.
    auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        return reason(err ? err : EIO);
    };
    if (!writeAll(fd, bytes)) return fail(errno);
    // Only a regular file being replaced passes on its ids and mode. A new file keeps the
    // creator's ids and mode 0666 as filtered by the umask.
    if (!replacingLink && old.kind == PathFacts::Kind::Regular) {
        // The replacement keeps the owner, group and mode of the file it replaces. Only root may
        // give a file away; anyone may keep a group they belong to.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0) {
            // When the full chown fails, for example for a user other than root, the group alone
            // is tried and its result ignored. The mode copy below must still succeed.
            if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
                [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
            }
            // Only the 0777 bits are copied, so setuid, setgid and sticky bits are not carried
            // over.
            if (::fchmod(fd, st.st_mode & 0777) != 0) return fail(errno);
        }
    }
    // The data is synced before the rename, so after a crash the name never points at unwritten
    // data.
    if (options.sync && !syncDescriptor(fd)) return fail(errno);
    const int closed = ::close(fd);
    // fd is cleared before close's result is checked, so fail() does not close it a second time.
    fd = -1;
    if (closed != 0) return fail(errno);
    // Within one file system, rename swaps the target for the new file in a single step.
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
    // Syncs the folder so the rename itself survives a crash. The file is already replaced at this
    // point, so the message reports only the sync failure.
    if (options.sync && !syncPath(folder.string())) return "the folder " + folder.string() + " could not be synced: " + reason(errno);
    return {};
}

std::optional<FileLock> FileLock::acquire(const std::string& path, std::string& error,
                                          std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Opened read-only and non-blocking: flock needs no write access, and a FIFO at the path
        // cannot hold the open.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = reason(errno);
            return std::nullopt;
        }
        // Wrapped at once, so every early return below closes the descriptor.
        FileLock held(fd);
        struct stat mine {};
        if (::fstat(fd, &mine) != 0) {
            error = reason(errno);
            return std::nullopt;
        }
        if (!S_ISREG(mine.st_mode)) {
            error = S_ISDIR(mine.st_mode) ? reason(EISDIR) : msg::kNotRegularFile;
            return std::nullopt;
        }
        // LOCK_NB with polling every 10 ms gives a bounded wait. EINTR retries at once; other
        // errors end the attempt.
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) {
                error = reason(errno);
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                error = msg::kLockedByAnother;
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The holder before us may have put a new file in place: lock that one instead.
        struct stat now {};
        // If the path now names a different file, or stat fails, this lock is released as held
        // goes out of scope, and the loop opens the path again. The deadline is not reset.
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) return held;
    }
}

std::optional<FileLock> FileLock::acquireLockFile(const std::string& lockPath, std::string& error,
                                                  std::chrono::milliseconds patience) {
    // The lock file is created if missing with mode 0644, and O_NOFOLLOW refuses a link as the
    // last component. The descriptor is closed at once, and acquire reopens the file by path.
    const int fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = reason(errno);
        return std::nullopt;
    }
    ::close(fd);
    return acquire(lockPath, error, patience);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

// Closing the old descriptor first releases any lock this object held.
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace ql480::platform
