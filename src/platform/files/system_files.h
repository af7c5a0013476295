#pragma once
// The operating system's files behind the core's FileSystem interface.
#include "core/files/file_system.h"

namespace ql480::platform {

class SystemFileSystem : public FileSystem {
public:
    FileFacts facts(const std::string& path) override;
    FileContent read(const std::string& path, std::uint64_t offset, std::size_t limit) override;
    std::string replace(const std::string& path, std::span<const std::uint8_t> bytes) override;
    std::unique_ptr<FileHold> lock(const std::string& path, std::string& error) override;
};

// Holds FileLock::acquireLockFile(lockPath) as the core's FileHold; nullptr with `error` set
// when it cannot be had.
std::unique_ptr<FileHold> holdLockFile(const std::string& lockPath, std::string& error);

// The one the programs use.
FileSystem& systemFileSystem();

}  // namespace ql480::platform
