#pragma once
// The Pager menu's operations over any programmer board: the guarded write with its
// verification and the capcode auto-increase, Verify, Read with the checks of what it read,
// and the firmware check. Messages, progress and status go to the operator; a failure is
// reported there and leaves state.link.transferFailed set.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/operator.h"
#include "core/program_state.h"
#include "core/link/pager_charset.h"
#include "core/link/programmer_board.h"

namespace ql480 {

// What the transfer asks of the editor. The window passes its own handlers (which also
// update its controls); defaultTransferHooks() uses the core rules alone.
struct TransferHooks {
    // Recomputes the synthesizer fields for the firmware generation (applyFrequencyEntry).
    std::function<Outcome(ProgramState&)> recomputeSynthesizer;
    // Refreshes every control from the image. Whether a read image is kept is decided by its
    // checks (validateImage), not by the refresh.
    std::function<void(ProgramState&)> refreshControls;
    // Increases capcode index+1 by one, reporting a refusal itself.
    std::function<void(ProgramState&, Operator&, int index)> increaseCapcode;
    // Called after the steps before a write, just before the first write block: false stops
    // the write with nothing sent (the hook has told the operator why).
    std::function<bool(ProgrammerBoard&)> beforeFirstBlock;
    // Called once every block of a write went out, before the read-back.
    std::function<void()> afterLastBlock;
};

TransferHooks defaultTransferHooks();
// The editor's rules without the increase: a production run hands out the capcodes itself.
TransferHooks productionTransferHooks();

// "This pager is not QL480 !" ... " )"
std::string notQl480Message(const model::PagerModel& pager, const std::string& identity);
// "Version = 5.5" for the byte 55.
std::string firmwareVersionText(std::uint8_t byte);
// "The data in this pager is wrong!(Error Code = n)"
std::string wrongDataMessage(int code);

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

class TransferWorkflow {
public:
    TransferWorkflow(ProgrammerBoard& board, Operator& op, TransferHooks hooks = defaultTransferHooks())
        : board_(board), op_(op), hooks_(std::move(hooks)) {}

    // Write: the text areas go to the pager's characters, the pager is written and verified,
    // the text areas come back, then the capcodes marked for auto-increase
    // (state.link.autoIncrease1/2) are increased. True when written and verified.
    bool write(ProgramState& state);
    // One pager whose text areas are already in the pager's characters: the steps before a
    // write (pager identity, firmware byte, synthesizer, marker, checksum), the write, its
    // verification, then the increase. The image keeps what the steps before the write set.
    // An old-format pager takes an old-format image only (0..2015, checksum at 2014..2015);
    // a current one a current image only.
    bool writeAndVerify(ProgramState& state);
    // Compares the pager with the image as a write of it left it: the text areas in the
    // pager's characters, then the steps before a write, taking the identity and firmware
    // byte from the pager's read-back. The editor's image and flags are left as they were.
    bool verifyAsWritten(ProgramState& state);
    // Compares the pager with the image itself (text areas converted for the comparison),
    // up to the last address of the image's memory format.
    bool verify(ProgramState& state);
    // Reads a pager into state.image (0..2047, or 0..2015 for an old pager) with its checks;
    // a refused pager leaves the image as it was, or empties it when the image's own check
    // refuses what was read.
    bool read(ProgramState& state);
    // Reads address 1113 and shows its version; nullopt when the read failed (reported).
    std::optional<std::uint8_t> checkFirmware(ProgramState& state);

private:
    enum class PrepareFor { Write, Verify };
    // The steps before a write, on the pager's identity and firmware byte in `pagerBytes`
    // (indexed by address): refuses a pager the image does not fit.
    bool prepare(ProgramState& state, PrepareFor purpose, const std::vector<std::uint8_t>& pagerBytes);
    bool verifyRange(ProgramState& state, int first, int last);
    bool readChecked(ProgramState& state);
    bool failed(ProgramState& state);

    ProgrammerBoard& board_;
    Operator& op_;
    TransferHooks hooks_;
};

}  // namespace ql480
