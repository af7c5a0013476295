/*
 * Keeps one journal file open in append mode under an exclusive flock for the life of the
 * JournalFile object. open() must come first: it creates or opens the file, locks it, reads all of
 * it into contents_, and cuts off a partial last line. append() then writes each line and syncs it
 * with fdatasync. The lock belongs to the descriptor, so it ends when the object is destroyed.
 */
#include "platform/journal_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/files/durable_files.h"

namespace ql480::platform {

bool syncFolderOf(const std::string& path) {
    return syncPath(std::filesystem::absolute(path).parent_path().string());
}

JournalFile::~JournalFile() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

Outcome JournalFile::open(const std::string& path) {
    path_ = path;
    struct stat st{};
    // Existence is noted before open can create the file, so only a new file costs a sync of
    // itself and its folder.
    const bool existed = ::stat(path.c_str(), &st) == 0;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) return Outcome::refused("cannot open the journal " + path + ": " + std::strerror(errno));
    // Non-blocking: a second run is refused at once instead of waiting for the lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK) return Outcome::refused("the journal " + path + " is in use by another run");
        return Outcome::refused("cannot lock the journal " + path + ": " + std::strerror(err));
    }
    if (!existed && (!syncDescriptor(fd_) || !syncFolderOf(path)))
        return Outcome::refused("cannot sync the journal " + path + ": " + std::strerror(errno));
    std::string text;
    char buf[65536];
    // pread ignores the position that O_APPEND uses and reads the whole file in 64 KiB pieces.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
        if (n < 0) return Outcome::refused("cannot read the journal " + path + ": " + std::strerror(errno));
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    // A line the crash cut short never happened: drop it, so the next line starts clean.
    const std::size_t end = text.rfind('\n');
    // Example: "a\nb" keeps 2 bytes; text with no newline at all keeps 0, which empties the file.
    const std::size_t keep = end == std::string::npos ? 0 : end + 1;
    if (keep != text.size()) {
        if (::ftruncate(fd_, static_cast<off_t>(keep)) != 0 || !syncDescriptor(fd_))
            return Outcome::refused("cannot repair the journal " + path + ": " + std::strerror(errno));
        text.resize(keep);
    }
    contents_ = std::move(text);
    return Outcome::done();
}

bool JournalFile::append(const std::string& line) {
    if (fd_ < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes ends with false rather than looping.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // fdatasync flushes the data together with the size change, which is what an appended line
    // needs.
    return ::fdatasync(fd_) == 0;
}

}  // namespace ql480::platform
