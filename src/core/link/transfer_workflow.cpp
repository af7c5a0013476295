#include "core/link/transfer_workflow.h"
#include "core/messages.h"

#include "core/editor/binding.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/image_check.h"
#include "core/image/address_map.h"
#include "core/image/band_recognition.h"
#include "core/model/pager_model.h"

namespace ql480 {

TransferHooks defaultTransferHooks() {
    TransferHooks h;
    h.recomputeSynthesizer = [](ProgramState& s) { return applyFrequencyEntry(s); };
    h.refreshControls = [](ProgramState& s) { refreshFromImage(s); };
    h.increaseCapcode = [](ProgramState& s, Operator& op, int index) {
        Outcome o = increaseCapcode(s.image, index);
        if (!o.ok) op.message(o.message, o.icon);
    };
    return h;
}

TransferHooks productionTransferHooks() {
    TransferHooks h = defaultTransferHooks();
    h.increaseCapcode = nullptr;
    return h;
}

// ---- identity and messages ----------------------------------------------------------------

namespace {

// The pager checksum in the last two bytes, as the pager's firmware or a write stored it.
bool checksumMatches(const model::PagerModel& pager, const PagerImage& image) {
    const std::uint16_t a = pager.pagerChecksum(image);
    const std::uint16_t b = pager.pagerChecksumFirmwareBlank(image);
    const std::uint8_t low = image[image.last()];
    const std::uint8_t high = image[image.last() - 1];
    const bool lowOk = low == (a & 0xFF) || low == (b & 0xFF);
    const bool highOk = high == (a >> 8) || high == (b >> 8);
    return lowOk && highOk;
}

// The pager checksum of addresses 0..last, stored at last-1 and last: for an old-format image
// kept in a full-size table file the pager's checksum sits before the file's padding.
void storePagerChecksum(const model::PagerModel& pager, PagerImage& image, int last) {
    if (last == image.last()) {
        storeChecksum(image, pager.pagerChecksum(image));
        return;
    }
    const auto& bytes = image.bytes();
    PagerImage head(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + last + 1));
    storeChecksum(head, pager.pagerChecksum(head));
    image[last - 1] = head[last - 1];
    image[last] = head[last];
}

}  // namespace

std::string notQl480Message(const model::PagerModel& pager, const std::string& identity) {
    const model::Identity& id = pager.identity;
    return msg::notQl480(model::textRun(identity, id.modelRun), model::textRun(identity, id.boardRun),
                         model::textRun(identity, id.softwareRun));
}

std::string wrongDataMessage(int code) {
    return msg::pagerDataWrong(code);
}

std::string firmwareVersionText(std::uint8_t byte) {
    std::string text = msg::kVersionPrefix;
    if (byte >= 10) text += std::to_string(byte / 10);
    text += "." + std::to_string(byte % 10);
    return text;
}

KeepEditorState::~KeepEditorState() {
    kept_.link.readBuffer = std::move(state_.link.readBuffer);
    kept_.link.transferFailed = state_.link.transferFailed;
    kept_.link.programmerPort = state_.link.programmerPort;
    kept_.link.adapterCount = state_.link.adapterCount;
    state_ = std::move(kept_);
}

// ---- the workflow ---------------------------------------------------------------------------

// What the board met is shown here, in the order it met it, where the workflow learns of it.
bool TransferWorkflow::failed(ProgramState& state) {
    showFailures(op_, board_.takeFailures());
    state.link.transferFailed = true;
    return false;
}

bool TransferWorkflow::prepare(ProgramState& state, PrepareFor purpose, const std::vector<std::uint8_t>& pagerBytes) {
    PagerImage& image = state.image;
    const auto refuse = [&](const std::string& text, Icon icon) {
        if (purpose == PrepareFor::Write) op_.refusal(text, icon, msg::kNothingWritten);
        else op_.message(text, icon);
        return failed(state);
    };
    const model::PagerModel& pager = state.model();
    if (pagerBytes.size() <= static_cast<std::size_t>(pager.firmwareVersion)) return failed(state);
    const std::string identity = pager.identityText(pagerBytes);
    if (!pager.isThisModel(identity)) return refuse(notQl480Message(pager, identity), Icon::Exclamation);
    // An image fits a pager of its own memory format only: an old pager holds 2016 bytes with
    // its checksum at 2014..2015.
    const bool oldPager = !pager.isCurrentFormat(identity);
    if (oldPager != pager.isOldFormatImage(image)) {
        const std::string software = model::textRun(identity, pager.identity.softwareRun);
        return refuse(oldPager ? msg::currentImageForOldPager(software) : msg::oldImageForCurrentPager(software),
                      Icon::Exclamation);
    }
    const std::uint8_t version = pagerBytes[static_cast<std::size_t>(pager.firmwareVersion)];
    state.editor.legacyFirmware = pager.isLegacyFirmware(version);
    // The firmware byte is the pager's own: the image takes it, so the write leaves it.
    image[pager.firmwareVersion] = version;
    if (hooks_.recomputeSynthesizer) {
        const Outcome o = hooks_.recomputeSynthesizer(state);
        // Writing synthesizer values that do not suit the pager's firmware would leave it
        // deaf: a refused recomputation stops the write.
        if (!o.ok) {
            if (o.message.empty()) return failed(state);
            return refuse(o.message, o.icon);
        }
    }
    state.link.transferFailed = false;
    // The synthesizer increment is read once more just before the write: its bytes are not
    // used, but a board that no longer answers stops the write here.
    if (purpose == PrepareFor::Write && !board_.readRange(addr::kSynthIncrement, addr::kSynthIncrement + 1))
        return failed(state);
    image[pager.programmedMarker] = 1;
    storePagerChecksum(pager, image, pager.lastAddress(image));
    return true;
}

bool TransferWorkflow::verifyRange(ProgramState& state, int first, int last) {
    op_.progress(last - 16, first, ProgressColour::Purple);
    op_.status(msg::kVerifyingNow);
    op_.pumpEvents();
    state.link.transferFailed = false;
    switch (board_.compareRange(state.image, first, last)) {
    case ProgrammerBoard::Comparison::Failed:
        return failed(state);
    case ProgrammerBoard::Comparison::Differs:
        op_.message(msg::kVerifyError, Icon::None);
        return failed(state);
    case ProgrammerBoard::Comparison::Same:
        break;
    }
    op_.message(msg::kVerifySuccess, Icon::None);
    return true;
}

bool TransferWorkflow::writeAndVerify(ProgramState& state) {
    state.link.transferFailed = false;
    if (!board_.beginOperation()) return failed(state);
    const model::PagerModel& pager = state.model();
    const int last = pager.lastAddress(state.image);
    // The identity and the firmware byte in one read, before anything is written.
    const auto head = board_.readRange(pager.identity.address, pager.firmwareVersion);
    bool ok = head ? prepare(state, PrepareFor::Write, *head) : failed(state);
    if (ok && hooks_.beforeFirstBlock && !hooks_.beforeFirstBlock(board_)) {
        board_.endOperation();
        state.link.transferFailed = true;
        return false;
    }
    if (ok && !board_.writeRange(state.image, 0, last)) ok = failed(state);
    if (ok && hooks_.afterLastBlock) hooks_.afterLastBlock();
    if (ok) ok = verifyRange(state, 0, last);
    board_.endOperation();
    if (!ok) return failed(state);
    if (hooks_.increaseCapcode) {
        if (state.link.autoIncrease1) hooks_.increaseCapcode(state, op_, 0);
        if (state.link.autoIncrease2) hooks_.increaseCapcode(state, op_, 1);
    }
    return true;
}

bool TransferWorkflow::write(ProgramState& state) {
    toPagerCharacters(state.model(), state.image);
    const bool ok = writeAndVerify(state);
    fromPagerCharacters(state.model(), state.image);
    return ok;
}

bool TransferWorkflow::verifyAsWritten(ProgramState& state) {
    const KeepEditorState keep(state);
    toPagerCharacters(state.model(), state.image);
    if (!board_.beginOperation()) return failed(state);
    // One read of the pager: the identity and firmware byte that the steps before a write
    // take from the pager arrive with it, so the image the write would leave is made from it.
    const int last = state.model().lastAddress(state.image);
    op_.progress(last - 16, 0, ProgressColour::Purple);
    op_.status(msg::kVerifyingNow);
    op_.pumpEvents();
    state.link.transferFailed = false;
    const auto pager = board_.readRange(0, last);
    board_.endOperation();
    if (!pager) return failed(state);
    if (!prepare(state, PrepareFor::Verify, *pager)) return false;
    for (int a = 0; a <= last; ++a) {
        if (state.image[a] != (*pager)[static_cast<std::size_t>(a)]) {
            op_.message(msg::kVerifyError, Icon::None);
            return failed(state);
        }
    }
    op_.message(msg::kVerifySuccess, Icon::None);
    return true;
}

bool TransferWorkflow::verify(ProgramState& state) {
    toPagerCharacters(state.model(), state.image);
    state.link.transferFailed = false;
    bool same = false;
    if (board_.beginOperation()) {
        same = verifyRange(state, 0, state.model().lastAddress(state.image));
        board_.endOperation();
    } else {
        failed(state);
    }
    fromPagerCharacters(state.model(), state.image);
    return same;
}

bool TransferWorkflow::read(ProgramState& state) {
    state.link.transferFailed = false;
    if (!board_.beginOperation()) return failed(state);
    const bool ok = readChecked(state);
    board_.endOperation();
    return ok;
}

bool TransferWorkflow::readChecked(ProgramState& state) {
    // Always ask for a whole image: after an old-format read the editor's image is shorter,
    // and a current pager read to that bound would fail its checksum test.
    const int first = 0;
    const model::PagerModel& pager = state.model();
    int last = pager.size - 1;
    const auto identity = board_.readIdentity(pager);
    if (!identity) return failed(state);
    if (!pager.isThisModel(*identity)) {
        op_.message(notQl480Message(pager, *identity), Icon::Exclamation);
        return failed(state);
    }
    const bool current = pager.isCurrentFormat(*identity);
    op_.progress(last - 16, first, ProgressColour::Purple);
    op_.status(msg::kReadingNow);
    op_.pumpEvents();
    if (!current) last = pager.oldSize - 1;
    auto bytes = board_.readRange(first, last);
    if (!bytes) return failed(state);
    PagerImage read(std::move(*bytes));
    if (current && read.size() >= 2 && !checksumMatches(pager, read)) {
        op_.message(msg::kChecksumError, Icon::None);
        return failed(state);
    }
    PagerImage before = std::move(state.image);
    state.image = std::move(read);
    op_.message(msg::kReadSuccess, Icon::None);
    if (const std::string why = board_.refusalOfReadImage(state.image, before); !why.empty()) {
        state.image = std::move(before);
        op_.message(why, Icon::None);
        return failed(state);
    }
    selectBandFromImage(state);
    fromPagerCharacters(state.model(), state.image);
    // Whether the editor can show the image is decided by the image alone, whoever refreshes.
    const int check = validateImage(state.model(), state.image);
    state.editor.imageCheckCode = 0;
    if (hooks_.refreshControls) {
        state.editor.refreshingFromImage = true;
        hooks_.refreshControls(state);
        state.editor.refreshingFromImage = false;
    }
    state.editor.imageCheckCode = check;
    if (check != 0) {
        op_.message(wrongDataMessage(check), Icon::None);
        state.image = PagerImage(pager.size);
        if (hooks_.refreshControls) hooks_.refreshControls(state);
        return failed(state);
    }
    return true;
}

std::optional<std::uint8_t> TransferWorkflow::checkFirmware(ProgramState& state) {
    if (!board_.beginOperation()) {
        failed(state);
        return std::nullopt;
    }
    state.link.transferFailed = false;
    const auto byte = board_.readByte(state.model().firmwareVersion);
    // A single-byte read ends with the board idle.
    board_.endOperation(true);
    if (!byte) {
        failed(state);
        return std::nullopt;
    }
    op_.message(firmwareVersionText(*byte), Icon::None);
    return byte;
}

}  // namespace ql480
