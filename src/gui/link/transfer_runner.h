#pragma once
// The Pager commands of the window: Read, Write and Verfy through the modal transfer window,
// and Check Firmware. It runs the transfer workflow on the connection monitor's board, keeps
// the production record of every pager written, and reports through signals what the window
// shows afterwards; the image is the document's.
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "core/image/pager_image.h"
#include "core/link/transfer_workflow.h"
#include "gui/link/connection_monitor.h"
#include "gui/link/transfer_dialog.h"

class QWidget;

namespace ql480::gui {

class ConfigurationDocument;
class ProductionRecord;

class TransferRunner : public QObject {
    Q_OBJECT
public:
    // The transfer window opens over `dialogParent`.
    TransferRunner(ConnectionMonitor& monitor, ProductionRecord& record, ConfigurationDocument& document,
                   QWidget* dialogParent);

    // A Pager command after the entry was committed: the text areas converted for the pager
    // (Write), the modal transfer window, the conversion back, and for Write the refresh of
    // every control. Ignored while another transfer runs; one chosen during a probe runs after it.
    void runPagerCommand(TransferMode mode);
    // Help > Check Firmware.
    void checkFirmware();
    // True while a transfer, a firmware check or a probe uses the link.
    bool busy() const { return transferOpen_ || firmwareRunning_ || monitor_.probing(); }
    bool transferOpen() const { return transferOpen_; }
    TransferDialog* transferWindow() const { return monitor_.op().form; }

    // Operations of the transfer window. Each reports its own failures and leaves
    // TransferFailed set when it failed.
    // Reads the pager into the image with the checks of what was read.
    void readPager();
    // The series window opens: its start is checked against the ledger (an issued one is
    // refused with the next free one offered). False: the window writes nothing.
    bool prepareSeries();
    // One pager: with auto-increase a pager of the series from the ledger; otherwise a plain
    // write, which asks first when the ledger shows its capcode verified in another pager.
    // Write, verify when the write went through; appended to the production log.
    bool writeOnePager();
    // Compares the pager with the image as a write of it left the pager (the same comparison
    // as `ql480 verify`; Pager > Verfy); the editor's image stays as it is.
    bool verifyWrittenPager();

    // What the transfer window works on and reports to.
    ProgramState& state();
    LinkOperator& op() { return monitor_.op(); }
    bool probing() const { return monitor_.probing(); }
    bool boardConnected() const { return monitor_.connected(); }
    // Write refuses in Modify Mode.
    bool modifyMode() const { return modifyMode_; }

public slots:
    // The window's working mode (Modify Mode or Write Mode).
    void setModifyMode(bool modify) { modifyMode_ = modify; }
    // The connection poll's finding: the series window's Write button follows it.
    void showConnection(bool connected);

signals:
    // A transfer window was opened (its operation starts once it is shown).
    void transferWindowOpened(ql480::gui::TransferDialog* form);
    // The transfer window closed; `focusBefore` had the focus when it opened (nullptr: gone).
    void transferWindowClosed(QWidget* focusBefore);
    // A Read ended; `before` is the image it may have replaced.
    void pagerRead(const ql480::PagerImage& before);
    // A series changed the image's capcodes: the entries show them.
    void capcodesChanged();
    // What the transfers do with the link (the connection monitor waits for them).
    void linkUseChanged(ql480::gui::LinkUse use);

private:
    // The editor's rules for a transfer: the synthesizer for the pager's firmware, and the
    // refresh of every control from the image.
    TransferHooks documentHooks();
    // The transfer workflow on the monitor's board (the capcodes are increased by the ledger's
    // series, never by the workflow).
    TransferWorkflow workflow(std::function<bool(ProgrammerBoard&)> beforeFirstBlock = nullptr);
    void runPending();

    ConnectionMonitor& monitor_;
    ProductionRecord& record_;
    ConfigurationDocument& document_;
    QPointer<QWidget> dialogParent_;
    bool transferOpen_ = false;
    bool firmwareRunning_ = false;
    bool modifyMode_ = true;
    std::optional<TransferMode> pending_;  // a command chosen while a probe ran
};

}  // namespace ql480::gui
