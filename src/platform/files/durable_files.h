#pragma once
// File work that must survive a power cut and other programs: syncing, durable whole-file
// replacement, advisory locks, and looking at what a path names before opening it. Standard
// C++ and POSIX only, so the window, the command line, the simulator and the tests share it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ql480::platform {

// ---- what a path names ------------------------------------------------------------------

struct PathFacts {
    enum class Kind { Missing, Regular, Directory, Fifo, CharDevice, BlockDevice, Socket, Other };
    Kind kind = Kind::Missing;
    bool link = false;  // the path itself is a symbolic link (the other facts are its target's)
    std::uint64_t size = 0;
    std::uint64_t device = 0, inode = 0;
    unsigned mode = 0;  // permission bits
    std::string error;  // why it could not be examined (other than that it does not exist)
};

// Looks at `path` (a final symbolic link followed) without opening it.
PathFacts examinePath(const std::string& path);

// True when the calling user may not write the file: write access is denied, or, for root (whom
// the permission bits do not stop), the file has no write bit at all.
bool isReadOnlyFile(const std::string& path);

// True when both paths name the same file (same device and inode); false when either is missing.
bool sameFile(const std::string& a, const std::string& b);

// ---- syncing ----------------------------------------------------------------------------

// Flushes an open file to the disk (fsync); false when it could not.
bool syncDescriptor(int fd);
// Flushes a file or a folder, opened by path, to the disk; false when it could not.
bool syncPath(const std::string& path);

// ---- reading ------------------------------------------------------------------------------

struct ReadResult {
    PathFacts facts;                  // of the file opened (or of the path when it was not opened)
    std::vector<std::uint8_t> bytes;  // at most the limit asked for, from the offset asked for
    std::string error;                // why it was not read; empty when it was
};

// Reads part of a regular file. Anything else (a FIFO, a device, a folder) is reported by its
// kind without being read, and opening never waits on a FIFO. With `followLink` false a path
// that is itself a symbolic link is refused.
ReadResult readRegularFile(const std::string& path, std::uint64_t offset, std::size_t limit,
                           bool followLink = true);

// ---- durable replacement ----------------------------------------------------------------

struct ReplaceOptions {
    // A path that is a symbolic link: true replaces the file it points to; false replaces the
    // link itself and never writes through it.
    bool followLink = true;
    // Sync the new file and the folder. Off only for scratch state that need not survive a crash.
    bool sync = true;
};

// Replaces `path` (a regular file, or none) with `bytes`: written to a fresh hidden file beside
// it (".NAME.tmp-PID-XXXXXX", created exclusively), given the owner, group and mode of the file
// it replaces, synced, renamed into place, and the folder synced. Hidden temporary files of this
// naming that an interrupted save left beside it are removed. On failure the target is untouched.
// Empty when done, else why not.
std::string replaceFileDurably(const std::string& path, std::span<const std::uint8_t> bytes,
                               ReplaceOptions options = {});

// True when `name` is a temporary file that replaceFileDurably made for `target` and whose writer
// has gone (its process no longer runs, or the file is over an hour old).
bool isStaleTemporaryFile(const std::string& folder, const std::string& name, const std::string& target);

// ---- advisory locks -----------------------------------------------------------------------

// An exclusive flock() on a regular file, held until destroyed. Because a durable replacement
// puts a new file in place, the lock is taken on the file the path names once it is held: a
// holder that finds the path replaced meanwhile locks the new file instead.
class FileLock {
public:
    // Waits up to `patience` for another holder; nullopt with `error` set when the lock cannot
    // be had (or the path is not a regular file).
    static std::optional<FileLock> acquire(const std::string& path, std::string& error,
                                           std::chrono::milliseconds patience = std::chrono::seconds(30));
    // The same on a lock file of its own (made when missing, never followed when it is a link),
    // for data that has no file yet or whose file is replaced on every save.
    static std::optional<FileLock> acquireLockFile(const std::string& lockPath, std::string& error,
                                                   std::chrono::milliseconds patience = std::chrono::seconds(30));
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace ql480::platform
