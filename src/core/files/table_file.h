#pragma once
// Table files (.tbl): the image of a pager model's full size (2048 bytes for the QL480) with
// its model identifier and a 16-bit checksum in the last two bytes. Open runs the size, checksum and model tests; Save replaces the file whole.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "core/outcome.h"
#include "core/files/file_system.h"
#include "core/program_state.h"

namespace ql480 {

// "The [" + path + "] is not correct format, the file will discard !"
std::string badFormatMessage(const std::string& path);
// The Save As question before replacing an existing file (Yes / No).
std::string overwriteQuestion();

// The open tests of a table file of `pager`, in order, over a file of `fileLength` bytes whose
// first bytes are `content` (only the first pager.size are used). On success `buffer` holds the
// full-size image (a short file is zero-filled, bytes past the size are ignored). `path` is
// used in the model-test message.
Outcome testTableContent(const model::PagerModel& pager, std::uint64_t fileLength,
                         std::span<const std::uint8_t> content, bool ignoreFileCheck, const std::string& path,
                         PagerImage& buffer);

// Open over a whole file already in memory: the tests (with s.settings.ignoreFileCheck), then
// the image is replaced and the band and channel step are selected from it. A refusal leaves
// `s` unchanged. After success the window refreshes its controls with s.editor.refreshingFromImage set
// (refreshFromImage) and updates its caption with captionWithPath(caption, s.tablePath).
Outcome openTableBytes(ProgramState& s, std::span<const std::uint8_t> fileBytes, const std::string& path);

// Open from disk. A refusal changes nothing (neither the image nor s.tablePath): a missing
// file is refused with msg::kFileNotExist; anything but a regular file (a FIFO, a device, a
// folder) at once without reading it, and a file whose size fails the size test without
// reading it; a file that cannot be read with a message naming the file and the reason.
// On success s.tablePath becomes the file's full path.
Outcome openTableFile(ProgramState& s, const std::string& path, FileSystem& files);

// Save / Save As: the checksum goes into the image's last two bytes and the file is replaced
// whole, atomically and durably, keeping its owner, group and mode; then s.tablePath becomes
// the full path. A failed save leaves an existing file and s.tablePath as they were and
// reports why. Only a regular file is ever replaced; a read-only one is refused with "PATH is
// read-only". An image that is not 2048 bytes (an old-format pager read) is refused with a
// message and nothing is written or changed.
Outcome saveTableFile(ProgramState& s, const std::string& path, FileSystem& files);

// Why `path` may not be replaced by a save (not a regular file, read-only), as the refusal the
// save gives; done when it may. `full` is the path as messages name it.
Outcome replaceableTableFile(const std::string& full, FileSystem& files);

// The refusal of the table file the window loads at start-up, naming it:
// "The file [" + path + "] was not loaded at start-up:" CR LF and the refusal's own text.
std::string startupTableRefusal(const std::string& path, const std::string& refusal);

// The full path the program shows and remembers for `path`.
std::string fullTablePath(const std::string& path);

// Window caption after a load or save: the path replaces the text after the first "[",
// or " - [path]" is appended when there is none. An empty path (no file holds the image)
// takes the path and its " - [" away.
std::string captionWithPath(const std::string& caption, const std::string& path);

}  // namespace ql480
