#pragma once
// The Pager menu's operations over the programmer link: guarded write, read with its checks
// and repairs, verify, series writing with capcode auto-increase, the national character
// conversion of the text areas, and the firmware check.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/link/usb_link.h"

namespace ql480 {

// What the transfer asks of the editor. The window passes its own handlers (which also
// update its controls); defaultTransferHooks() uses the core rules alone.
struct TransferHooks {
    // Recomputes the synthesizer fields for the firmware generation (applyFrequencyEntry).
    std::function<Outcome(ProgramState&)> recomputeSynthesizer;
    // Refreshes every control from the image (init_ctl). Whether a read image is kept is
    // decided by its checks (validateImage), not by the refresh.
    std::function<void(ProgramState&)> refreshControls;
    // Increases capcode index+1 by one (set_capcode), reporting a refusal itself.
    std::function<void(ProgramState&, Operator&, int index)> increaseCapcode;
};

TransferHooks defaultTransferHooks();

struct Transfer {
    UsbLink& link;
    TransferHooks hooks;
};

// ---- text areas ----------------------------------------------------------------------

// PC character -> pager code (and back) of the text areas 256..875, 952..991, 1344..1983 by
// the language code in the low four bits of address 58. Other codes leave the text as it is.
void to_pager_charset(PagerImage& image);
void from_pager_charset(PagerImage& image);
// The pager code a PC character becomes for language `code` (the character itself when none).
std::uint8_t toPagerChar(int code, std::uint8_t pc);
std::uint8_t fromPagerChar(int code, std::uint8_t pager);

// ---- guarded write -------------------------------------------------------------------

// Reads bytes first..last of the pager; nullopt when the read failed (already reported).
using ReadPagerBytes = std::function<std::optional<std::vector<std::uint8_t>>(int first, int last)>;
// Reads one byte of the pager; nullopt when the read failed (already reported).
using ReadPagerByte = std::function<std::optional<std::uint8_t>(int address)>;

// Shown with a refusal of the steps before a write: the pager was left as it was.
inline constexpr char kNothingWritten[] = "Nothing was written to the pager.";

// What the steps before a write serve: a write, or a verification against the image as a
// write of it leaves the pager (no "Nothing was written" line there).
enum class PrepareFor { Write, Verify };

// The steps before a write, common to both links: addresses 993..1113 are read in one go; a
// pager that is not a current-format QL480 is refused as Read refuses it; the pager's
// firmware byte (1113) decides LegacyFirmware and is copied into the image whatever its
// value, so a write never changes it; the synthesizer is recomputed for it; addresses 12..13
// are read; the "programmed" marker (992) is set and the pager checksum stored in the last
// two bytes. False (TransferFailed set) when a read failed or the pager or the recomputation
// was refused; nothing has been written then.
bool prepareImageForWrite(ProgramState& state, Operator& op, const TransferHooks& hooks,
                          const ReadPagerBytes& read, PrepareFor purpose = PrepareFor::Write);
// The same over a link that reads one byte at a time.
bool prepareImageForWrite(ProgramState& state, Operator& op, const TransferHooks& hooks,
                          const ReadPagerByte& readByte, PrepareFor purpose = PrepareFor::Write);

// Keeps what the steps before a write change in the editor (the image, the firmware
// generation, the frequency entry) and puts it back when it goes, leaving the link's own
// state (port, adapters, read buffer, TransferFailed) as the transfer left it: a
// verification compares with the image as a write leaves it without editing anything.
class KeepEditorState {
public:
    explicit KeepEditorState(ProgramState& state) : state_(state), kept_(state) {}
    ~KeepEditorState();
    KeepEditorState(const KeepEditorState&) = delete;
    KeepEditorState& operator=(const KeepEditorState&) = delete;

private:
    ProgramState& state_;
    ProgramState kept_;
};

bool usb_writeall(Transfer& t, int first, int last);
// Reads, checks and loads a pager. `last` drops to 2015 for an old-format pager.
bool usb_readall(Transfer& t, int first, int& last);
bool usb_verify(Transfer& t, int first, int last);

// One pager of a series (or a single write): write, verify when the write went through,
// then the capcodes marked for auto-increase. True when written and verified.
bool writeAndVerify(Transfer& t);

// The menu commands: the text areas are converted for the pager around Write and Verify
// and always converted back. True only when the pager was written and verified / matched / read.
bool writeCommand(Transfer& t);
bool verifyCommand(Transfer& t);
bool readCommand(Transfer& t);
// Compares the pager with the image as a write of it left it: the text areas in the
// pager's characters, then the pre-write steps (firmware byte, synthesizer, marker, checksum
// over those characters), reading only from the pager. The editor's image and flags are left
// as they were. The Verify of the window and of the command line.
bool verifyAsWritten(Transfer& t);

// The identity text of bytes 993..1006: characters up to the first byte below 32 or above 127.
std::string pagerIdentity(const std::vector<std::uint8_t>& buffer);
// True for a current-format pager (software field V5.00 or later).
bool isCurrentFormat(const std::string& identity);
// "This pager is not QL480 !" ... " )"
std::string notQl480Message(const std::string& identity);
// "Version = 5.5" for the byte 55.
std::string firmwareVersionText(std::uint8_t byte);
// Reads address 1113 and shows its version; nullopt when the read failed (already reported).
std::optional<std::uint8_t> checkFirmware(Transfer& t);

// "The data in this pager is wrong!(Error Code = n)"
std::string wrongDataMessage(int code);

}  // namespace ql480
