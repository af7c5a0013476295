// Pager menu of the main window: Read, Write and Verfy through the transfer window, and
// Help > Check Firmware.
#include <QCoreApplication>

#include "gui/app/main_window.h"
#include "gui/editor/layout.h"
#include "gui/link/programmer_link.h"

namespace ql480::gui {

namespace {
// The first steps of every Pager command: the focus goes to the tab strip so that a pending
// entry is validated, pending events run; false when the entry was refused (the command then
// does nothing) or a transfer is already under way.
bool commitEntry(MainWindow& w) {
    if (ProgrammerLink* link = ProgrammerLink::of(w); link && link->transferWindow()) return false;
    if (auto* strip = w.tabStrip()) strip->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (w.state().editor.entryRejected) {
        w.state().editor.entryRejected = false;
        return false;
    }
    return true;
}

void run(MainWindow& w, TransferMode mode) {
    if (ProgrammerLink* link = ProgrammerLink::of(w)) link->runPagerCommand(mode);
}
}  // namespace

// A pager read replaces the image: unsaved edits are settled first, as Open does. What a Write
// or a Verify changes on its own is no edit (ProgrammerLink::runPagerCommand keeps it so).
void MainWindow::actionRead() {
    if (!commitEntry(*this)) return;
    if (!settleUnsavedEdits()) return;
    emit pagerCommandRequested(QStringLiteral("Read"));
    run(*this, TransferMode::Read);
}

void MainWindow::actionWrite() {
    if (!commitEntry(*this)) return;
    emit pagerCommandRequested(QStringLiteral("Write"));
    run(*this, TransferMode::Write);
}

void MainWindow::actionVerify() {
    if (!commitEntry(*this)) return;
    emit pagerCommandRequested(QStringLiteral("Verfy"));
    run(*this, TransferMode::Verify);
}

void MainWindow::actionCheckFirmware() {
    emit pagerCommandRequested(QStringLiteral("Firmware"));
    if (ProgrammerLink* link = ProgrammerLink::of(*this)) link->checkFirmware();
}

}  // namespace ql480::gui
