// The window against the reference pagers: for the window rows of
// tests/e2e/golden/configurations.txt it opens the row's reference table file, writes it into a
// simulated pager (Write Mode and Space; a series through the transfer window's Write button)
// and saves the table afterwards. The pagers must be byte for byte those `ql480` wrote when the
// fixtures were made, and the saved file the one the window saved then. The serial build writes
// through `ql480-sim` on a pseudo-terminal, the parallel-port build into the simulator's EEPROM
// board. With QL480_GOLDEN_RECORD=FOLDER set (make_golden.sh) the saved files are written there
// instead of compared.
#include <QtTest>

#include <algorithm>
#include <memory>

#include "core/messages.h"
#include "gui/app/main_window.h"
#include "gui/editor/layout.h"
#include "gui/link/connection_monitor.h"
#include "gui/link/transfer_runner.h"
#include "gui/link/transfer_dialog.h"
#include "gui/widgets/face_button.h"
#include "sim/model/usb_board.h"
#include "support/golden_rows.h"
#include "support/recording_sink.h"
#include "support/test_support.h"

#include "sim/model/eeprom_24c16.h"
#include "sim/model/eeprom_port.h"
#include "support/board_kind_under_test.h"
#include "support/sim_process.h"

using namespace ql480;
using namespace ql480::gui;
namespace golden = ql480::test::golden;

Q_DECLARE_METATYPE(golden::RowWrite)

namespace {

constexpr std::size_t kPagerBytes = 2048;

// A programmer board of the kind under test, holding a pager with the given firmware byte.
class Board {
public:
    virtual ~Board() = default;
    virtual bool ready() = 0;
    virtual void attachTo(MainWindow& w) = 0;
    virtual void findFrom(ConnectionMonitor& monitor) = 0;
    virtual std::vector<std::uint8_t> memory() const = 0;
};

// Every look at the microsecond clock moves it on by one, so the bit timing passes at once.
class TickingClock : public test::FakeClock {
public:
    std::int64_t nowUs() override { return ++us; }
};

// The parallel-port board: a two-wire EEPROM.
class ParallelBoardRig : public Board {
public:
    explicit ParallelBoardRig(int firmware) : chip_(clock_), port_(chip_) {
        chip_.memory() = sim::makePagerMemory(model::ql480Model(), {}, "", firmware);
    }
    bool ready() override { return true; }
    void attachTo(MainWindow& w) override { w.attachLink(LinkSetup{nullptr, &port_, &clock_}); }
    void findFrom(ConnectionMonitor&) override {}  // looked for before every command
    std::vector<std::uint8_t> memory() const override {
        std::vector<std::uint8_t> m = chip_.memory();
        m.resize(kPagerBytes);
        return m;
    }

private:
    TickingClock clock_;
    sim::Eeprom24c16 chip_;
    sim::EepromPort port_;
};

// The USB-serial board: `ql480-sim`.
class SerialBoardRig : public Board {
public:
    SerialBoardRig(const test::TempDir& dir, int firmware) : sim_(dir, {"--no-pace", "--firmware", std::to_string(firmware)}) {}
    bool ready() override { return sim_.running(); }
    void attachTo(MainWindow& w) override {
        qputenv("QL480_PORTS", QByteArray::fromStdString(sim_.link.string()));
        w.attachLink(LinkSetup{});
    }
    void findFrom(ConnectionMonitor& monitor) override { monitor.pollConnection(); }
    std::vector<std::uint8_t> memory() const override { return sim_.memory(); }

private:
    test::Sim sim_;
};

std::unique_ptr<Board> boardUnderTest(const test::TempDir& dir, int firmware) {
    if (test::boardKindUnderTest() == BoardKind{"parallel"}) return std::make_unique<ParallelBoardRig>(firmware);
    return std::make_unique<SerialBoardRig>(dir, firmware);
}

// Empty when `now` is the fixture's bytes; otherwise the first differing address.
std::string differenceFromFixture(const std::string& fixtureName, const std::vector<std::uint8_t>& now) {
    return golden::difference(fixtureName, test::readFileBytes(golden::fixture(fixtureName)), now);
}

}  // namespace

class GoldenWindowTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheReferencePagers_data() {
        QTest::addColumn<golden::RowWrite>("write");
        for (const golden::RowWrite& w : golden::rowWrites(golden::Rows::Window)) QTest::newRow(w.name.c_str()) << w;
    }

    void writesTheReferencePagers() {
        QFETCH(golden::RowWrite, write);
        test::TempDir dir;
        // A series draws from the site's default ledger: each row its own.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir / "xdg").string()));
        const std::unique_ptr<Board> rig = boardUnderTest(dir, write.firmware);
        Board& board = *rig;
        QVERIFY(board.ready());
        const std::string table = (dir / "opened.tbl").string();
        test::writeFileBytes(table, test::readFileBytes(golden::fixture(write.row.name + ".tbl")));

        RecordingSink sink;
        SiteSettings settings;
        settings.readRequestPauseMs = 0;
        settings.boardKind = test::boardKindNameUnderTest();
        MainWindow w(MainWindowConfig{model::ql480Model(), QString::fromStdString(dir.path().string()), settings}, &sink);
        board.attachTo(w);
        w.startUp();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TransferRunner* link = w.transferRunner();
        QVERIFY(link && w.connectionMonitor());
        board.findFrom(*w.connectionMonitor());

        w.chooseOpenFile = [&] { return QString::fromStdString(table); };
        w.actionOpen();
        QVERIFY2(sink.messages.empty(), qPrintable(sink.texts().join('|')));

        const auto& options = write.row.writeOptions;
        w.codesPage()->autoIncrease1Box()->setChecked(std::find(options.begin(), options.end(), "--auto1") != options.end());
        w.codesPage()->autoIncrease2Box()->setChecked(std::find(options.begin(), options.end(), "--auto2") != options.end());
        QTest::mouseClick(w.writeModeButton(), Qt::LeftButton);  // Write Mode
        std::vector<std::uint8_t> pagers;  // each pager of a series, as it was left
        if (write.row.seriesCount > 0) {
            // The transfer window writes one pager per click on its Write button.
            int clicks = 0;
            connect(link, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
                connect(f, &TransferDialog::operationDone, f, [&, f] {
                    if (clicks > 0) {
                        const auto memory = board.memory();
                        pagers.insert(pagers.end(), memory.begin(), memory.end());
                    }
                    FaceButton* next = clicks++ < write.row.seriesCount ? f->writeButton : f->exitButton;
                    QTimer::singleShot(0, f, [next] { QTest::mouseClick(next, Qt::LeftButton); });
                });
            });
            w.actionWrite();
            QCOMPARE(sink.texts(), QStringList(write.row.seriesCount, QString::fromUtf8(msg::kVerifySuccess)));
            const std::string diff = differenceFromFixture(write.prefix() + ".pagers.bin", pagers);
            QVERIFY2(diff.empty(), diff.c_str());
        } else {
            w.tabStrip()->setFocus();
            QTest::keyClick(w.tabStrip(), Qt::Key_Space);
            QCOMPARE(sink.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
            const std::string diff = differenceFromFixture(write.prefix() + ".pager.bin", board.memory());
            QVERIFY2(diff.empty(), diff.c_str());
        }

        const std::string saved = (dir / "saved.tbl").string();
        w.chooseSaveFile = [&] { return QString::fromStdString(saved); };
        w.actionSaveAs();
        const std::string name = write.prefix() + ".window.tbl";
        if (const QByteArray record = qgetenv("QL480_GOLDEN_RECORD"); !record.isEmpty()) {
            test::writeFileBytes(std::filesystem::path(record.toStdString()) / name, test::readFileBytes(saved));
            return;
        }
        const std::string diff = differenceFromFixture(name, test::readFileBytes(saved));
        QVERIFY2(diff.empty(), diff.c_str());
    }
};

QTEST_MAIN(GoldenWindowTest)
#include "tst_golden.moc"
#include "core/model/pager_model.h"
