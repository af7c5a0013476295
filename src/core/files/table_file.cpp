/*
 * Opens and saves table files through FileSystem. testTableContent runs the size, checksum and
 * model tests on a scratch image, and only a passing image is moved into ProgramState. After that,
 * selectBandFromImage sets the band selectors from it. openTableFile also records the normalised
 * path in s.tablePath, while openTableBytes leaves s.tablePath alone. saveTableFile checks the
 * image size and the target, writes the checksum into the image, replaces the file, and only then
 * records the path. captionWithPath puts that path into the window caption.
 */
#include "core/files/table_file.h"
#include "core/messages.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/image/band_recognition.h"
#include "core/model/pager_model.h"

namespace ql480 {

namespace fs = std::filesystem;

namespace {

// Turns an errno code into its standard library text, so a folder gets the usual EISDIR wording.
std::string reason(int err) { return std::generic_category().message(err); }

// Read and write failures are plain refusals with no icon, naming the full path and the reason.
Outcome cannotRead(const std::string& path, const std::string& why) {
    return Outcome::refused(msg::cannotRead(path, why), Icon::None);
}

Outcome cannotWrite(const std::string& path, const std::string& why) {
    return Outcome::refused(msg::cannotWrite(path, why), Icon::None);
}

}  // namespace

std::string badFormatMessage(const std::string& path) {
    return msg::notTableFormat(path);
}

std::string startupTableRefusal(const std::string& path, const std::string& refusal) {
    return msg::notLoadedAtStartUp(path, refusal);
}

std::string overwriteQuestion() { return msg::kOverwriteQuestion; }

Outcome testTableContent(const model::PagerModel& pager, std::uint64_t fileLength,
                         std::span<const std::uint8_t> content, bool ignoreFileCheck, const std::string& path,
                         PagerImage& buffer) {
    const auto size = static_cast<std::size_t>(pager.size);
    // The size test comes first. ignoreFileCheck turns off both the size and checksum tests, but
    // the model test below always runs.
    if (!ignoreFileCheck && fileLength != size) return Outcome::refused(std::string(msg::kFileSize), Icon::None);

    PagerImage b(pager.size);
    // Copies at most pager.size bytes, so longer content is cut and shorter content fills only the
    // start of the image.
    const std::size_t n = std::min<std::size_t>(content.size(), size);
    std::copy_n(content.begin(), n, b.bytes().begin());

    const std::uint16_t sum = pager.fileChecksum(b);
    // The checksum's high byte sits just before the last byte and its low byte in the last byte.
    // For a sum of 0x1234, the image must end 0x12 0x34.
    const bool bad = b[b.last()] != (sum & 0xFF) || b[b.last() - 1] != (sum >> 8);
    if (bad && !ignoreFileCheck) return Outcome::refused(std::string(msg::kFileChecksum), Icon::None);

    const model::Identity& id = pager.identity;
    // The model name must appear exactly, case included, at the identity address, over the model
    // name's length.
    if (b.text(id.address, static_cast<int>(id.model.size())) != id.model)
        return Outcome::refused(badFormatMessage(path), Icon::None);

    // The caller's buffer is written only after every test passes, so a refusal leaves it
    // untouched.
    buffer = std::move(b);
    return Outcome::done();
}

Outcome openTableBytes(ProgramState& s, std::span<const std::uint8_t> fileBytes, const std::string& path) {
    PagerImage buffer;
    // Here the whole file is in memory, so its span size serves as the file length for the size
    // test.
    Outcome o = testTableContent(s.model(), fileBytes.size(), fileBytes, s.settings.ignoreFileCheck, path, buffer);
    if (!o) return o;
    s.image = std::move(buffer);
    selectBandFromImage(s);
    return o;
}

// Makes the path absolute and removes "." and ".." parts: "a/../b.tbl" in /home/x becomes
// "/home/x/b.tbl". If absolute() fails, the path is kept as given.
std::string fullTablePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

Outcome openTableFile(ProgramState& s, const std::string& path, FileSystem& files) {
    const std::string full = fullTablePath(path);
    // The size decides the size test; only the first pager.size bytes are ever read.
    FileContent file = files.read(full, 0, static_cast<std::size_t>(s.model().size));
    // A Missing result that carries an error text could not be examined, so it is reported with
    // that reason rather than as a file that does not exist.
    if (file.kind == FileKind::Missing) {
        if (!file.error.empty()) return cannotRead(full, file.error);
        return Outcome::refused(std::string(msg::kFileNotExist), Icon::None);
    }
    // The kind checks run before the read-error check, so a folder or device is named as such
    // whatever error reading it gave.
    if (file.kind == FileKind::Directory) return cannotRead(full, reason(EISDIR));
    if (file.kind != FileKind::Regular) return cannotRead(full, msg::kNotRegularFile);
    if (!file.error.empty()) return cannotRead(full, file.error);

    PagerImage buffer;
    // file.length is the file's real size while file.bytes holds at most pager.size bytes, so an
    // oversized file fails the size test.
    Outcome o = testTableContent(s.model(), file.length, file.bytes, s.settings.ignoreFileCheck, full, buffer);
    if (!o) return o;
    s.image = std::move(buffer);
    s.tablePath = full;
    selectBandFromImage(s);
    return o;
}

Outcome replaceableTableFile(const std::string& full, FileSystem& files) {
    // Lookup errors win over every other check. Any other error-free kind, a missing file
    // included, is not refused here.
    const FileFacts f = files.facts(full);
    if (!f.error.empty()) return cannotWrite(full, f.error);
    if (f.kind == FileKind::Directory) return cannotWrite(full, reason(EISDIR));
    if (f.kind == FileKind::Other) return cannotWrite(full, msg::kNotRegularFile);
    if (f.readOnly) return Outcome::refused(msg::readOnlyFile(full), Icon::None);
    return Outcome::done();
}

Outcome saveTableFile(ProgramState& s, const std::string& path, FileSystem& files) {
    const std::string full = fullTablePath(path);
    // An image of any other size is refused before the target is examined, so nothing is written.
    if (s.image.size() != s.model().size)
        return Outcome::refused(msg::oldFormatCannotBeSaved(s.image.size()), Icon::None);
    if (Outcome o = replaceableTableFile(full, files); !o) return o;
    storeChecksum(s.image, s.model().fileChecksum(s.image));
    // replace() returns an empty string on success and the reason text on failure.
    const std::string why = files.replace(full, s.image.bytes());
    if (!why.empty()) return cannotWrite(full, why);
    // The current file changes only with a file actually written, so that Save keeps
    // writing where the caption says.
    s.tablePath = full;
    return Outcome::done();
}

std::string captionWithPath(const std::string& caption, const std::string& path) {
    // Everything up to and including the first "[" is kept. For "Editor - [old.tbl]" with
    // "/x/new.tbl" the result is "Editor - [/x/new.tbl]".
    const auto p = caption.find('[');
    if (path.empty()) {
        // No file: the caption ends before its path and the " - " that leads to it.
        std::string bare = caption.substr(0, p);
        if (p != std::string::npos && bare.size() >= 3 && bare.compare(bare.size() - 3, 3, " - ") == 0)
            bare.resize(bare.size() - 3);
        return bare;
    }
    if (p != std::string::npos) return caption.substr(0, p + 1) + path + "]";
    // "Editor" with path "p" becomes "Editor - [p]".
    return caption + " - [" + path + "]";
}

}  // namespace ql480
