// The Pager menu on the parallel-port board: the window drives the simulator's two-wire
// EEPROM board through the port-I/O interface, detecting the board before every command.
#include <utility>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QWindow>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "gui/app/main_window.h"
#include "core/editor/capcodes.h"
#include "gui/editor/layout.h"
#include "core/editor/startup.h"
#include "core/image/address_map.h"
#include "core/link/lpt_link.h"
#include "core/link/parallel_board.h"
#include "core/messages.h"
#include "gui/link/connection_monitor.h"
#include "gui/link/transfer_runner.h"
#include "support/test_support.h"
#include "support/window_test_base.h"
#include "sim/model/eeprom_24c16.h"
#include "sim/model/eeprom_port.h"

using namespace ql480;
using namespace ql480::gui;
using ql480::gui::testing::WindowTestBase;

namespace {

// Every look at the microsecond clock moves it on by one: a bit wait takes 51 µs of fake
// time, and a whole image goes over the bus in a moment of real time.
class TickingClock : public test::FakeClock {
public:
    std::int64_t nowUs() override { return ++us; }
};

// A pager as the board holds it: identity, firmware byte, marker and checksum.
PagerImage pagerImage(std::uint8_t firmware) {
    PagerImage p = startupState(model::ql480Model(), SiteSettings{}).image;
    p.setText(addr::kIdentity, "QL480V1.0V5.30");
    p[addr::kFirmwareVersion] = firmware;
    p[addr::kProgrammedMarker] = 1;
    storeChecksum(p, model::ql480Model().pagerChecksum(p));
    return p;
}

// A made-up kind: the parallel-port board's protocol over the port the test gives the window.
class RelayConnection : public BoardConnection {
public:
    explicit RelayConnection(const WindowLinkRequest& r) : port_(*r.portIo), timer_(*r.lptClock) {}
    std::unique_ptr<ProgrammerBoard> makeBoard(Operator& op) override {
        return std::make_unique<ParallelBoard>(port_, timer_, op, "RELAY");
    }
    std::string portLabel() const override { return "RELAY"; }
    bool detect(bool, const std::function<ProgrammerBoard&()>& boardInUse) override { return boardInUse().detect(); }

private:
    PortIo& port_;
    LptTimer timer_;
};

bool nothingToComplete(KindValues&, std::ostream&) { return true; }
std::unique_ptr<BoardConnection> noCommandConnection(const CommandLinkRequest&) { return nullptr; }
std::unique_ptr<BoardConnection> relayForWindow(const WindowLinkRequest& r) { return std::make_unique<RelayConnection>(r); }

const BoardKindRow kMadeUpKind{"relay", "rly", "Relay board", "RELAY ", Detection::BeforeEachCommand, {}, {},
                               nothingToComplete, noCommandConnection, relayForWindow, ""};

}  // namespace

class TransferLptTest : public QObject, public WindowTestBase {
    Q_OBJECT

    TickingClock clock_;
    std::unique_ptr<sim::Eeprom24c16> chip_;
    std::unique_ptr<sim::EepromPort> port_;

    void beforeStartUp(MainWindow& w) override { w.attachLink(LinkSetup{nullptr, port_.get(), &clock_}); }
    MainWindow& open(std::uint16_t base = 0x378, const std::string& kind = "parallel") {
        w_.reset();
        chip_ = std::make_unique<sim::Eeprom24c16>(clock_);
        const PagerImage pager = pagerImage(55);
        chip_->memory().assign(pager.bytes().begin(), pager.bytes().end());
        port_ = std::make_unique<sim::EepromPort>(*chip_, base);
        SiteSettings settings;
        settings.boardKind = kind;
        return WindowTestBase::open(settings);
    }
    void pressSpace() {
        w_->tabStrip()->setFocus();
        QTest::keyClick(w_->tabStrip(), Qt::Key_Space);
    }
    // With `capcode` in the first slot, Write Mode's Space writes and verifies the pager, which
    // then holds that capcode.
    void writeCapcodeWithSpace(MainWindow& w, const char* capcode) {
        QVERIFY(storeCapcode(w.state().image, 0, capcode).ok);
        w.document().refreshFromImage();
        QTest::mouseClick(w.writeModeButton(), Qt::LeftButton);
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QCOMPARE(capcodeValue(PagerImage(chip_->memory()), 0), std::atoi(capcode));
    }

private slots:
    void init() { QVERIFY(makeFolder()); }
    void cleanup() { w_.reset(); }

    void startsWithoutMessageLineOrPoll() {
        MainWindow& w = open();
        QCOMPARE(w.windowHandle()->title(), QStringLiteral("Kestrovane QL480 V05.5"));
        QVERIFY(!w.messageLine()->isVisible());
        QVERIFY(sink_.messages.empty());
        ConnectionMonitor* link = w.connectionMonitor();
        QVERIFY(link);
        QVERIFY(!link->pollTimer()->isActive());
        QVERIFY(w.pagerMenu()->isEnabled());
    }

    void writeModeSpaceWritesAndVerifies() {
        MainWindow& w = open(0x278);  // a board on the second address
        writeCapcodeWithSpace(w, "1234567");
        if (QTest::currentTestFailed()) return;
        const PagerImage& image = w.state().image;
        QCOMPARE(int(image[addr::kFirmwareVersion]), 55);
        QCOMPARE(int(image[addr::kProgrammedMarker]), 1);
        std::vector<std::uint8_t> memory = chip_->memory();
        memory.resize(static_cast<std::size_t>(image.size()));
        QCOMPARE(memory, image.bytes());
        // The bus is left stopped: both lines released.
        QVERIFY(chip_->dataLine());
        QVERIFY(chip_->clockLine());
    }

    // A window started on the serial board switches to the parallel-port board from its Board
    // menu: the poll stops, the Pager menu is there, and Write Mode writes through the port.
    void boardMenuSwitchesToTheParallelPort() {
        qputenv("QL480_PORTS", "");
        MainWindow& w = open(0x378, "serial");
        ConnectionMonitor* link = w.connectionMonitor();
        QVERIFY(link);
        QCOMPARE(link->kind(), BoardKind{"serial"});
        QVERIFY(link->pollTimer()->isActive());
        w.action(QStringLiteral("actionBoard_parallel"))->trigger();
        QCOMPARE(link->kind(), BoardKind{"parallel"});
        QVERIFY(!link->pollTimer()->isActive());
        QVERIFY(w.pagerMenu()->isEnabled());
        QVERIFY(!w.messageLine()->isVisible());
        sink_.clear();
        writeCapcodeWithSpace(w, "1200007");
    }

    // A Board menu choice made while Check Firmware has the port waits for the check to end,
    // then is taken: the serial board's poll starts.
    void boardChoiceDuringFirmwareCheckWaitsForIt() {
        qputenv("QL480_PORTS", "");
        MainWindow& w = open();
        ConnectionMonitor* link = w.connectionMonitor();
        QVERIFY(link);
        bool chosen = false, keptDuringCheck = false;
        sink_.onMessage = [&](const QString&) {
            if (std::exchange(chosen, true)) return;
            w.action(QStringLiteral("actionBoard_serial"))->trigger();
            keptDuringCheck = link->kind() == BoardKind{"parallel"} && !link->pollTimer()->isActive();
        };
        w.actionCheckFirmware();
        QVERIFY(chosen);
        QVERIFY(keptDuringCheck);
        QTRY_COMPARE(link->kind(), BoardKind{"serial"});
        QVERIFY(link->pollTimer()->isActive());
        QCOMPARE(w.boardKind(), BoardKind{"serial"});
    }

    // Pager > Verfy compares the pager with the editor's image as a write of it leaves the
    // pager (marker, firmware byte, checksum), as `ql480 verify` does; the image stays as it is.
    void verifyMatchesThePagerWrittenFromTheSameImage() {
        MainWindow& w = open();
        QVERIFY(storeCapcode(w.state().image, 0, "1765432").ok);
        w.state().image[addr::kProgrammedMarker] = 0;
        w.document().refreshFromImage();
        const PagerImage file = w.state().image;
        QTest::mouseClick(w.writeModeButton(), Qt::LeftButton);
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        // The editor holds the file's image again, as after opening the file.
        w.state().image = file;
        w.document().refreshFromImage();
        sink_.clear();
        w.actionVerify();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QVERIFY(!w.state().link.transferFailed);
        QVERIFY(w.state().image == file);
    }

    void checkFirmwareReadsTheByte() {
        MainWindow& w = open();
        w.action(QStringLiteral("actionCheckFirmware"))->trigger();
        QCOMPARE(sink_.texts(), QStringList{QStringLiteral("Version = 5.5")});
    }

    void everyCommandLooksForTheBoardFirst() {
        MainWindow& w = open();
        port_->setConnected(false);
        const std::vector<std::uint8_t> before = chip_->memory();
        QTest::mouseClick(w.writeModeButton(), Qt::LeftButton);
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kBoardNotResponding)});
        QCOMPARE(chip_->memory(), before);
        sink_.clear();
        w.actionRead();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kBoardNotResponding)});
        // Plugged in again: the next command finds it.
        port_->setConnected(true);
        sink_.clear();
        w.actionRead();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
    }

    // A kind added as one row (here a made-up one over the test's port) is offered by the Board
    // menu, chosen by the site setting, named in the caption, and the Pager commands write
    // through the board its connection makes. Last: later windows would offer it too.
    void anAddedKindRowIsChosenAndWritesThroughItsBoard() {
        addBoardKind(kMadeUpKind);
        MainWindow& w = open(0x378, "relay");
        QCOMPARE(w.boardKind(), BoardKind{"relay"});
        QAction* item = w.action(QStringLiteral("actionBoard_relay"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Relay board"));
        QVERIFY(item->isChecked());
        QCOMPARE(w.windowHandle()->title(), QStringLiteral("Kestrovane RELAY QL480 V05.5"));
        QVERIFY(!w.connectionMonitor()->pollTimer()->isActive());
        QCOMPARE(w.connectionMonitor()->portText(), std::string("RELAY"));
        writeCapcodeWithSpace(w, "1300003");
    }
};


QTEST_MAIN(TransferLptTest)
#include "tst_transfer_lpt.moc"
#include "core/model/pager_model.h"
