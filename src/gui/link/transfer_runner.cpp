#include "gui/link/transfer_runner.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/image/address_map.h"
#include "core/link/pager_charset.h"
#include "core/link/production_log.h"
#include "gui/document/configuration_document.h"
#include "gui/link/production_record.h"

namespace ql480::gui {

TransferRunner::TransferRunner(ConnectionMonitor& monitor, ProductionRecord& record, ConfigurationDocument& document,
                               QWidget* dialogParent)
    : QObject(dialogParent), monitor_(monitor), record_(record), document_(document), dialogParent_(dialogParent) {
    setObjectName(QStringLiteral("TransferRunner"));
    // A command chosen while a probe had the port runs once the probe is done.
    connect(&monitor_, &ConnectionMonitor::probeFinished, this, &TransferRunner::runPending);
    connect(&monitor_, &ConnectionMonitor::connectionChanged, this, &TransferRunner::showConnection);
    connect(this, &TransferRunner::linkUseChanged, &monitor_, &ConnectionMonitor::setLinkUse);
    // The series window announces the capcodes the pager gets.
    connect(&record_, &ProductionRecord::seriesPagerStarting, this, [this](const PagerCapcodes& c) {
        if (TransferDialog* form = transferWindow()) form->announceCapcodes(c);
    });
    // The entries show the capcodes the series goes on with.
    connect(&record_, &ProductionRecord::seriesCapcodesChanged, this, [this](const PagerCapcodes& c) {
        applyCapcodes(state().image, c);
        emit capcodesChanged();
    });
    // The document holds the pager as its write left it (firmware byte, synthesizer, marker,
    // checksum), in the pager's characters as while the transfer window is open; the link's own
    // bookkeeping stays the window's.
    connect(&record_, &ProductionRecord::seriesPagerWritten, this, [this](const ProgramState& pager) {
        ProgramState& shown = state();
        ProgramState written = pager;
        toPagerCharacters(written.model(), written.image);
        written.link.readBuffer = std::move(shown.link.readBuffer);
        written.link.transferFailed = shown.link.transferFailed;
        written.link.programmerPort = shown.link.programmerPort;
        written.link.adapterCount = shown.link.adapterCount;
        written.link.autoIncrease1 = shown.link.autoIncrease1;
        written.link.autoIncrease2 = shown.link.autoIncrease2;
        shown = std::move(written);
    });
}

ProgramState& TransferRunner::state() { return document_.state(); }

TransferHooks TransferRunner::documentHooks() {
    TransferHooks h;
    // The synthesizer fields for the pager's firmware; the refresh after the write shows them.
    h.recomputeSynthesizer = [](ProgramState& s) { return ql480::applyFrequencyEntry(s); };
    h.refreshControls = [this](ProgramState&) { document_.refreshFromImage(); };
    return h;
}

TransferWorkflow TransferRunner::workflow(std::function<bool(ProgrammerBoard&)> beforeFirstBlock) {
    TransferHooks hooks = documentHooks();
    hooks.beforeFirstBlock = std::move(beforeFirstBlock);
    return TransferWorkflow(monitor_.board(), op(), std::move(hooks));
}

void TransferRunner::showConnection(bool connected) {
    if (TransferDialog* form = transferWindow()) form->setBoardConnected(connected);
}

void TransferRunner::runPending() {
    if (!pending_) return;
    // A Pager command chosen while the probe had the port runs now.
    const TransferMode mode = *pending_;
    pending_.reset();
    QTimer::singleShot(0, this, [this, mode] { runPagerCommand(mode); });
}

// ---- Pager commands ----

void TransferRunner::runPagerCommand(TransferMode mode) {
    if (transferOpen_ || firmwareRunning_) return;  // one transfer at a time
    if (monitor_.probing()) {
        pending_ = mode;
        return;
    }
    ProgramState& s = state();
    const PagerImage before = s.image;
    // Verify converts a copy of its own, as the write it compares with would.
    const bool converts = mode == TransferMode::Write;
    if (converts) toPagerCharacters(s.model(), s.image);
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    transferOpen_ = true;
    emit linkUseChanged(LinkUse::TransferOpen);
    {
        TransferDialog form(*this, mode, dialogParent_);
        op().form = &form;
        emit transferWindowOpened(&form);
        form.exec();
        op().form = nullptr;
    }
    transferOpen_ = false;
    emit linkUseChanged(LinkUse::Idle);
    if (converts) fromPagerCharacters(s.model(), s.image);
    // Every control shows what was actually written.
    if (mode == TransferMode::Write) document_.refreshFromImage();
    if (mode == TransferMode::Read) {
        emit pagerRead(before);
    } else {
        // The capcodes a series went on with are the file's to keep: closing asks to save them.
        PagerImage kept = before;
        for (int i = 0; i < 2; ++i)
            for (int a = capcodeAddress(i); a < capcodeAddress(i) + 4; ++a) kept[a] = s.image[a];
        document_.keepTransferChanges(kept);
    }
    emit transferWindowClosed(focusBefore.data());
}

void TransferRunner::checkFirmware() {
    if (busy()) return;
    firmwareRunning_ = true;
    emit linkUseChanged(LinkUse::FirmwareCheck);
    // With no serial board found yet, look for one first, so that no answer is reported as
    // such ("The Programmed Board is not responding!") rather than as a read error.
    const bool searchFirst = monitor_.watchesAdapters() && state().link.programmerPort < 0;
    if (!searchFirst || monitor_.detectBoard(true)) workflow().checkFirmware(state());
    firmwareRunning_ = false;
    emit linkUseChanged(LinkUse::Idle);
}

void TransferRunner::readPager() {
    ProgramState& s = state();
    s.link.transferFailed = false;
    workflow().read(s);
    // The refresh after the read left the channel-step selector of the pager's band shown.
}

bool TransferRunner::verifyWrittenPager() {
    ProgramState& s = state();
    s.link.transferFailed = false;
    return workflow().verifyAsWritten(s);
}

bool TransferRunner::prepareSeries() {
    ProgramState& s = state();
    return record_.takeSeriesStart(s.image, s.link.autoIncrease1, s.link.autoIncrease2);
}

bool TransferRunner::writeOnePager() {
    ProgramState& s = state();
    op().lastMessage.clear();
    if (s.link.autoIncrease1 || s.link.autoIncrease2) {
        const BoardSlot slot{monitor_.portText(), [this](Operator& runOp) { return monitor_.makeBoard(runOp); }};
        return record_.writeSeriesPager(s, slot, documentHooks());
    }
    std::function<bool(ProgrammerBoard&)> ask;
    if (!record_.checkPlainWrite(s.image, ask)) {
        s.link.transferFailed = true;
        return false;
    }
    const PagerImage written = s.image;
    const std::string port = monitor_.portText();
    const bool ok = workflow(std::move(ask)).writeAndVerify(s);
    // A write the operator declined wrote nothing and is no pager of the log.
    if (!record_.plainWriteDeclined())
        record_.logPlainWrite(port, written, ok ? std::string(kWrittenAndVerified)
                                                : (op().lastMessage.empty() ? std::string("failed") : op().lastMessage));
    return ok;
}

}  // namespace ql480::gui
