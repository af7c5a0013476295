#include "gui/link/programmer_link.h"
#include "gui/widgets/std_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QMenu>
#include <QSignalBlocker>
#include <utility>

#include "gui/app/main_window.h"
#include "gui/editor/layout.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/image/address_map.h"
#include "core/link/detection.h"
#include "core/link/parallel_board.h"
#include "core/link/production_log.h"
#include "core/link/serial_trace.h"
#include "platform/ports_list.h"
#include "platform/ppdev_port.h"
#include "platform/serial_qt.h"

namespace ql480::gui {

namespace {

ProgrammerLink& ensureLink(MainWindow& w, const LinkSetup& setup) {
    if (ProgrammerLink* link = ProgrammerLink::of(w)) return *link;
    return *new ProgrammerLink(w, setup);
}
}  // namespace

void attachProgrammerLink(MainWindow& window, LinkSetup setup) {
    window.calibrateDelay = [setup](MainWindow& w) { ensureLink(w, setup).calibrateDelay(); };
    window.createLinkObjects = [setup](MainWindow& w) { ensureLink(w, setup); };
    window.firstDetection = [setup](MainWindow& w) { ensureLink(w, setup).firstDetection(); };
}

// ---- operator ----

void LinkOperator::message(const std::string& text, Icon icon) {
    lastMessage = text;
    window_.op().message(text, icon);
}

bool LinkOperator::askYesNo(const std::string& text) { return window_.op().askYesNo(text); }

void LinkOperator::progress(int maximum, int position, ProgressColour colour) {
    if (form) form->progressBar->setBar(maximum, position, colour);
}

void LinkOperator::status(const std::string& text) {
    if (form) form->statusLabel->setText(qs(text));
}

void LinkOperator::pumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// ---- the link ----

ProgrammerLink::ProgrammerLink(MainWindow& window, LinkSetup setup)
    : QObject(&window), window_(window), setup_(setup), kind_(window.boardKind()), op_(window) {
    setObjectName(QStringLiteral("ProgrammerLink"));
    pollTimer_.setObjectName(QStringLiteral("Timer1"));
    pollTimer_.setInterval(kPollIntervalMs);
    pollTimer_.setSingleShot(false);
    connect(&pollTimer_, &QTimer::timeout, this, &ProgrammerLink::pollConnection);
    connect(&window_, &MainWindow::boardKindChosen, this, &ProgrammerLink::useKind);
    if (watchesAdapters()) prepareSerialLink();

    record_ = new ProductionRecord(window_.state().settings, op_, this);
    // The series window announces the capcodes the pager gets.
    connect(record_, &ProductionRecord::seriesPagerStarting, this, [this](const PagerCapcodes& c) {
        if (op_.form) op_.form->announceCapcodes(c);
    });
    // The entries show the capcodes the series goes on with.
    connect(record_, &ProductionRecord::seriesCapcodesChanged, this, [this](const PagerCapcodes& c) {
        applyCapcodes(window_.state().image, c);
        window_.showCapcodes();
    });
    // The window holds the pager as its write left it (firmware byte, synthesizer, marker,
    // checksum), in the pager's characters as while the transfer window is open; the link's own
    // bookkeeping stays the window's.
    connect(record_, &ProductionRecord::seriesPagerWritten, this, [this](const ProgramState& pager) {
        ProgramState& shown = window_.state();
        ProgramState written = pager;
        toPagerCharacters(written.image);
        written.link.readBuffer = std::move(shown.link.readBuffer);
        written.link.transferFailed = shown.link.transferFailed;
        written.link.programmerPort = shown.link.programmerPort;
        written.link.adapterCount = shown.link.adapterCount;
        written.link.autoIncrease1 = shown.link.autoIncrease1;
        written.link.autoIncrease2 = shown.link.autoIncrease2;
        shown = std::move(written);
    });
}

bool ProgrammerLink::watchesAdapters() const { return boardKindRow(kind_).detection == Detection::AdapterPoll; }

void ProgrammerLink::prepareSerialLink() {
    if (usb_) return;
    const SiteSettings& settings = window_.state().settings;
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
    usb_ = std::make_unique<UsbLink>(UsbLink{*port, clock_, op_, window_.state(),
                                             [] { return platform::portList().serialPortCount(); },
                                             [this] { showConnection(false); }});
}

ProgrammerLink::~ProgrammerLink() {
    pollTimer_.stop();
    if (ppdev_) ppdev_->close();
}

ProgrammerLink* ProgrammerLink::of(const MainWindow& window) {
    return window.findChild<ProgrammerLink*>(QString(), Qt::FindDirectChildrenOnly);
}

TransferHooks ProgrammerLink::windowHooks() {
    TransferHooks h;
    // The synthesizer fields for the pager's firmware; the refresh after the write shows them.
    h.recomputeSynthesizer = [](ProgramState& s) { return ql480::applyFrequencyEntry(s); };
    h.refreshControls = [this](ProgramState&) { window_.refreshFromImage(); };
    return h;
}

std::unique_ptr<ProgrammerBoard> ProgrammerLink::makeBoard(Operator& op) {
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

ProgrammerBoard& ProgrammerLink::board() {
    if (!board_) board_ = makeBoard(op_);
    return *board_;
}

TransferWorkflow ProgrammerLink::workflow(std::function<bool(ProgrammerBoard&)> beforeFirstBlock) {
    TransferHooks hooks = windowHooks();
    hooks.beforeFirstBlock = std::move(beforeFirstBlock);
    return TransferWorkflow(board(), op_, std::move(hooks));
}

// ---- detection and poll ----

void ProgrammerLink::calibrateDelay() { board(); }

void ProgrammerLink::useKind(BoardKind kind) {
    if (busy()) {
        // Chosen while a probe had the port: the kind the window then shows is taken once it is done.
        QTimer::singleShot(100, this, [this] { useKind(window_.boardKind()); });
        return;
    }
    if (kind == kind_) return;
    pollTimer_.stop();
    board_.reset();
    releaseParallelPort();
    kind_ = kind;
    ProgramState& s = window_.state();
    s.link.programmerPort = -1;
    if (watchesAdapters()) {
        prepareSerialLink();
        s.link.adapterCount = 0;
        showConnection(detectBoard(true));
        pollTimer_.start();
    } else {
        enablePagerMenu(true);  // the board is looked for before every command
        detectBoard(true);
    }
}

LptTimer& ProgrammerLink::lptTimer() {
    if (!lptTimer_) lptTimer_ = std::make_unique<LptTimer>(setup_.lptClock ? *setup_.lptClock : clock_);
    return *lptTimer_;
}

bool ProgrammerLink::claimParallelPort() {
    if (setup_.portIo) return true;
    if (!ppdev_) ppdev_ = std::make_unique<PpdevPort>();
    if (ppdev_->open()) return true;
    op_.message(ppdev_->error(), Icon::Exclamation);
    return false;
}

PortIo& ProgrammerLink::parallelPort() {
    if (setup_.portIo) return *setup_.portIo;
    if (!ppdev_) ppdev_ = std::make_unique<PpdevPort>();
    return *ppdev_;
}

void ProgrammerLink::releaseParallelPort() {
    if (ppdev_) ppdev_->close();
}

void ProgrammerLink::firstDetection() {
    detectBoard(true);
    // The poll watches the serial adapters; the parallel port has nothing to watch.
    if (watchesAdapters()) pollTimer_.start();
}

bool ProgrammerLink::detectBoard(bool reportDetection) {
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
    if (pending_) {
        // A Pager command chosen while the probe had the port runs now.
        const TransferMode mode = *pending_;
        pending_.reset();
        QTimer::singleShot(0, this, [this, mode] { runPagerCommand(mode); });
    }
    return found;
}

void ProgrammerLink::pollConnection() {
    if (!watchesAdapters()) return;  // nothing to watch on the parallel port
    pollTimer_.stop();
    // While the link is in use the poll waits for its next tick (an open series window
    // between two pagers does not count).
    if (!probing_ && !firmwareRunning_ && !(op_.form && op_.form->running())) {
        ProgramState& s = window_.state();
        const std::vector<DeviceEntry> devices = setup_.devices->presentDevices();
        const std::vector<std::string> list = adapterNames(devices, kAdapterDescription);
        const int count = static_cast<int>(list.size());
        bool connected = false;
        if (count > s.link.adapterCount && s.link.programmerPort < 0) {
            // A new adapter and no board known: probe it.
            adapterReplaced(devices);  // this probe also covers the board's adapter coming back
            connected = detectBoard(false);
        } else if (s.link.programmerPort < 0 && adapterReplaced(devices)) {
            // The board's adapter went and came back between two ticks (a short drop): the
            // count did not move, so look for the board on it again.
            connected = detectBoard(false);
        } else {
            for (const std::string& entry : list)
                if (auto n = parseComNumber(entry); n && *n == s.link.programmerPort) connected = true;
            if (connected) rememberAdapter(devices);
        }
        if (!connected) s.link.programmerPort = -1;
        showConnection(connected);
        s.link.adapterCount = count;
    }
    pollTimer_.start();
}

void ProgrammerLink::rememberAdapter(const std::vector<DeviceEntry>& devices) {
    const int port = window_.state().link.programmerPort;
    if (auto instance = adapterInstance(devices, port)) usedAdapter_ = UsedAdapter{port, *instance};
}

bool ProgrammerLink::adapterReplaced(const std::vector<DeviceEntry>& devices) {
    if (!usedAdapter_) return false;
    const auto now = adapterInstance(devices, usedAdapter_->port);
    // Gone: when it comes back the adapter count has grown and the new adapter is probed.
    if (!now || *now == usedAdapter_->instance) return false;
    usedAdapter_->instance = *now;  // one probe for each replacement
    return true;
}

void ProgrammerLink::showConnection(bool connected) {
    connected_ = connected;
    if (op_.form) op_.form->setBoardConnected(connected);
    if (QLabel* line = window_.messageLine) {
        QPalette pal = line->palette();
        pal.setColor(QPalette::WindowText, connected ? QColor(0, 0, 0) : QColor(255, 0, 0));
        line->setPalette(pal);
        line->setText(connected ? kConnectText : kDisconnectText);
    }
    enablePagerMenu(connected);
}

void ProgrammerLink::enablePagerMenu(bool enabled) {
    if (QMenu* menu = window_.pagerMenu()) {
        menu->setEnabled(enabled);
        menu->menuAction()->setEnabled(enabled);
        for (QAction* a : menu->actions()) a->setEnabled(enabled);
    }
}

// ---- Pager commands ----

void ProgrammerLink::runPagerCommand(TransferMode mode) {
    if (transferOpen_ || firmwareRunning_) return;  // one transfer at a time
    if (probing_) {
        pending_ = mode;
        return;
    }
    ProgramState& s = window_.state();
    if (window_.autoIncrease1Box) s.link.autoIncrease1 = window_.autoIncrease1Box->isChecked();
    if (window_.autoIncrease2Box) s.link.autoIncrease2 = window_.autoIncrease2Box->isChecked();
    const PagerImage before = s.image;
    // Verify converts a copy of its own, as the write it compares with would.
    const bool converts = mode == TransferMode::Write;
    if (converts) toPagerCharacters(s.image);
    const QPointer<QWidget> focusBefore = QApplication::focusWidget();
    transferOpen_ = true;
    {
        TransferDialog form(*this, mode, &window_);
        op_.form = &form;
        emit transferWindowOpened(&form);
        form.exec();
        op_.form = nullptr;
    }
    transferOpen_ = false;
    if (converts) fromPagerCharacters(s.image);
    // Every control shows what was actually written.
    if (mode == TransferMode::Write) window_.refreshFromImage();
    if (mode == TransferMode::Read) {
        window_.notePagerRead(before);
    } else {
        // The capcodes a series went on with are the file's to keep: closing asks to save them.
        PagerImage kept = before;
        for (int i = 0; i < 2; ++i)
            for (int a = capcodeAddress(i); a < capcodeAddress(i) + 4; ++a) kept[a] = s.image[a];
        window_.keepTransferChanges(kept);
    }
    takeFocusBack(focusBefore);
}

void ProgrammerLink::takeFocusBack(QWidget* before) {
    const QPointer<QWidget> target =
        before && window_.isAncestorOf(before) ? before : static_cast<QWidget*>(window_.tabStrip());
    auto restore = [this, target] {
        if (transferOpen_ || QApplication::activeModalWidget()) return;  // another window is up now
        window_.raise();
        window_.activateWindow();
        QWidget* w = target && target->isVisible() && target->isEnabled() ? target.data()
                                                                             : static_cast<QWidget*>(window_.tabStrip());
        if (w) w->setFocus(Qt::ActiveWindowFocusReason);
    };
    // A message box closed quickly, and the transfer window after it, can leave no window
    // active: the main window takes the focus back at once, and again once the window
    // system has handled the closing windows, so that the next Space writes the next pager.
    restore();
    QTimer::singleShot(0, this, [this, restore] {
        if (!QApplication::activeWindow()) restore();
    });
}

void ProgrammerLink::checkFirmware() {
    if (busy()) return;
    firmwareRunning_ = true;
    // With no serial board found yet, look for one first, so that no answer is reported as
    // such ("The Programmed Board is not responding!") rather than as a read error.
    const bool searchFirst = watchesAdapters() && window_.state().link.programmerPort < 0;
    if (!searchFirst || detectBoard(true)) workflow().checkFirmware(window_.state());
    firmwareRunning_ = false;
}

void ProgrammerLink::readPager() {
    ProgramState& s = window_.state();
    s.link.transferFailed = false;
    workflow().read(s);
    // The refresh after the read left the channel-step selector of the pager's band shown.
}

bool ProgrammerLink::verifyWrittenPager() {
    ProgramState& s = window_.state();
    s.link.transferFailed = false;
    return workflow().verifyAsWritten(s);
}

bool ProgrammerLink::prepareSeries() {
    ProgramState& s = window_.state();
    return record_->takeSeriesStart(s.image, s.link.autoIncrease1, s.link.autoIncrease2);
}

bool ProgrammerLink::writeOnePager() {
    ProgramState& s = window_.state();
    op_.lastMessage.clear();
    if (s.link.autoIncrease1 || s.link.autoIncrease2) {
        const BoardSlot slot{portText(), [this](Operator& runOp) { return makeBoard(runOp); }};
        return record_->writeSeriesPager(s, slot, windowHooks());
    }
    std::function<bool(ProgrammerBoard&)> ask;
    if (!record_->checkPlainWrite(s.image, ask)) {
        s.link.transferFailed = true;
        return false;
    }
    const PagerImage written = s.image;
    const std::string port = portText();
    const bool ok = workflow(std::move(ask)).writeAndVerify(s);
    // A write the operator declined wrote nothing and is no pager of the log.
    if (!record_->plainWriteDeclined())
        record_->logPlainWrite(port, written, ok ? std::string(kWrittenAndVerified)
                                                 : (op_.lastMessage.empty() ? std::string("failed") : op_.lastMessage));
    return ok;
}

std::string ProgrammerLink::portText() const {
    if (!watchesAdapters()) return "LPT";
    const int n = window_.state().link.programmerPort;
    if (n < 0) return "none";
    std::string text = "COM" + std::to_string(n);
    if (auto path = platform::portList().pathFor(n)) text += " " + *path;
    return text;
}

}  // namespace ql480::gui
