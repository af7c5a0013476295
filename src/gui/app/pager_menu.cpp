// The main window's side of the programmer link: the parts made at start-up and connected to
// the shell, the Pager menu's Read, Write and Verfy through the transfer runner, and Help >
// Check Firmware.
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include "gui/app/main_window.h"
#include "gui/editor/layout.h"
#include "gui/link/connection_monitor.h"
#include "gui/link/production_record.h"
#include "gui/link/transfer_runner.h"

namespace ql480::gui {

void MainWindow::attachLink(const LinkSetup& setup) { linkSetup_ = std::make_unique<LinkSetup>(setup); }

void MainWindow::createLink() {
    if (!linkSetup_ || monitor_) return;
    monitor_ = new ConnectionMonitor(state_, op_, boardKind(), *linkSetup_, this);
    record_ = new ProductionRecord(state_.settings, monitor_->op(), this);
    runner_ = new TransferRunner(*monitor_, *record_, document_, this);
    // Write refuses in Modify Mode.
    runner_->setModifyMode(modifyModeButton_->isChecked());
    connect(modifyModeButton_, &QRadioButton::toggled, runner_, &TransferRunner::setModifyMode);
    connect(this, &MainWindow::boardKindChosen, monitor_, &ConnectionMonitor::useKind);
    connect(monitor_, &ConnectionMonitor::connectionChanged, this, &MainWindow::showConnection);
    connect(monitor_, &ConnectionMonitor::pagerCommandsEnabled, this, &MainWindow::enablePagerCommands);
    connect(runner_, &TransferRunner::pagerRead, this, &MainWindow::notePagerRead);
    connect(runner_, &TransferRunner::capcodesChanged, codesPage_, &FrequencyCodesPage::showCapcodes);
    connect(runner_, &TransferRunner::transferWindowClosed, this, &MainWindow::takeFocusBack);
}

void MainWindow::showConnection(bool connected) {
    QPalette pal = messageLine_->palette();
    pal.setColor(QPalette::WindowText, connected ? QColor(0, 0, 0) : QColor(255, 0, 0));
    messageLine_->setPalette(pal);
    messageLine_->setText(connected ? ConnectionMonitor::kConnectText : ConnectionMonitor::kDisconnectText);
    enablePagerCommands(connected);
}

void MainWindow::enablePagerCommands(bool enabled) {
    pagerMenu_->setEnabled(enabled);
    pagerMenu_->menuAction()->setEnabled(enabled);
    for (QAction* a : pagerMenu_->actions()) a->setEnabled(enabled);
}

void MainWindow::takeFocusBack(QWidget* before) {
    const QPointer<QWidget> target = before && isAncestorOf(before) ? before : static_cast<QWidget*>(tabStrip_);
    auto restore = [this, target] {
        if ((runner_ && runner_->transferOpen()) || QApplication::activeModalWidget()) return;  // another window is up now
        raise();
        activateWindow();
        QWidget* w = target && target->isVisible() && target->isEnabled() ? target.data() : static_cast<QWidget*>(tabStrip_);
        if (w) w->setFocus(Qt::ActiveWindowFocusReason);
    };
    // A message box closed quickly, and the transfer window after it, can leave no window
    // active: the main window takes the focus back at once, and again once the window
    // system has handled the closing windows, so that the next Space writes the next pager.
    restore();
    QTimer::singleShot(0, this, [restore] {
        if (!QApplication::activeWindow()) restore();
    });
}

namespace {
// The first steps of every Pager command: the focus goes to the tab strip so that a pending
// entry is validated, pending events run; false when the entry was refused (the command then
// does nothing) or a transfer is already under way.
bool commitEntry(MainWindow& w) {
    if (TransferRunner* runner = w.transferRunner(); runner && runner->transferWindow()) return false;
    if (auto* strip = w.tabStrip()) strip->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (w.state().editor.entryRejected) {
        w.state().editor.entryRejected = false;
        return false;
    }
    return true;
}
}  // namespace

void MainWindow::runPagerCommand(TransferMode mode) {
    if (!runner_) return;
    // The series follows the auto increase switches as they stand.
    state_.link.autoIncrease1 = codesPage_->autoIncrease1Box()->isChecked();
    state_.link.autoIncrease2 = codesPage_->autoIncrease2Box()->isChecked();
    runner_->runPagerCommand(mode);
}

// A pager read replaces the image: unsaved edits are settled first, as Open does. What a Write
// or a Verify changes on its own is no edit (the transfer runner keeps it so).
void MainWindow::actionRead() {
    if (!commitEntry(*this)) return;
    if (!settleUnsavedEdits()) return;
    emit pagerCommandRequested(QStringLiteral("Read"));
    runPagerCommand(TransferMode::Read);
}

void MainWindow::actionWrite() {
    if (!commitEntry(*this)) return;
    emit pagerCommandRequested(QStringLiteral("Write"));
    runPagerCommand(TransferMode::Write);
}

void MainWindow::actionVerify() {
    if (!commitEntry(*this)) return;
    emit pagerCommandRequested(QStringLiteral("Verfy"));
    runPagerCommand(TransferMode::Verify);
}

void MainWindow::actionCheckFirmware() {
    emit pagerCommandRequested(QStringLiteral("Firmware"));
    if (runner_) runner_->checkFirmware();
}

}  // namespace ql480::gui
