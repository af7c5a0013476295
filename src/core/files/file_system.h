#pragma once
// What table files need from the operating system beyond standard C++: reading only regular
// files, replacing a file durably, and advisory locks around a read-modify-write. The programs
// pass the platform's implementation (platform/files/system_files.h); tests may pass their own.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ql480 {

enum class FileKind { Missing, Regular, Directory, Other };

// What a path names, a symbolic link followed.
struct FileFacts {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;
    bool readOnly = false;  // this user may not write it (for root: it has no write bit)
    std::string error;      // why the path could not be examined; empty when it could
};

// Part of a file's content. A file that is not regular is reported by its kind and never read.
struct FileContent {
    FileKind kind = FileKind::Missing;
    std::uint64_t length = 0;        // the file's size
    std::vector<std::uint8_t> bytes; // the bytes read from the offset asked for
    std::string error;               // why it could not be read; empty when it was
};

// An advisory lock on one file, released when this object is destroyed.
class FileHold {
public:
    virtual ~FileHold() = default;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual FileFacts facts(const std::string& path) = 0;
    // At most `limit` bytes from `offset` of a regular file, with its length; a FIFO, a device
    // or a folder is never opened for reading.
    virtual FileContent read(const std::string& path, std::uint64_t offset, std::size_t limit) = 0;
    // Replaces a regular (or missing) file whole: a temporary file beside it, synced, given the
    // owner, group and mode of the file it replaces, renamed into place, the folder synced.
    // A symbolic link is followed. Empty when done, else why not.
    virtual std::string replace(const std::string& path, std::span<const std::uint8_t> bytes) = 0;
    // An exclusive advisory lock on the regular file `path`, waiting a while for another holder;
    // nullptr with `error` set when it cannot be had.
    virtual std::unique_ptr<FileHold> lock(const std::string& path, std::string& error) = 0;
};

}  // namespace ql480
