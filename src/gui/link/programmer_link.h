#pragma once
// The main window's side of the programmer link: the search for the board at start-up, the
// three-second connection poll behind the message line and the Pager menu, the Pager
// commands through the transfer window, Check Firmware, the production log and the byte
// trace. The commands run the transfer workflow on the board of the window's board kind (the
// serial board or the printer port's board), which the Board menu can change.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/link/board_factory.h"
#include "core/link/detection.h"
#include "core/link/transfer_workflow.h"
#include "core/messages.h"
#include "gui/link/event_waits.h"
#include "gui/link/production_record.h"
#include "gui/link/transfer_dialog.h"

namespace ql480 {
class LptTimer;
class PortIo;
class PpdevPort;
class TracingSerialPort;
namespace platform {
class QtSerialPort;
}
}  // namespace ql480

namespace ql480::gui {

class MainWindow;

// What the link works with; the defaults are the system's own.
struct LinkSetup {
    // Serial link: the present devices (default: the system's serial adapters, with the
    // paths of QL480_PORTS and the ExtraPorts setting). Not owned.
    DeviceList* devices = nullptr;
    // Parallel-port link: the port I/O (default: the system's parallel ports through ppdev,
    // claimed for each operation) and the clock of the bit timing. Not owned.
    PortIo* portIo = nullptr;
    Clock* lptClock = nullptr;
};

// Sets the window's start-up hooks (delay calibration, link objects, first detection) so that
// startUp creates the link, looks for the board and starts the poll.
void attachProgrammerLink(MainWindow& window, LinkSetup setup = {});

// The messages, progress and status of the link's routines: messages go to the window's
// sink, progress and status to the open transfer window.
class LinkOperator : public Operator {
public:
    explicit LinkOperator(MainWindow& window) : window_(window) {}
    void message(const std::string& text, Icon icon) override;
    bool askYesNo(const std::string& text) override;
    void progress(int maximum, int position, ProgressColour colour) override;
    void status(const std::string& text) override;
    void pumpEvents() override;

    QPointer<TransferDialog> form;      // the open transfer window, if any
    std::string lastMessage;   // the last message shown

private:
    MainWindow& window_;
};

class ProgrammerLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 3000;
    static inline const QString kConnectText = QString::fromUtf8(msg::kBoardConnected);
    static inline const QString kDisconnectText = QString::fromUtf8(msg::kBoardDisconnected);

    ProgrammerLink(MainWindow& window, LinkSetup setup);
    ~ProgrammerLink() override;

    // The link attached to `window`, or nullptr.
    static ProgrammerLink* of(const MainWindow& window);

    // Start-up: the board of the window's kind (the parallel-port link's bit timing).
    void calibrateDelay();
    // The kind of board the commands use, and the switch to another (the Board menu): the
    // old kind's port is let go and the new kind's board looked for.
    BoardKind kind() const { return kind_; }
    void useKind(BoardKind kind);
    // Start-up: one search for the board with ReportDetection set; starts the poll.
    void firstDetection();
    // Looks for the board: the probe of each serial adapter, or the board's own probe.
    bool detectBoard(bool reportDetection);
    // One tick of the connection poll.
    void pollConnection();
    QTimer* pollTimer() { return &pollTimer_; }

    // The Pager menu's command after the entry was committed: the text areas converted for
    // the pager (Write), the modal transfer window, the conversion back, and for Write the
    // refresh of every control. Ignored while another transfer runs.
    void runPagerCommand(TransferMode mode);
    // Help > Check Firmware.
    void checkFirmware();
    // True while a transfer, a firmware check or a probe uses the link.
    bool busy() const { return transferOpen_ || firmwareRunning_ || probing_; }
    // True while a probe for the board runs.
    bool probing() const { return probing_; }
    TransferDialog* transferWindow() const { return op_.form; }

    // Operations of the transfer window. Each reports its own failures and leaves
    // TransferFailed set when it failed.
    // Reads the pager into the window's image with the checks of what was read.
    void readPager();
    // The series window opens: its start is checked against the ledger (an issued one is
    // refused with the next free one offered). False: the window writes nothing.
    bool prepareSeries();
    // One pager: with auto-increase a pager of the series from the ledger; otherwise a plain
    // write, which asks first when the ledger shows its capcode verified in another pager.
    // Write, verify when the write went through; appended to the production log.
    bool writeOnePager();
    // Compares the pager with the window's image as a write of it left the pager (the same
    // comparison as `ql480 verify`; Pager > Verfy); the editor's image stays as it is.
    bool verifyWrittenPager();
    // The message line, the Pager menu and the series window's Write button.
    void showConnection(bool connected);
    // What the poll last found (true until its first finding, as the Pager menu shows).
    bool boardConnected() const { return connected_; }
    void enablePagerMenu(bool enabled);

    LinkOperator& op() { return op_; }
    MainWindow& window() { return window_; }

signals:
    // A transfer window was opened (its operation starts once it is shown).
    void transferWindowOpened(ql480::gui::TransferDialog* form);

private:
    // True when this kind's board is found by probing the adapters, with the poll watching them.
    bool watchesAdapters() const;
    // The serial port, its trace and the packet link, made when the serial kind is first used.
    void prepareSerialLink();
    TransferHooks windowHooks();
    // The board of the kind in use, reporting to `op`.
    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& op);
    // The window's own board, made on first use.
    ProgrammerBoard& board();
    // The transfer workflow on the window's board (the capcodes are increased by the ledger's
    // series, never by the workflow).
    TransferWorkflow workflow(std::function<bool(ProgrammerBoard&)> beforeFirstBlock = nullptr);
    // After the transfer window closed: the main window active again, the focus where it was.
    void takeFocusBack(QWidget* before);
    // Notes the instance of the adapter the board answers on.
    void rememberAdapter(const std::vector<DeviceEntry>& devices);
    // True once when the adapter the board was last found on has been replaced (it went and
    // came back, or another device took its name) since it was noted.
    bool adapterReplaced(const std::vector<DeviceEntry>& devices);
    std::string portText() const;
    // The parallel port, claimed for one operation.
    bool claimParallelPort();
    void releaseParallelPort();
    PortIo& parallelPort();
    LptTimer& lptTimer();

    MainWindow& window_;
    LinkSetup setup_;
    BoardKind kind_;
    LinkOperator op_;
    QTimer pollTimer_;
    EventLoopClock clock_;
    // Serial link.
    std::unique_ptr<platform::QtSerialPort> qtPort_;
    std::unique_ptr<EventLoopSerialPort> eventPort_;
    std::ofstream traceOut_;
    std::unique_ptr<TracingSerialPort> tracing_;
    std::unique_ptr<UsbLink> usb_;
    // Parallel-port link.
    std::unique_ptr<PpdevPort> ppdev_;
    std::unique_ptr<LptTimer> lptTimer_;
    std::unique_ptr<ProgrammerBoard> board_;

    // The adapter the board was last found on: its COM number and instance.
    struct UsedAdapter {
        int port = -1;
        std::string instance;
    };
    std::optional<UsedAdapter> usedAdapter_;

    bool transferOpen_ = false;
    bool firmwareRunning_ = false;
    bool probing_ = false;
    bool connected_ = true;
    std::optional<TransferMode> pending_;  // a command chosen while a probe ran
    ProductionRecord* record_ = nullptr;   // the ledger and the production log
};

}  // namespace ql480::gui
