/*
 * Implements the Pager menu operations over the USB link: read, write, verify and the firmware
 * check. Each operation reads a range into the link's read buffer, which is indexed by absolute
 * pager address, then checks it or compares it with state.image. prepareImageForWrite runs the
 * pager checks and image fix-ups that come before any write, and it serves both the per-range and
 * the per-byte readers. Write and Verify convert the text areas to the pager's characters first
 * and convert them back afterwards. Every failure sets link.transferFailed.
 */
#include "core/link/transfer.h"

#include <algorithm>
#include <array>

#include "core/editor/image_check.h"
#include "core/editor/numeric.h"
#include "core/image/address_map.h"
#include "core/image/band_recognition.h"

namespace ql480 {

namespace {

// Pager-side positions the national variants replace, and the PC character each language
// puts there (0 = no pair).
constexpr std::array<std::uint8_t, 11> kPagerCodes = {35, 64, 91, 92, 93, 94, 96, 123, 124, 125, 126};
// Column i of pc pairs with kPagerCodes[i], and a zero entry means the language has no pair there.
struct CharsetRow {
    int language;
    std::array<std::uint8_t, 11> pc;
};
constexpr std::array<CharsetRow, 5> kCharsets = {{
    {5, {161, 0, 199, 209, 186, 170, 191, 231, 241, 220, 252}},
    {6, {163, 224, 176, 231, 167, 0, 0, 233, 249, 232, 175}},
    {8, {0, 167, 196, 214, 220, 0, 0, 228, 246, 252, 223}},
    {11, {0, 167, 198, 216, 197, 0, 0, 230, 248, 229, 175}},
    {15, {163, 200, 196, 214, 197, 220, 233, 228, 246, 229, 252}},
}};

// Returns null for any language code without a row; callers then leave characters unchanged.
const CharsetRow* charsetFor(int code) {
    for (const auto& row : kCharsets)
        if (row.language == code) return &row;
    return nullptr;
}

struct Area {
    int first, last;
};
// Inclusive address ranges; convertTextAreas clips them to the image size.
constexpr std::array<Area, 3> kTextAreas = {{{256, 875}, {952, 991}, {1344, 1983}}};

template <typename F>
void convertTextAreas(PagerImage& image, F convert) {
    // An image too short to hold the language field is left untouched.
    if (image.size() <= addr::kTextLanguage) return;
    const int code = image.getField(addr::kTextLanguage, 0, 4);
    if (!charsetFor(code)) return;
    for (const Area& a : kTextAreas)
        for (int i = a.first; i <= a.last && i < image.size(); ++i) image[i] = convert(code, image[i]);
}

// Takes a 1-based start, like BASIC's Mid. A start past the end gives an empty string, and substr
// clips count at the end.
std::string mid(const std::string& s, std::size_t start1, std::size_t count) {
    if (start1 - 1 >= s.size()) return {};
    return s.substr(start1 - 1, count);
}

void fail(ProgramState& s) { s.link.transferFailed = true; }

}  // namespace

// Zero entries are skipped, so a PC character 0 is never mapped. The first matching column wins.
std::uint8_t toPagerChar(int code, std::uint8_t pc) {
    if (const CharsetRow* row = charsetFor(code))
        for (std::size_t i = 0; i < kPagerCodes.size(); ++i)
            if (row->pc[i] != 0 && row->pc[i] == pc) return kPagerCodes[i];
    return pc;
}

// Maps back only the pager positions whose column has a nonzero PC character.
std::uint8_t fromPagerChar(int code, std::uint8_t pager) {
    if (const CharsetRow* row = charsetFor(code))
        for (std::size_t i = 0; i < kPagerCodes.size(); ++i)
            if (kPagerCodes[i] == pager && row->pc[i] != 0) return row->pc[i];
    return pager;
}

void to_pager_charset(PagerImage& image) { convertTextAreas(image, toPagerChar); }
void from_pager_charset(PagerImage& image) { convertTextAreas(image, fromPagerChar); }

// ---- guarded write -------------------------------------------------------------------

bool prepareImageForWrite(ProgramState& state, Operator& op, const TransferHooks& hooks,
                          const ReadPagerBytes& read, PrepareFor purpose) {
    PagerImage& image = state.image;
    // Write refusals add the "nothing written" line; Verify shows only the text. Either way the
    // transfer is marked failed.
    const auto refuse = [&](const std::string& text, Icon icon) {
        if (purpose == PrepareFor::Write) op.refusal(text, icon, kNothingWritten);
        else op.message(text, icon);
        fail(state);
        return false;
    };
    // The identity and the firmware byte in one read, before anything is written.
    const auto head = read(addr::kIdentity, addr::kFirmwareVersion);
    // The reader has already reported a failed read; a buffer too short to contain the firmware
    // byte is also treated as a failure.
    if (!head || head->size() <= static_cast<std::size_t>(addr::kFirmwareVersion)) {
        fail(state);
        return false;
    }
    // A 2048-byte image fits a current-format QL480 only.
    const std::string identity = pagerIdentity(*head);
    // The identity must begin with QL480 and its software field must be 500 or more.
    if (identity.substr(0, 5) != "QL480" || !isCurrentFormat(identity))
        return refuse(notQl480Message(identity), Icon::Exclamation);
    const std::uint8_t version = (*head)[addr::kFirmwareVersion];
    // A firmware byte below 50, or equal to 255, counts as legacy firmware.
    state.editor.legacyFirmware = version < 50 || version == 255;
    // The firmware byte is the pager's own: the image takes it, so the write leaves it.
    image[addr::kFirmwareVersion] = version;
    if (hooks.recomputeSynthesizer) {
        Outcome o = hooks.recomputeSynthesizer(state);
        // Writing synthesizer values that do not suit the pager's firmware would leave it
        // deaf: a refused recomputation stops the write.
        if (!o.ok) {
            // An empty message means the refusal was already reported, so the function fails
            // without a second message.
            if (o.message.empty()) {
                fail(state);
                return false;
            }
            return refuse(o.message, o.icon);
        }
    }
    state.link.transferFailed = false;
    // Bytes 12..13 are read but not used; a pager that no longer answers stops the write here.
    if (!read(12, 13)) {
        fail(state);
        return false;
    }
    // The marker is set before the checksum so that the stored checksum covers it.
    image[addr::kProgrammedMarker] = 1;
    storeChecksum(image, pagerChecksum(image));
    return true;
}

bool prepareImageForWrite(ProgramState& state, Operator& op, const TransferHooks& hooks,
                          const ReadPagerByte& readByte, PrepareFor purpose) {
    ReadPagerBytes read = [&](int first, int last) -> std::optional<std::vector<std::uint8_t>> {
        // The buffer is indexed by absolute address, like the link's read buffer, so the caller
        // can index it the same way. It stops at the first byte that fails.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(last + 1), 0);
        for (int a = first; a <= last; ++a) {
            auto b = readByte(a);
            if (!b) return std::nullopt;
            buffer[static_cast<std::size_t>(a)] = *b;
        }
        return buffer;
    };
    return prepareImageForWrite(state, op, hooks, read, purpose);
}

KeepEditorState::~KeepEditorState() {
    // Copies the link's fields from the live state into the saved copy, then restores the whole
    // saved state. The editor's image and flags return, while the transfer's link results survive.
    kept_.link.readBuffer = std::move(state_.link.readBuffer);
    kept_.link.transferFailed = state_.link.transferFailed;
    kept_.link.programmerPort = state_.link.programmerPort;
    kept_.link.adapterCount = state_.link.adapterCount;
    state_ = std::move(kept_);
}

namespace {

ReadPagerBytes usbReader(UsbLink& link) {
    // Captures the link by reference, so the reader must not outlive it. Each call returns a copy
    // of the read buffer.
    return [&link](int first, int last) -> std::optional<std::vector<std::uint8_t>> {
        if (!usb_read_range(link, first, last)) return std::nullopt;
        return link.state.link.readBuffer;
    };
}

}  // namespace

bool usb_writeall(Transfer& t, int first, int last) {
    ProgramState& s = t.link.state;
    if (!prepareImageForWrite(s, t.link.op, t.hooks, usbReader(t.link))) return false;
    const bool ok = usb_write_range(t.link, s.image, first, last);
    // Reached only after the checks passed, so the flag reflects the write alone.
    s.link.transferFailed = !ok;
    return ok;
}

// ---- read ----------------------------------------------------------------------------

std::string pagerIdentity(const std::vector<std::uint8_t>& buffer) {
    std::string id;
    // Stops at the end of the buffer, at the first byte outside 32..127, or at the identity
    // length, whichever comes first.
    for (int a = addr::kIdentity; a < addr::kIdentity + addr::kIdentityLength; ++a) {
        if (a >= static_cast<int>(buffer.size())) break;
        const std::uint8_t b = buffer[static_cast<std::size_t>(a)];
        if (b < 32 || b >= 128) break;
        id.push_back(static_cast<char>(b));
    }
    return id;
}

bool isCurrentFormat(const std::string& identity) {
    // Joins 1-based character 11 with characters 13..14. For example, "5" and "00" give "500",
    // which passes the test (at least 500).
    const std::string number = mid(identity, 11, 1) + mid(identity, 13, 2);
    auto v = numericValue(number);
    return v && *v >= 500;
}

std::string notQl480Message(const std::string& identity) {
    return "This pager is not QL480 !\r\n\r\nIt is " + mid(identity, 1, 5) + " ( PCB " + mid(identity, 6, 4) +
           ", Software " + mid(identity, 10, 5) + " )";
}

std::string wrongDataMessage(int code) {
    return "The data in this pager is wrong!(Error Code = " + std::to_string(code) + ")";
}

bool usb_readall(Transfer& t, int first, int& last) {
    UsbLink& link = t.link;
    ProgramState& s = link.state;
    s.link.transferFailed = false;
    // Only the identity is read first, so a foreign pager is refused before the full range is
    // read.
    if (!usb_read_range(link, addr::kIdentity, addr::kIdentity + addr::kIdentityLength - 1)) {
        fail(s);
        return false;
    }
    const std::string identity = pagerIdentity(s.link.readBuffer);
    if (identity.substr(0, 5) != "QL480") {
        link.op.message(notQl480Message(identity), Icon::Exclamation);
        fail(s);
        return false;
    }
    const bool current = isCurrentFormat(identity);
    link.op.progress(last - 16, first, ProgressColour::Purple);
    link.op.status("Reading Now.......");
    link.op.pumpEvents();
    // An old-format pager is read only up to kOldSize - 1, and the caller sees the reduced bound
    // through the last parameter.
    if (!current) last = PagerImage::kOldSize - 1;
    if (!usb_read_range(link, first, last)) {
        fail(s);
        return false;
    }
    PagerImage read(s.link.readBuffer);
    if (current && read.size() >= 2) {
        const std::uint16_t a = pagerChecksum(read);
        const std::uint16_t b = pagerChecksumFirmwareBlank(read);
        const std::uint8_t low = read[read.last()];
        const std::uint8_t high = read[read.last() - 1];
        // Each checksum byte may match either of the two checksums on its own; the high byte is at
        // last-1 and the low byte at last. Old-format reads skip this check.
        const bool lowOk = low == (a & 0xFF) || low == (b & 0xFF);
        const bool highOk = high == (a >> 8) || high == (b >> 8);
        if (!lowOk || !highOk) {
            link.op.message("CheckSum Error!", Icon::None);
            fail(s);
            return false;
        }
    }
    // The editor's image is replaced only after the identity and checksum have passed.
    s.image = std::move(read);
    link.op.message("Read success!", Icon::None);
    selectBandFromImage(s);
    from_pager_charset(s.image);
    // Whether the editor can show the image is decided by the image alone, whoever refreshes.
    const int check = validateImage(s.image);
    s.editor.imageCheckCode = 0;
    if (t.hooks.refreshControls) {
        s.editor.refreshingFromImage = true;
        t.hooks.refreshControls(s);
        s.editor.refreshingFromImage = false;
    }
    s.editor.imageCheckCode = check;
    if (s.editor.imageCheckCode != 0) {
        link.op.message(wrongDataMessage(s.editor.imageCheckCode), Icon::None);
        // Bad data leaves a blank normal-size image, and the controls are refreshed again to show
        // it.
        s.image = PagerImage(PagerImage::kNormalSize);
        if (t.hooks.refreshControls) t.hooks.refreshControls(s);
        fail(s);
        return false;
    }
    return true;
}

// ---- verify, series ------------------------------------------------------------------

bool usb_verify(Transfer& t, int first, int last) {
    UsbLink& link = t.link;
    ProgramState& s = link.state;
    link.op.progress(last - 16, first, ProgressColour::Purple);
    link.op.status("Verifying Now.....");
    link.op.pumpEvents();
    if (!usb_read_range(link, first, last)) {
        fail(s);
        return false;
    }
    for (int a = first; a <= last; ++a) {
        const bool inImage = a < s.image.size();
        // An address beyond the image counts as a mismatch. The first difference ends the
        // comparison.
        if (!inImage || s.image[a] != s.link.readBuffer[static_cast<std::size_t>(a)]) {
            link.op.message("Verify Error!", Icon::None);
            fail(s);
            return false;
        }
    }
    link.op.message("Verify Success!", Icon::None);
    return true;
}

bool writeAndVerify(Transfer& t) {
    ProgramState& s = t.link.state;
    s.link.transferFailed = false;
    usb_writeall(t, 0, s.image.last());
    // Verification runs only when the write did not set the failure flag.
    if (!s.link.transferFailed) usb_verify(t, 0, s.image.last());
    if (s.link.transferFailed) return false;
    // The capcodes are increased only after a verified write; flag 1 increases index 0 and flag 2
    // increases index 1.
    if (t.hooks.increaseCapcode) {
        if (s.link.autoIncrease1) t.hooks.increaseCapcode(s, t.link.op, 0);
        if (s.link.autoIncrease2) t.hooks.increaseCapcode(s, t.link.op, 1);
    }
    return true;
}

bool writeCommand(Transfer& t) {
    ProgramState& s = t.link.state;
    to_pager_charset(s.image);
    const bool ok = writeAndVerify(t);
    // The image is converted back whatever the result, so the editor keeps PC characters.
    from_pager_charset(s.image);
    return ok;
}

bool verifyCommand(Transfer& t) {
    ProgramState& s = t.link.state;
    to_pager_charset(s.image);
    s.link.transferFailed = false;
    const bool ok = usb_verify(t, 0, s.image.last());
    from_pager_charset(s.image);
    return ok;
}

bool verifyAsWritten(Transfer& t) {
    ProgramState& s = t.link.state;
    // keep restores the editor's image when it goes out of scope, so the converted and prepared
    // image never needs converting back here.
    const KeepEditorState keep(s);
    to_pager_charset(s.image);
    bool ok = prepareImageForWrite(s, t.link.op, t.hooks, usbReader(t.link), PrepareFor::Verify);
    if (ok) {
        s.link.transferFailed = false;
        ok = usb_verify(t, 0, s.image.last());
    }
    return ok;
}

bool readCommand(Transfer& t) {
    // Always ask for a whole image: after an old-format read the editor's image is shorter,
    // and a current pager read to that bound would fail its checksum test.
    int last = PagerImage::kNormalSize - 1;
    const bool ok = usb_readall(t, 0, last);
    // The hook is called even when the read fails.
    t.link.state.editor.channelStepVisible = false;  // the step selector is hidden after every read
    return ok;
}

// ---- firmware ------------------------------------------------------------------------

std::string firmwareVersionText(std::uint8_t byte) {
    std::string text = "Version = ";
    // For example, 55 gives "Version = 5.5", while a byte below 10, such as 7, gives "Version =
    // .7".
    if (byte >= 10) text += std::to_string(byte / 10);
    text += "." + std::to_string(byte % 10);
    return text;
}

std::optional<std::uint8_t> checkFirmware(Transfer& t) {
    if (!usb_read_range(t.link, addr::kFirmwareVersion, addr::kFirmwareVersion)) {
        fail(t.link.state);
        return std::nullopt;
    }
    // The read buffer is indexed by absolute address, so the single byte sits at kFirmwareVersion.
    const std::uint8_t b = t.link.state.link.readBuffer[addr::kFirmwareVersion];
    t.link.op.message(firmwareVersionText(b), Icon::None);
    return b;
}

}  // namespace ql480
