#pragma once
// The window's connection to the programmer board: the connection and board of the chosen
// kind (made through the kind's row), the search for the board at start-up and the three-second
// poll of the kinds that watch adapters. It reports what it finds through signals; the window
// shows them on its message line and Pager menu.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/boards/board_kinds.h"
#include "core/link/detection.h"
#include "core/messages.h"
#include "core/operator.h"
#include "core/program_state.h"
#include "gui/link/event_waits.h"

namespace ql480::gui {

class TransferDialog;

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

// The messages, progress and status of the link's routines: messages and questions go to the
// window's operator, progress and status to the open transfer window.
class LinkOperator : public Operator {
public:
    explicit LinkOperator(Operator& out) : out_(out) {}
    void message(const std::string& text, Icon icon) override;
    bool askYesNo(const std::string& text) override;
    void progress(int maximum, int position, ProgressColour colour) override;
    void status(const std::string& text) override;
    void pumpEvents() override;

    QPointer<TransferDialog> form;  // the open transfer window, if any
    std::string lastMessage;        // the last message shown

private:
    Operator& out_;
};

// What the transfers do with the link: the poll waits while an operation runs, and a change of
// board kind waits until the link is free again.
enum class LinkUse { Idle, TransferOpen, FirmwareCheck };

class ConnectionMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 3000;
    static inline const QString kConnectText = QString::fromUtf8(msg::kBoardConnected);
    static inline const QString kDisconnectText = QString::fromUtf8(msg::kBoardDisconnected);

    // `state` is the window's: the board's port and the adapter count live in its link part.
    // `out` shows the messages and asks the questions.
    ConnectionMonitor(ProgramState& state, Operator& out, BoardKind kind, LinkSetup setup, QObject* parent = nullptr);
    ~ConnectionMonitor() override;

    // Start-up: the board of the kind in use (the parallel-port link's bit timing).
    void calibrateDelay();
    // Start-up: one search for the board with ReportDetection set; starts the poll.
    void firstDetection();
    // Looks for the board the kind's way (the probe of each serial adapter, the board's own probe).
    bool detectBoard(bool reportDetection);
    // One tick of the connection poll.
    void pollConnection();
    QTimer* pollTimer() { return &pollTimer_; }

    // The kind of board in use.
    BoardKind kind() const { return kind_; }
    // True when this kind's board is found by probing the adapters, with the poll watching them.
    bool watchesAdapters() const;
    // True while a probe for the board runs.
    bool probing() const { return probing_; }
    // What the poll last found (true until its first finding, as the Pager menu shows).
    bool connected() const { return connected_; }

    // The link's operator: the transfers' progress goes to the transfer window it names.
    LinkOperator& op() { return op_; }
    // The board of the kind in use, made on first use.
    ProgrammerBoard& board();
    // A board of the kind in use reporting to `op` (a series pager's own).
    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& op);
    // The board's port for the production log ("COM3 /dev/ttyUSB0", "LPT", "none").
    std::string portText() const;

public slots:
    // Another kind of board (the Board menu): the old kind's port is let go and the new
    // kind's board looked for; while the link is in use the change waits.
    void useKind(ql480::BoardKind kind);
    // What the transfers do with the link.
    void setLinkUse(ql480::gui::LinkUse use) { use_ = use; }

signals:
    // The poll's finding: the message line, the Pager menu and the series window's Write button.
    void connectionChanged(bool connected);
    // The Pager commands are offered or not, with no finding to show (the parallel-port board
    // is looked for before every command).
    void pagerCommandsEnabled(bool enabled);
    // A probe for the board has ended.
    void probeFinished();

private:
    void showConnection(bool connected);
    // The connection of the kind in use, opened through its row.
    void openConnection();

    ProgramState& state_;
    LinkSetup setup_;
    BoardKind kind_;
    BoardKind wantedKind_;
    LinkOperator op_;
    QTimer pollTimer_;
    EventLoopClock clock_;
    std::unique_ptr<BoardConnection> connection_;
    std::unique_ptr<ProgrammerBoard> board_;

    LinkUse use_ = LinkUse::Idle;
    bool probing_ = false;
    bool connected_ = true;
};

}  // namespace ql480::gui
