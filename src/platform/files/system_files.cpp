/*
 * Puts the POSIX helpers of durable_files behind the core's FileSystem interface. PathFacts kinds
 * are translated to FileKind, and each FileLock is wrapped in a FileHold, so the core holds a lock
 * through a unique_ptr and releases it by destroying that hold. replace always uses the default
 * options: a final link is followed, and both file and folder are synced.
 */
#include "platform/files/system_files.h"

#include "platform/files/durable_files.h"

namespace ql480::platform {

namespace {

// FIFOs, devices, sockets and Other all become FileKind::Other.
FileKind fileKind(PathFacts::Kind k) {
    switch (k) {
        case PathFacts::Kind::Missing: return FileKind::Missing;
        case PathFacts::Kind::Regular: return FileKind::Regular;
        case PathFacts::Kind::Directory: return FileKind::Directory;
        default: return FileKind::Other;
    }
}

// Owns a moved-in FileLock; destroying the hold closes its descriptor and releases the lock.
class HeldLock : public FileHold {
public:
    explicit HeldLock(FileLock lock) : lock_(std::move(lock)) {}

private:
    FileLock lock_;
};

}  // namespace

FileFacts SystemFileSystem::facts(const std::string& path) {
    const PathFacts p = examinePath(path);
    FileFacts f;
    f.kind = fileKind(p.kind);
    f.size = p.size;
    f.error = p.error;
    // Read-only is asked only for regular files; every other kind reports false.
    f.readOnly = f.kind == FileKind::Regular && isReadOnlyFile(path);
    return f;
}

FileContent SystemFileSystem::read(const std::string& path, std::uint64_t offset, std::size_t limit) {
    ReadResult r = readRegularFile(path, offset, limit);
    FileContent c;
    c.kind = fileKind(r.facts.kind);
    c.length = r.facts.size;
    c.bytes = std::move(r.bytes);
    c.error = std::move(r.error);
    return c;
}

std::string SystemFileSystem::replace(const std::string& path, std::span<const std::uint8_t> bytes) {
    return replaceFileDurably(path, bytes);
}

std::unique_ptr<FileHold> SystemFileSystem::lock(const std::string& path, std::string& error) {
    auto held = FileLock::acquire(path, error);
    if (!held) return nullptr;
    return std::make_unique<HeldLock>(std::move(*held));
}

std::unique_ptr<FileHold> holdLockFile(const std::string& lockPath, std::string& error) {
    auto held = FileLock::acquireLockFile(lockPath, error);
    if (!held) return nullptr;
    return std::make_unique<HeldLock>(std::move(*held));
}

FileSystem& systemFileSystem() {
    // A function-local static, built on the first call and shared by every later caller.
    static SystemFileSystem files;
    return files;
}

}  // namespace ql480::platform
