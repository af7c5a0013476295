#include "gui/link/connection_monitor.h"
#include "gui/widgets/std_text.h"

#include <QCoreApplication>
#include <QLabel>
#include <utility>

#include "core/link/detection.h"
#include "core/link/parallel_board.h"
#include "core/link/serial_trace.h"
#include "gui/link/transfer_dialog.h"
#include "platform/ports_list.h"
#include "platform/ppdev_port.h"
#include "platform/serial_qt.h"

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
    if (watchesAdapters()) prepareSerialLink();
}

ConnectionMonitor::~ConnectionMonitor() {
    pollTimer_.stop();
    if (ppdev_) ppdev_->close();
}

bool ConnectionMonitor::watchesAdapters() const { return boardKindRow(kind_).detection == Detection::AdapterPoll; }

void ConnectionMonitor::prepareSerialLink() {
    if (usb_) return;
    const SiteSettings& settings = state_.settings;
    if (!setup_.devices) {
        platform::portList().setExtraPorts(settings.extraPorts);
        setup_.devices = &platform::portList();
    }
    qtPort_ = std::make_unique<platform::QtSerialPort>([](int n) { return platform::portList().pathFor(n); });
    eventPort_ = std::make_unique<EventLoopSerialPort>(*qtPort_);
    SerialPort* port = eventPort_.get();
    if (!settings.traceFile.empty()) {
        traceOut_.open(settings.traceFile, std::ios::app);
        if (traceOut_) {
            tracing_ = std::make_unique<TracingSerialPort>(*eventPort_, clock_, traceOut_);
            port = tracing_.get();
        } else {
            op_.message("Cannot write the link trace to " + settings.traceFile + ".", Icon::Exclamation);
        }
    }
    usb_ = std::make_unique<UsbLink>(UsbLink{*port, clock_, op_, state_,
                                             [] { return platform::portList().serialPortCount(); },
                                             [this] { showConnection(false); }});
}

std::unique_ptr<ProgrammerBoard> ConnectionMonitor::makeBoard(Operator& op) {
    BoardConnection c;
    c.portName = portText();
    switch (kind_) {
    case BoardKind::Serial:
        c.serial = usb_.get();
        break;
    case BoardKind::Parallel:
        c.parallelPort = &parallelPort();
        c.timer = &lptTimer();
        c.claim = {[this] { return claimParallelPort(); }, [this] { releaseParallelPort(); }};
        break;
    }
    return makeProgrammerBoard(kind_, c, op);
}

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
    board_.reset();
    releaseParallelPort();
    kind_ = kind;
    state_.link.programmerPort = -1;
    if (watchesAdapters()) {
        prepareSerialLink();
        state_.link.adapterCount = 0;
        showConnection(detectBoard(true));
        pollTimer_.start();
    } else {
        emit pagerCommandsEnabled(true);  // the board is looked for before every command
        detectBoard(true);
    }
}

LptTimer& ConnectionMonitor::lptTimer() {
    if (!lptTimer_) lptTimer_ = std::make_unique<LptTimer>(setup_.lptClock ? *setup_.lptClock : clock_);
    return *lptTimer_;
}

bool ConnectionMonitor::claimParallelPort() {
    if (setup_.portIo) return true;
    if (!ppdev_) ppdev_ = std::make_unique<PpdevPort>();
    if (ppdev_->open()) return true;
    op_.message(ppdev_->error(), Icon::Exclamation);
    return false;
}

PortIo& ConnectionMonitor::parallelPort() {
    if (setup_.portIo) return *setup_.portIo;
    if (!ppdev_) ppdev_ = std::make_unique<PpdevPort>();
    return *ppdev_;
}

void ConnectionMonitor::releaseParallelPort() {
    if (ppdev_) ppdev_->close();
}

void ConnectionMonitor::firstDetection() {
    detectBoard(true);
    // The poll watches the serial adapters; the parallel port has nothing to watch.
    if (watchesAdapters()) pollTimer_.start();
}

bool ConnectionMonitor::detectBoard(bool reportDetection) {
    probing_ = true;
    bool found = false;
    if (watchesAdapters()) {
        // The serial adapters present are probed in turn; the one that answers is noted.
        if (reportDetection) pollTimer_.stop();
        found = detectSerialBoard(*usb_, *setup_.devices, reportDetection);
        showFailures(op_, std::exchange(usb_->failures, {}));
        if (found) rememberAdapter(setup_.devices->presentDevices());
        if (reportDetection) pollTimer_.start();
    } else {
        found = board().detect();
        showFailures(op_, board().takeFailures());
    }
    probing_ = false;
    emit probeFinished();
    return found;
}

void ConnectionMonitor::pollConnection() {
    if (!watchesAdapters()) return;  // nothing to watch on the parallel port
    pollTimer_.stop();
    // While the link is in use the poll waits for its next tick (an open series window
    // between two pagers does not count).
    if (!probing_ && use_ != LinkUse::FirmwareCheck && !(op_.form && op_.form->running())) {
        const std::vector<DeviceEntry> devices = setup_.devices->presentDevices();
        const std::vector<std::string> list = adapterNames(devices, kAdapterDescription);
        const int count = static_cast<int>(list.size());
        bool connected = false;
        if (count > state_.link.adapterCount && state_.link.programmerPort < 0) {
            // A new adapter and no board known: probe it.
            adapterReplaced(devices);  // this probe also covers the board's adapter coming back
            connected = detectBoard(false);
        } else if (state_.link.programmerPort < 0 && adapterReplaced(devices)) {
            // The board's adapter went and came back between two ticks (a short drop): the
            // count did not move, so look for the board on it again.
            connected = detectBoard(false);
        } else {
            for (const std::string& entry : list)
                if (auto n = parseComNumber(entry); n && *n == state_.link.programmerPort) connected = true;
            if (connected) rememberAdapter(devices);
        }
        if (!connected) state_.link.programmerPort = -1;
        showConnection(connected);
        state_.link.adapterCount = count;
    }
    pollTimer_.start();
}

void ConnectionMonitor::rememberAdapter(const std::vector<DeviceEntry>& devices) {
    const int port = state_.link.programmerPort;
    if (auto instance = adapterInstance(devices, port)) usedAdapter_ = UsedAdapter{port, *instance};
}

bool ConnectionMonitor::adapterReplaced(const std::vector<DeviceEntry>& devices) {
    if (!usedAdapter_) return false;
    const auto now = adapterInstance(devices, usedAdapter_->port);
    // Gone: when it comes back the adapter count has grown and the new adapter is probed.
    if (!now || *now == usedAdapter_->instance) return false;
    usedAdapter_->instance = *now;  // one probe for each replacement
    return true;
}

void ConnectionMonitor::showConnection(bool connected) {
    connected_ = connected;
    emit connectionChanged(connected);
}

std::string ConnectionMonitor::portText() const {
    if (!watchesAdapters()) return "LPT";
    const int n = state_.link.programmerPort;
    if (n < 0) return "none";
    std::string text = "COM" + std::to_string(n);
    if (auto path = platform::portList().pathFor(n)) text += " " + *path;
    return text;
}

}  // namespace ql480::gui
