#include "gui/link/connection_monitor.h"
#include "gui/widgets/std_text.h"

#include <QCoreApplication>
#include <QLabel>
#include <utility>

#include "gui/link/transfer_dialog.h"

namespace ql480::gui {

// ---- operator ----

void LinkOperator::message(const std::string& text, Icon icon) {
    lastMessage = text;
    out_.message(text, icon);
}

bool LinkOperator::askYesNo(const std::string& text) { return out_.askYesNo(text); }

void LinkOperator::progress(int maximum, int position, ProgressColour colour) {
    if (form) form->progressBar->setBar(maximum, position, colour);
}

void LinkOperator::status(const std::string& text) {
    if (form) form->statusLabel->setText(qs(text));
}

void LinkOperator::pumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// ---- the monitor ----

ConnectionMonitor::ConnectionMonitor(ProgramState& state, Operator& out, BoardKind kind, LinkSetup setup,
                                     QObject* parent)
    : QObject(parent), state_(state), setup_(setup), kind_(kind), wantedKind_(kind), op_(out) {
    setObjectName(QStringLiteral("ConnectionMonitor"));
    pollTimer_.setObjectName(QStringLiteral("connectionPoll"));
    pollTimer_.setInterval(kPollIntervalMs);
    pollTimer_.setSingleShot(false);
    connect(&pollTimer_, &QTimer::timeout, this, &ConnectionMonitor::pollConnection);
    openConnection();
}

ConnectionMonitor::~ConnectionMonitor() {
    pollTimer_.stop();
    board_.reset();
    connection_.reset();
}

bool ConnectionMonitor::watchesAdapters() const { return boardKindRow(kind_).detection == Detection::AdapterPoll; }

void ConnectionMonitor::openConnection() {
    WindowLinkRequest request{state_, op_, clock_,
                              [](SerialPort& port) { return std::make_unique<EventLoopSerialPort>(port); },
                              [this] { showConnection(false); }};
    request.devices = setup_.devices;
    request.portIo = setup_.portIo;
    request.lptClock = setup_.lptClock;
    connection_ = boardKindRow(kind_).openForWindow(request);
}

std::unique_ptr<ProgrammerBoard> ConnectionMonitor::makeBoard(Operator& op) { return connection_->makeBoard(op); }

ProgrammerBoard& ConnectionMonitor::board() {
    if (!board_) board_ = makeBoard(op_);
    return *board_;
}

// ---- detection and poll ----

void ConnectionMonitor::calibrateDelay() { board(); }

void ConnectionMonitor::useKind(BoardKind kind) {
    wantedKind_ = kind;
    if (probing_ || use_ != LinkUse::Idle) {
        // Chosen while the link was in use: the kind last chosen is taken once it is free.
        QTimer::singleShot(100, this, [this] { useKind(wantedKind_); });
        return;
    }
    if (kind == kind_) return;
    pollTimer_.stop();
    // The old kind's port is let go with its connection.
    board_.reset();
    connection_.reset();
    kind_ = kind;
    state_.link.programmerPort = -1;
    openConnection();
    if (watchesAdapters()) {
        state_.link.adapterCount = 0;
        showConnection(detectBoard(true));
        pollTimer_.start();
    } else {
        emit pagerCommandsEnabled(true);  // the board is looked for before every command
        detectBoard(true);
    }
}

void ConnectionMonitor::firstDetection() {
    detectBoard(true);
    // The poll watches the adapters; a kind whose board is looked for before every command has nothing to watch.
    if (watchesAdapters()) pollTimer_.start();
}

bool ConnectionMonitor::detectBoard(bool reportDetection) {
    probing_ = true;
    // The poll waits while the operator is told of a search.
    const bool holdPoll = reportDetection && watchesAdapters();
    if (holdPoll) pollTimer_.stop();
    const bool found = connection_->detect(reportDetection, [this]() -> ProgrammerBoard& { return board(); });
    if (holdPoll) pollTimer_.start();
    probing_ = false;
    emit probeFinished();
    return found;
}

void ConnectionMonitor::pollConnection() {
    if (!watchesAdapters()) return;  // nothing to watch
    pollTimer_.stop();
    // While the link is in use the poll waits for its next tick (an open series window
    // between two pagers does not count).
    if (!probing_ && use_ != LinkUse::FirmwareCheck && !(op_.form && op_.form->running()))
        showConnection(connection_->poll([this] { return detectBoard(false); }));
    pollTimer_.start();
}

void ConnectionMonitor::showConnection(bool connected) {
    connected_ = connected;
    emit connectionChanged(connected);
}

std::string ConnectionMonitor::portText() const { return connection_->portLabel(); }

}  // namespace ql480::gui
