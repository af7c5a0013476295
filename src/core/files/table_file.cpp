#include "table_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "image/address_map.h"
#include "image/band_recognition.h"

namespace ql480 {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string reason(int err) { return std::generic_category().message(err); }

Outcome cannotRead(const std::string& path, const std::string& why) {
    return Outcome::refused("The file [" + path + "] cannot be read: " + why + ".", Icon::None);
}

Outcome cannotWrite(const std::string& path, const std::string& why) {
    return Outcome::refused("The file [" + path + "] cannot be written: " + why + ".", Icon::None);
}

std::uint16_t bufferChecksum(const PagerImage& buffer) {
    std::uint16_t s = 0;
    for (int a = 0; a <= kTableFileSize - 3; ++a) s = static_cast<std::uint16_t>(s + buffer[a]);
    return s;
}

}  // namespace

std::string badFormatMessage(const std::string& path) {
    return "The [" + path + "] is not correct format, the file will discard !";
}

std::string overwriteQuestion() { return "This file is arealy exist ! \r\nAre you sure overwrite this file?"; }

Outcome testTableContent(std::uint64_t fileLength, std::span<const std::uint8_t> content, bool ignoreFileCheck,
                         const std::string& path, PagerImage& buffer) {
    if (!ignoreFileCheck && fileLength != kTableFileSize) return Outcome::refused(std::string(kMsgFileSize), Icon::None);

    PagerImage b(kTableFileSize);
    const std::size_t n = std::min<std::size_t>(content.size(), kTableFileSize);
    std::copy_n(content.begin(), n, b.bytes().begin());

    const std::uint16_t sum = bufferChecksum(b);
    const bool bad = b[kTableFileSize - 1] != (sum & 0xFF) || b[kTableFileSize - 2] != (sum >> 8);
    if (bad && !ignoreFileCheck) return Outcome::refused(std::string(kMsgFileChecksum), Icon::None);

    if (b.text(addr::kIdentity, addr::kModelLength) != kTableModel)
        return Outcome::refused(badFormatMessage(path), Icon::None);

    buffer = std::move(b);
    return Outcome::done();
}

Outcome openTableBytes(ProgramState& s, std::span<const std::uint8_t> fileBytes, const std::string& path) {
    PagerImage buffer;
    Outcome o = testTableContent(fileBytes.size(), fileBytes, s.settings.ignoreFileCheck, path, buffer);
    if (!o) return o;
    s.image = std::move(buffer);
    selectBandFromImage(s);
    return o;
}

std::string fullTablePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

Outcome openTableFile(ProgramState& s, const std::string& path) {
    const std::string full = fullTablePath(path);
    std::error_code ec;
    const fs::file_status st = fs::status(full, ec);
    if (!fs::exists(st)) {
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            return cannotRead(full, ec.message());
        return Outcome::refused(std::string(kMsgFileNotExist), Icon::None);
    }
    s.tablePath = full;
    if (fs::is_directory(st)) return cannotRead(full, reason(EISDIR));

    errno = 0;
    FilePtr f(std::fopen(full.c_str(), "rb"));
    if (!f) return cannotRead(full, reason(errno));

    // The length decides the size test; only the first 2048 bytes are ever used.
    std::uint64_t length = 0;
    std::vector<std::uint8_t> content(kTableFileSize);
    std::size_t got = 0;
    while (got < content.size()) {
        const std::size_t r = std::fread(content.data() + got, 1, content.size() - got, f.get());
        if (r == 0) break;
        got += r;
    }
    if (std::ferror(f.get())) return cannotRead(full, reason(errno ? errno : EIO));
    length = got;
    if (got == content.size()) {
        // Count what lies beyond 2048 bytes without keeping it.
        char scratch[4096];
        std::size_t r;
        while ((r = std::fread(scratch, 1, sizeof scratch, f.get())) > 0) length += r;
        if (std::ferror(f.get())) return cannotRead(full, reason(errno ? errno : EIO));
    }
    content.resize(got);
    f.reset();

    PagerImage buffer;
    Outcome o = testTableContent(length, content, s.settings.ignoreFileCheck, full, buffer);
    if (!o) return o;
    s.image = std::move(buffer);
    selectBandFromImage(s);
    return o;
}

Outcome writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    if (target.filename().empty()) return cannotWrite(path, "no file name given");

    // A fresh, exclusive temporary file in the target's folder, so the rename stays on one file system.
    static unsigned counter = 0;
    fs::path temp;
    FilePtr f;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        const auto stamp = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        temp = folder / ("." + target.filename().string() + ".tmp-" + std::to_string(stamp % 1000000007ULL) + "-" +
                         std::to_string(++counter));
        errno = 0;
        f.reset(std::fopen(temp.string().c_str(), "wbx"));
        if (!f && errno != EEXIST) return cannotWrite(path, reason(errno));
    }
    if (!f) return cannotWrite(path, "no temporary file could be created beside it");

    auto fail = [&](int err) {
        f.reset();
        std::error_code ignore;
        fs::remove(temp, ignore);
        return cannotWrite(path, reason(err ? err : EIO));
    };

    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return fail(errno);
    if (std::fflush(f.get()) != 0) return fail(errno);
    if (std::fclose(f.release()) != 0) {
        const int err = errno;
        std::error_code ignore;
        fs::remove(temp, ignore);
        return cannotWrite(path, reason(err ? err : EIO));
    }

    // Keep the permissions of the file being replaced.
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::is_regular_file(old)) fs::permissions(temp, old.permissions(), ec);

    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(temp, ignore);
        return cannotWrite(path, ec.message());
    }
    return Outcome::done();
}

Outcome saveTableFile(ProgramState& s, const std::string& path) {
    const std::string full = fullTablePath(path);
    s.tablePath = full;
    if (s.image.size() != kTableFileSize)
        return Outcome::refused("The configuration holds " + std::to_string(s.image.size()) +
                                    " bytes (read from an old-format pager) and cannot be saved as a table file. "
                                    "Open a table file or read the pager again first.",
                                Icon::None);
    storeChecksum(s.image, fileChecksum(s.image));
    return writeFileAtomically(full, s.image.bytes());
}

std::string captionWithPath(const std::string& caption, const std::string& path) {
    const auto p = caption.find('[');
    if (p != std::string::npos) return caption.substr(0, p + 1) + path + "]";
    return caption + " - [" + path + "]";
}

}  // namespace ql480
