#pragma once
// Table files (.tbl): the 2048-byte image with its model identifier and a 16-bit checksum in
// the last two bytes. Open runs the size, checksum and model tests; Save replaces the file whole.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "../outcome.h"
#include "file_system.h"
#include "../program_state.h"

namespace ql480 {

constexpr int kTableFileSize = 2048;
constexpr std::string_view kTableModel = "QL480";

// The program's messages, exactly as the operator sees them.
inline constexpr std::string_view kMsgFileNotExist = "This file is not exist!";
inline constexpr std::string_view kMsgFileSize = "The file size is not correct! It may be old version.";
inline constexpr std::string_view kMsgFileChecksum = "The CheckSum of the file is error! It may be old version.";
// "The [" + path + "] is not correct format, the file will discard !"
std::string badFormatMessage(const std::string& path);
// The Save As question before replacing an existing file (Yes / No).
std::string overwriteQuestion();

// The open tests, in order, over a file of `fileLength` bytes whose first bytes are `content`
// (only the first 2048 are used). On success `buffer` holds the 2048-byte image (a short file
// is zero-filled, bytes past 2048 are ignored). `path` is used in the model-test message.
Outcome testTableContent(std::uint64_t fileLength, std::span<const std::uint8_t> content,
                         bool ignoreFileCheck, const std::string& path, PagerImage& buffer);

// Open over a whole file already in memory: the tests (with s.settings.ignoreFileCheck), then
// the image is replaced and the band and channel step are selected from it. A refusal leaves
// `s` unchanged. After success the window refreshes its controls with s.refreshFromImage set
// (init_ctl) and updates its caption with captionWithPath(caption, s.tablePath).
Outcome openTableBytes(ProgramState& s, std::span<const std::uint8_t> fileBytes, const std::string& path);

// Open from disk. A missing file is refused with kMsgFileNotExist and changes nothing; once the
// file is found, s.tablePath becomes its full path (even if a test then refuses it). Anything but
// a regular file (a FIFO, a device, a folder) is refused at once without reading it, and a file
// whose size fails the size test is refused without reading it. A file that cannot be read is
// refused with a message naming the file and the reason.
Outcome openTableFile(ProgramState& s, const std::string& path, FileSystem& files);

// Save / Save As: s.tablePath becomes the full path, the checksum goes into the image's last
// two bytes and the file is replaced whole, atomically and durably (a failed save leaves an
// existing file as it was and reports why), keeping its owner, group and mode. Only a regular
// file is ever replaced; a read-only one is refused with "PATH is read-only". An image that is not
// 2048 bytes (an old-format pager read) is refused with a message and nothing is written or
// changed but s.tablePath.
Outcome saveTableFile(ProgramState& s, const std::string& path, FileSystem& files);

// Why `path` may not be replaced by a save (not a regular file, read-only), as the refusal the
// save gives; done when it may. `full` is the path as messages name it.
Outcome replaceableTableFile(const std::string& full, FileSystem& files);

// The full path the program shows and remembers for `path`.
std::string fullTablePath(const std::string& path);

// Window caption after a load or save: the path replaces the text after the first "[",
// or " - [path]" is appended when there is none.
std::string captionWithPath(const std::string& caption, const std::string& path);

}  // namespace ql480
