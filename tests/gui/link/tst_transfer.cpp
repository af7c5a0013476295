// The Pager menu end to end: the window against `ql480-sim` on a pseudo-terminal through the
// real serial code — detection and the connection poll, Write Mode writing, series writing,
// Read, Verify, a line that drops in the middle of a write, and Check Firmware.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QSet>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "gui/app/main_window.h"
#include "gui/app/site_config.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "gui/editor/layout.h"
#include "core/editor/language_logo.h"
#include "core/editor/startup.h"
#include "core/image/address_map.h"
#include "gui/link/connection_monitor.h"
#include "gui/link/transfer_runner.h"
#include "core/link/transfer_workflow.h"
#include "core/messages.h"
#include "gui/widgets/face_button.h"
#include "gui/widgets/splash_about.h"
#include "core/files/table_file.h"
#include "platform/files/system_files.h"
#include "support/ledger_steps.h"
#include "support/page_input.h"
#include "support/sim_process.h"
#include "support/window_test_base.h"
#include "core/production/capcode_ledger.h"
#include "core/production/postgres_test_ledger.h"
#include "platform/ledger/ledger_opener.h"

using namespace ql480;
using namespace ql480::gui;
using ql480::gui::testing::WindowTestBase;

Q_DECLARE_METATYPE(ql480::gui::SaveChoice)

namespace {

namespace fs = std::filesystem;

// Window settings for fast tests: the serial board, answering read requests without the pause.
SiteSettings fastSettings() {
    SiteSettings s;
    s.readRequestPauseMs = 0;
    s.boardKind = "serial";
    return s;
}

std::int32_t capcodeIn(const std::vector<std::uint8_t>& memory, int index) {
    return capcodeValue(PagerImage(memory), index);
}

int countLines(const std::string& path, const std::string& needle) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace

class TransferTest : public QObject, public WindowTestBase {
    Q_OBJECT

    std::unique_ptr<test::Sim> sim_;
    TransferRunner* link_ = nullptr;
    ConnectionMonitor* monitor_ = nullptr;

    // Starts the simulator (fast, on the link the window is told about).
    test::Sim& startSim(std::vector<std::string> args = {}, bool paced = false) {
        sim_.reset();
        if (!paced) args.insert(args.begin(), "--no-pace");
        sim_ = std::make_unique<test::Sim>(folder(), args);
        if (!sim_->running()) qFatal("the simulator did not start");
        return *sim_;
    }
    std::string linkPath() const { return filePath("board-link").string(); }

    void beforeStartUp(MainWindow& w) override { w.attachLink(LinkSetup{}); }
    MainWindow& open(SiteSettings settings = fastSettings()) {
        qputenv("QL480_PORTS", QByteArray::fromStdString(linkPath()));
        WindowTestBase::open(settings);
        link_ = w_->transferRunner();
        monitor_ = w_->connectionMonitor();
        if (!link_ || !monitor_) qFatal("no link attached");
        return *w_;
    }
    void poll() { monitor_->pollConnection(); }
    bool showsConnect() const {
        return w_->messageLine()->text() == ConnectionMonitor::kConnectText &&
               w_->messageLine()->palette().color(QPalette::WindowText) == QColor(0, 0, 0) && w_->pagerMenu()->isEnabled();
    }
    bool showsDisconnect() const {
        return w_->messageLine()->text() == ConnectionMonitor::kDisconnectText &&
               w_->messageLine()->palette().color(QPalette::WindowText) == QColor(255, 0, 0) && !w_->pagerMenu()->isEnabled();
    }
    void writeMode() { QTest::mouseClick(w_->writeModeButton(), Qt::LeftButton); }
    // Chooses Write on `w`, clicks the dialog's Write button `pagerCount` times (calling
    // `afterEachWrite` after each click returns), then Exit.
    void writeSeries(MainWindow& w, int pagerCount, const std::function<void()>& afterEachWrite) {
        int clicks = 0;
        const auto c = connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                if (clicks++ < pagerCount) {
                    QTimer::singleShot(0, f, [&, f] {
                        QTest::mouseClick(f->writeButton, Qt::LeftButton);
                        afterEachWrite();
                    });
                } else {
                    QTimer::singleShot(0, f, [f] { QTest::mouseClick(f->exitButton, Qt::LeftButton); });
                }
            });
        });
        w.actionWrite();
        disconnect(c);
    }
    void pressSpace() {
        w_->tabStrip()->setFocus();
        QTest::keyClick(w_->tabStrip(), Qt::Key_Space);
    }

private slots:
    void init() { QVERIFY(makeFolder()); }
    void cleanup() {
        w_.reset();
        sim_.reset();
        dir_.reset();
    }

    void startsAndShowsConnect() {
        startSim();
        MainWindow& w = open();
        QVERIFY2(sink_.messages.empty(), qPrintable(sink_.texts().join('|')));
        QVERIFY(w.state().link.programmerPort > 0);
        QCOMPARE(w.messageLine()->text(), QStringLiteral("Message:"));  // until the first tick
        QVERIFY(monitor_->pollTimer()->isActive());
        QCOMPARE(monitor_->pollTimer()->interval(), 3000);
        // The poll's own first tick shows the board.
        QTRY_VERIFY_WITH_TIMEOUT(showsConnect(), 4000);
    }

    void extraPortsSettingPlugsInTheSimulator() {
        startSim();
        SiteSettings settings = fastSettings();
        settings.extraPorts = linkPath();
        w_.reset();
        qunsetenv("QL480_PORTS");
        w_ = std::make_unique<MainWindow>(MainWindowConfig{model::ql480Model(), dir_->path(), settings}, &sink_);
        w_->attachLink(LinkSetup{});
        w_->startUp();
        link_ = w_->transferRunner();
        monitor_ = w_->connectionMonitor();
        QVERIFY(sink_.messages.empty());
        poll();
        QVERIFY(showsConnect());
    }

    void linkSettingsFromTheSiteFile_data() {
        QTest::addColumn<QString>("pause");
        QTest::addColumn<int>("expected");
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("slower board") << " 450 " << 450;
        QTest::newRow("negative") << "-5" << 300;
        QTest::newRow("not a number") << "fast" << 300;
        QTest::newRow("too long") << "20000" << 300;
    }
    void linkSettingsFromTheSiteFile() {
        QFETCH(QString, pause);
        QFETCH(int, expected);
        const QString ini = QString::fromStdString(filePath("ql480.ini").string());
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Site]\nProductionLog=/var/log/ql480/series.csv\nTraceFile=trace.txt\n"
                "ExtraPorts=/tmp/a:/tmp/b\nReadRequestPauseMs=" + pause.toUtf8() + "\n");
        f.close();
        const SiteSettings s = loadSiteSettings(ini);
        QCOMPARE(s.readRequestPauseMs, expected);
        QCOMPARE(s.productionLog, std::string("/var/log/ql480/series.csv"));
        QCOMPARE(s.traceFile, std::string("trace.txt"));
        QCOMPARE(s.extraPorts, std::string("/tmp/a:/tmp/b"));
        // Off by default.
        QVERIFY(SiteSettings{}.productionLog.empty());
        QVERIFY(SiteSettings{}.traceFile.empty());
    }

    // Start-up reports in the order it works: the board search before the greeting's refusal.
    void startupReportsTheBoardSearchBeforeTheGreeting() {
        SiteSettings settings = fastSettings();
        settings.powerUpText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        open(settings);
        QCOMPARE(sink_.texts(), (QStringList{QString::fromUtf8(msg::kBoardNotResponding),
                                             QString::fromUtf8(msg::kPromptTooLong)}));
    }

    void noBoardAtStartThenANewAdapterIsProbedOnce() {
        SiteSettings settings = fastSettings();
        settings.traceFile = filePath("trace.txt").string();
        MainWindow& w = open(settings);
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kBoardNotResponding)});
        QCOMPARE(sink_.messages.front().icon, Icon::Exclamation);
        QVERIFY(monitor_->pollTimer()->isActive());  // the poll runs whatever the start found
        poll();
        QVERIFY(showsDisconnect());
        // An adapter whose board does not answer: probed at the next tick, then left alone.
        startSim({"--fault", "no-probe-reply@0"});
        poll();
        QVERIFY(showsDisconnect());
        poll();
        poll();
        QVERIFY(showsDisconnect());
        const std::string probe = "TX 4B 65 73 74 72 6F 76 61 6E 65 35 52 03 00 00 00 00 8A";
        QCOMPARE(countLines(settings.traceFile, probe), 1);
        QCOMPARE(w.state().link.programmerPort, -1);
        // A board that answers on a new adapter: unplugged (the count drops), plugged in again.
        startSim();
        fs::rename(linkPath(), linkPath() + ".off");
        poll();
        fs::rename(linkPath() + ".off", linkPath());
        poll();
        QVERIFY(showsConnect());
        QVERIFY(w.state().link.programmerPort > 0);
    }

    void writeWithoutBoardFailsAndClosesTheWindow() {
        // Space in Write Mode runs the command even with the Pager menu off.
        MainWindow& w = open();
        poll();
        QVERIFY(showsDisconnect());
        sink_.clear();
        QTest::mouseClick(w.writeModeButton(), Qt::LeftButton);
        pressSpace();
        // The firmware byte cannot be read: the link failure ends the command.
        QVERIFY(!sink_.messages.empty());
        QCOMPARE(sink_.texts().last(), QString::fromUtf8(msg::kReadError));
        QVERIFY(!link_->transferWindow());
        QVERIFY(w.state().link.transferFailed);
        QVERIFY(showsDisconnect());
    }

    void commandChosenDuringAProbeRunsAfterIt() {
        MainWindow& w = open();
        poll();
        QVERIFY(showsDisconnect());
        sink_.clear();
        startSim({}, true);  // paced: the probe's answer takes its time on the line
        int windows = 0;
        bool probing = false;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&] { ++windows; });
        QTimer::singleShot(0, this, [&] {
            probing = link_->busy();
            w.actionRead();
        });
        poll();
        QVERIFY(probing);
        QCOMPARE(windows, 0);
        QVERIFY(showsConnect());
        QTRY_COMPARE_WITH_TIMEOUT(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)}, 15000);
        QCOMPARE(windows, 1);
    }

    void unplugShowsDisconnectWithinOnePollAndReplugConnect() {
        startSim();
        MainWindow& w = open();
        poll();
        QVERIFY(showsConnect());
        fs::rename(linkPath(), linkPath() + ".off");
        QTRY_VERIFY_WITH_TIMEOUT(showsDisconnect(), 4000);
        QCOMPARE(w.state().link.programmerPort, -1);
        // Menu commands are off with the menu.
        QVERIFY(!w.action(QStringLiteral("actionWrite"))->isEnabled());
        fs::rename(linkPath() + ".off", linkPath());
        QTRY_VERIFY_WITH_TIMEOUT(showsConnect(), 4000);
        QVERIFY(w.action(QStringLiteral("actionWrite"))->isEnabled());
    }

    void writeModeSpaceWritesAndVerifiesOnePager() {
        test::Sim& sim = startSim({"--firmware", "55"});
        SiteSettings settings = fastSettings();
        settings.productionLog = filePath("production.csv").string();
        MainWindow& w = open(settings);
        poll();
        QVERIFY(showsConnect());
        // What the transfer window shows while it works, and a second command tried meanwhile.
        QSet<QString> phases;
        int maximum = 0, windows = 0, ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            ++windows;
            ticker.start(1);
            connect(f->progressBar, &QProgressBar::valueChanged, f, [&, f](int value) {
                if (value == 0) return;  // the bar set back for the next phase
                maximum = f->progressBar->maximumValue();
                const bool purple = f->progressBar->barColor() == QColor(128, 0, 128);
                const bool highlight = f->progressBar->barColor() == QApplication::palette().color(QPalette::Highlight);
                phases << (purple ? "purple " : highlight ? "highlight " : "other ") + f->statusLabel->text();
            });
            QTimer::singleShot(0, f, [&] {
                w.actionWrite();
                w.actionRead();
            });
        });
        writeMode();
        pressSpace();
        ticker.stop();
        QCOMPARE(windows, 1);
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QCOMPARE(phases, (QSet<QString>{QStringLiteral("highlight Writing Now......."),
                                        QStringLiteral("purple Verifying Now.....")}));
        QCOMPARE(maximum, 2047 - 16);
        QVERIFY(ticks > 0);  // timers ran while the transfer waited
        // The pager holds the image, with the marker, the pager's firmware byte and the checksum.
        const PagerImage& image = w.state().image;
        QCOMPARE(sim.memory(), image.bytes());
        QCOMPARE(int(image[addr::kProgrammedMarker]), 1);
        QCOMPARE(int(image[addr::kFirmwareVersion]), 55);
        QVERIFY(!w.state().link.transferFailed);
        QVERIFY(!link_->transferWindow());
        // What the write stored on its own is no unsaved edit.
        QVERIFY(!w.isWindowModified());
        // The production log has the header and the pager.
        QCOMPARE(countLines(settings.productionLog, "time,port,capcode1"), 1);
        QCOMPARE(countLines(settings.productionLog, ",written and verified"), 1);
    }

    // However quickly "Verify Success!" is closed, the main window has the focus again when the
    // transfer window has gone, so the next Space writes the next pager.
    void spaceAfterAQuickOkWritesTheNextPager_data() {
        QTest::addColumn<int>("okAfterMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("after 10 ms") << 10;
        QTest::newRow("after 300 ms") << 300;
    }
    void spaceAfterAQuickOkWritesTheNextPager() {
        QFETCH(int, okAfterMs);
        startSim();
        MainWindow& w = open();
        w.codesPage()->autoIncrease1Box()->setChecked(false);
        w.codesPage()->autoIncrease2Box()->setChecked(false);
        writeMode();
        sink_.boxParent = &w;
        sink_.boxMs = okAfterMs;
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        for (int pager = 2; pager <= 3; ++pager) {
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(&w), 2000);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && (focus == &w || w.isAncestorOf(focus)));
            QTest::keyClick(focus, Qt::Key_Space);
            QCOMPARE(sink_.texts().size(), pager);
            QCOMPARE(sink_.texts().last(), QString::fromUtf8(msg::kVerifySuccess));
        }
        sink_.boxMs = -1;
    }

    void modifyModeRefusesToWrite() {
        test::Sim& sim = startSim();
        MainWindow& w = open();
        const auto before = sim.memory();
        w.actionWrite();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kModifyModeCannotWrite)});
        QCOMPARE(sink_.messages.front().icon, Icon::Exclamation);
        QCOMPARE(sim.memory(), before);
        QVERIFY(!link_->transferWindow());
    }

    void seriesWritingIncreasesBothCapcodes() {
        startSim();
        SiteSettings settings = fastSettings();
        settings.productionLog = filePath("series.csv").string();
        MainWindow& w = open(settings);
        QVERIFY(storeCapcode(w.state().image, 0, "1000").ok);
        QVERIFY(storeCapcode(w.state().image, 1, "2000").ok);
        w.state().image.setField(capcodeAddress(1), 0, 1, 1);  // capcode 2 switched on
        w.document().refreshFromImage();
        w.codesPage()->autoIncrease1Box()->setChecked(true);
        w.codesPage()->autoIncrease2Box()->setChecked(true);
        writeMode();

        struct Step {
            QString shown1, shown2;     // capcode captions while the pager was written
            std::int32_t pager1, pager2;  // what the pager holds afterwards
            QString entry1, entry2;     // the entries afterwards
        };
        std::vector<Step> steps;
        bool buttonsShown = false, buttonsOffWhileWriting = true;
        int clicks = 0;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                if (f->writeButton->isVisible() && f->exitButton->isVisible() && f->capcode1Label->isVisible() &&
                    f->capcode2Label->isVisible())
                    buttonsShown = true;
                if (clicks++ < 3) {
                    QTimer::singleShot(0, f, [&, f] {
                        QTimer::singleShot(0, f, [&, f] {
                            if (f->writeButton->isEnabled() || f->exitButton->isEnabled()) buttonsOffWhileWriting = false;
                        });
                        QTest::mouseClick(f->writeButton, Qt::LeftButton);
                        const auto memory = sim_->memory();
                        steps.push_back({f->capcode1Label->text(), f->capcode2Label->text(), capcodeIn(memory, 0),
                                         capcodeIn(memory, 1), w.codesPage()->capcodeEntry(0)->text(), w.codesPage()->capcodeEntry(1)->text()});
                    });
                } else {
                    QTimer::singleShot(0, f, [f] { QTest::mouseClick(f->exitButton, Qt::LeftButton); });
                }
            });
        });
        w.actionWrite();
        QVERIFY(buttonsShown);
        QVERIFY(buttonsOffWhileWriting);
        QCOMPARE(steps.size(), std::size_t{3});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(steps[i].pager1, 1000 + i);
            QCOMPARE(steps[i].pager2, 2000 + i);
            QCOMPARE(steps[i].entry1, QStringLiteral("000%1").arg(1001 + i));
            QCOMPARE(steps[i].entry2, QStringLiteral("000%1").arg(2001 + i));
            // After each pager the window shows the capcodes the next one gets.
            QCOMPARE(steps[i].shown1, QStringLiteral(" 1st capcode : 000%1").arg(1001 + i));
            QCOMPARE(steps[i].shown2, QStringLiteral(" 2nd capcode : 000%1").arg(2001 + i));
        }
        QCOMPARE(sink_.texts(), QStringList(3, QString::fromUtf8(msg::kVerifySuccess)));
        QCOMPARE(capcodeValue(w.state().image, 0), 1003);
        QCOMPARE(countLines(settings.productionLog, ",0001000,"), 1);
        QCOMPARE(countLines(settings.productionLog, ",0001002,0002002,"), 1);
        QCOMPARE(countLines(settings.productionLog, ",written and verified"), 3);
    }

    // The pager that got the last capcode is followed by no other with the same one: the
    // series' Write is refused with the same message until the capcode is changed.
    void seriesWriteIsRefusedAtTheCapcodeLimit() {
        test::Sim& sim = startSim();
        MainWindow& w = open();
        QVERIFY(storeCapcode(w.state().image, 0, "2097150").ok);
        w.document().refreshFromImage();
        w.codesPage()->autoIncrease1Box()->setChecked(true);
        writeMode();
        auto pagersWritten = [&] {
            std::error_code ec;
            const auto size = fs::file_size(sim.stateDir / "pagers.bin", ec);
            return ec ? 0 : static_cast<int>(size / 2048);
        };
        const QString refusal = QString::fromStdString(msg::capcodeAtLimit(1));
        std::vector<int> written;  // pagers in the history after each click
        std::vector<QStringList> shown;
        int clicks = 0;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                if (clicks == 3) {  // the capcode changed: the series goes on
                    QTimer::singleShot(0, f, [&, f] {
                        w.codesPage()->capcodeEntry(0)->setText(QStringLiteral("5"));
                        QVERIFY(storeCapcode(w.state().image, 0, "5").ok);
                        sink_.clear();
                        ++clicks;
                        QTest::mouseClick(f->writeButton, Qt::LeftButton);
                        written.push_back(pagersWritten());
                        shown.push_back(sink_.texts());
                    });
                } else if (clicks < 3) {
                    QTimer::singleShot(0, f, [&, f] {
                        sink_.clear();
                        ++clicks;
                        QTest::mouseClick(f->writeButton, Qt::LeftButton);
                        written.push_back(pagersWritten());
                        shown.push_back(sink_.texts());
                    });
                } else {
                    QTimer::singleShot(0, f, [f] { QTest::mouseClick(f->exitButton, Qt::LeftButton); });
                }
            });
        });
        w.actionWrite();
        QCOMPARE(written, (std::vector<int>{1, 2, 2, 3}));
        QCOMPARE(shown[0], QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QCOMPARE(shown[1], (QStringList{QString::fromUtf8(msg::kVerifySuccess), refusal}));
        QCOMPARE(shown[2], QStringList{refusal});  // nothing written
        QCOMPARE(shown[3], QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QCOMPARE(capcodeIn(sim.memory(), 0), 5);
        QCOMPARE(capcodeValue(w.state().image, 0), 6);
    }

private:
    // One series window: `start` typed into capcode 1's entry, `pagerCount` clicks on Write.
    // Each click notes what the window announced as it was clicked and what the pager got.
    struct SeriesSeen {
        std::vector<QString> announced;  // capcode 1's caption when Write was clicked
        std::vector<std::int32_t> pagers;
        QString entryAfter;
        bool modified = false;
        bool opened = false;  // the series window stayed open for writing
    };
    SeriesSeen writeSeriesFrom(const SiteSettings& settings, const char* start, int pagerCount) {
        SeriesSeen seen;
        MainWindow& w = open(settings);
        if (!storeCapcode(w.state().image, 0, start).ok || !storeCapcode(w.state().image, 1, "2000").ok)
            qFatal("capcodes refused");
        w.state().image.setField(capcodeAddress(1), 0, 1, 0);  // capcode 2 switched off
        w.document().refreshFromImage();
        w.document().setBaseline();  // as opened from its file
        w.codesPage()->autoIncrease1Box()->setChecked(true);
        w.codesPage()->autoIncrease2Box()->setChecked(false);
        writeMode();
        int clicks = 0;
        const auto c = connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                seen.opened = seen.opened || f->writeButton->isVisible();
                if (!f->writeButton->isVisible()) return;
                if (clicks++ < pagerCount) {
                    QTimer::singleShot(0, f, [&, f] {
                        seen.announced.push_back(f->capcode1Label->text());
                        QTest::mouseClick(f->writeButton, Qt::LeftButton);
                        seen.pagers.push_back(capcodeIn(sim_->memory(), 0));
                    });
                } else {
                    QTimer::singleShot(0, f, [f] { QTest::mouseClick(f->exitButton, Qt::LeftButton); });
                }
            });
        });
        w.actionWrite();
        disconnect(c);
        seen.entryAfter = w.codesPage()->capcodeEntry(0)->text();
        seen.modified = w.isWindowModified() && w.document().modified();
        return seen;
    }
    static QString caption1(std::int32_t capcode) {
        return QStringLiteral(" 1st capcode : ") + QString::fromStdString(capcodeDigits(capcode));
    }
    // The ledger the window's series use, opened on its own as another program would.
    std::unique_ptr<LedgerDatabase> openLedgerAside(const SiteSettings& settings) {
        Outcome why;
        auto db = platform::openLedgerDatabase(
            settings.productionJournal.empty() ? platform::defaultLedgerPath() : settings.productionJournal, why);
        if (!db) qWarning("%s", why.message.c_str());
        return db;
    }

private slots:
    // Without a ProductionLedger setting the series draws from the site's default ledger: the
    // next window started on the same file does not write its capcodes again, and the capcodes
    // the series went on with are an unsaved change of the file.
    void seriesWithoutLedgerSettingDoesNotRepeatItsCapcodes() {
        startSim();
        SiteSettings settings = fastSettings();
        settings.productionLog = filePath("series.csv").string();
        const SeriesSeen first = writeSeriesFrom(settings, "1000", 2);
        QCOMPARE(first.pagers, (std::vector<std::int32_t>{1000, 1001}));
        QCOMPARE(first.entryAfter, QStringLiteral("0001002"));
        QVERIFY(first.modified);
        QVERIFY(fs::exists(filePath("xdg") / "ql480" / "ledger.sqlite"));
        // The file was not saved: the next window starts from 1000 again and is offered 1002.
        sink_.answers = {true};
        const SeriesSeen again = writeSeriesFrom(settings, "1000", 1);
        QCOMPARE(sink_.questions.size(), 1);
        QCOMPARE(again.pagers, std::vector<std::int32_t>{1002});
        QCOMPARE(again.announced, std::vector<QString>{caption1(1002)});
        QCOMPARE(again.entryAfter, QStringLiteral("0001003"));
        // Every capcode the pager received is in the log, the switched-off capcode 2 too.
        QCOMPARE(countLines(settings.productionLog, ",written and verified,"), 3);
        for (const char* c : {",0001000,0002000,", ",0001001,0002000,", ",0001002,0002000,"})
            QCOMPARE(countLines(settings.productionLog, c), 1);
    }

    // With a ledger named by the site, a window started again announces the capcode the pager
    // gets; "Verify Success!" comes only once the ledger holds the pager verified.
    void seriesAfterARestartAnnouncesWhatThePagerGets_data() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }
    void seriesAfterARestartAnnouncesWhatThePagerGets() {
        QFETCH(QString, engine);
        SiteSettings settings = fastSettings();
        if (engine == "sqlite") {
            settings.productionJournal = filePath("site-ledger.sqlite").string();
        } else {
            if (test::testPostgresUri().empty()) QSKIP("no PostgreSQL server (QL480_TEST_PG)");
            std::string schema;
            Outcome why;
            QVERIFY2(test::TestSchemas::instance().create(folder().filename().string(), schema, why), why.message.c_str());
            settings.productionJournal = test::withSchema(test::testPostgresUri(), schema);
        }
        startSim();
        auto aside = openLedgerAside(settings);
        QVERIFY(aside);
        CapcodeLedger ledger(*aside);
        QStringList unverifiedWhenShown;
        sink_.onMessage = [&](const QString& text) {
            if (text != QString::fromUtf8(msg::kVerifySuccess)) return;
            const std::int32_t c = capcodeIn(sim_->memory(), 0);
            std::optional<LedgerPager> holder;
            if (!ledger.verifiedHolder(c, holder).ok || !holder) unverifiedWhenShown << QString::number(c);
        };
        const SeriesSeen first = writeSeriesFrom(settings, "1000", 3);
        QCOMPARE(first.pagers, (std::vector<std::int32_t>{1000, 1001, 1002}));
        QCOMPARE(first.announced, (std::vector<QString>{caption1(1000), caption1(1001), caption1(1002)}));
        // Restarted on the file as it was: the start is issued, the next free one is taken.
        sink_.answers = {true};
        const SeriesSeen again = writeSeriesFrom(settings, "1000", 2);
        QCOMPARE(again.announced, (std::vector<QString>{caption1(1003), caption1(1004)}));
        QCOMPARE(again.pagers, (std::vector<std::int32_t>{1003, 1004}));
        QCOMPARE(sink_.texts().count(QString::fromUtf8(msg::kVerifySuccess)), 2);
        QVERIFY2(unverifiedWhenShown.isEmpty(), qPrintable(unverifiedWhenShown.join(' ')));
    }

    // A series that goes on from where an earlier one stopped is the same run: both draw from one
    // sequence of the ledger, and a capcode another run issued meanwhile is skipped and named,
    // never asked about nor written again.
    void seriesGoingOnDrawsFromOneSequenceAndSkipsAHeldCapcode() {
        startSim();
        SiteSettings settings = fastSettings();
        settings.productionJournal = filePath("site-ledger.sqlite").string();
        QCOMPARE(writeSeriesFrom(settings, "1000", 2).pagers, (std::vector<std::int32_t>{1000, 1001}));
        auto aside = openLedgerAside(settings);
        QVERIFY(aside);
        CapcodeLedger ledger(*aside);
        QVERIFY(ledger.open().ok);
        // A command-line run over another template issues 1003.
        RunBinding other;
        other.source = CapcodeSource::increase(true, false, 1003, 0);
        other.templateKey = filePath("other.tbl").string();
        other.ports = "COM9";
        LedgerRun run;
        QVERIFY(ledger.bindRun(other, run).ok);
        Outcome why;
        QVERIFY(test::issueOnePager(ledger, run, "COM9", why) >= 0);
        QVERIFY2(why.ok, why.message.c_str());
        // The window goes on from 1002, where the first series stopped.
        const SeriesSeen seen = writeSeriesFrom(settings, "1002", 2);
        QVERIFY2(sink_.questions.isEmpty(), qPrintable(sink_.questions.join('\n')));
        QCOMPARE(seen.pagers, (std::vector<std::int32_t>{1002, 1004}));
        const QString texts = sink_.texts().join('\n');
        QVERIFY2(texts.contains(QStringLiteral("capcode 0001003 is already in the ledger (issued ")), qPrintable(texts));
        QCOMPARE(seen.entryAfter, QStringLiteral("0001005"));
        // One sequence: its slots in the order the ledger handed them out, 1003 skipped.
        std::vector<LedgerPager> first, last;
        QVERIFY(ledger.find(1000, first).ok);
        QVERIFY(ledger.find(1004, last).ok);
        QCOMPARE(first.size(), std::size_t{1});
        QCOMPARE(last.size(), std::size_t{1});
        QCOMPARE(last.front().sequence, first.front().sequence);
        QCOMPARE(last.front().slot, std::int64_t{4});
        QCOMPARE(last.front().state, SlotState::Verified);
    }

    // A typed start the ledger has issued is refused with when and to which pager, and the next
    // free capcodes are offered; one it has not issued is taken as typed.
    void typedStartIssuedIsRefusedWithTheNextFreeOffered_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("offered");   // empty: no question
        QTest::addColumn<std::vector<std::int32_t>>("pagers");
        QTest::newRow("issued, taken") << "1000" << true << "0001003" << std::vector<std::int32_t>{1003};
        QTest::newRow("issued, declined") << "1000" << false << "0001003" << std::vector<std::int32_t>{};
        QTest::newRow("inside the run") << "1001" << true << "0001003" << std::vector<std::int32_t>{1003};
        QTest::newRow("after a gap") << "1005" << true << "0001006" << std::vector<std::int32_t>{1006};
        QTest::newRow("never issued") << "1003" << false << "" << std::vector<std::int32_t>{1003};
        QTest::newRow("in the gap") << "1004" << false << "" << std::vector<std::int32_t>{1004};
    }
    void typedStartIssuedIsRefusedWithTheNextFreeOffered() {
        QFETCH(QString, typed);
        QFETCH(bool, answer);
        QFETCH(QString, offered);
        QFETCH(std::vector<std::int32_t>, pagers);
        startSim();
        SiteSettings settings = fastSettings();
        settings.productionJournal = filePath("site-ledger.sqlite").string();
        QCOMPARE(writeSeriesFrom(settings, "1000", 3).pagers, (std::vector<std::int32_t>{1000, 1001, 1002}));
        QCOMPARE(writeSeriesFrom(settings, "1005", 1).pagers, std::vector<std::int32_t>{1005});
        const auto before = sim_->memory();
        sink_.answers = {answer};
        const SeriesSeen seen = writeSeriesFrom(settings, typed.toLatin1().constData(), 1);
        QCOMPARE(seen.pagers, pagers);
        if (offered.isEmpty()) {
            QVERIFY(sink_.questions.isEmpty());
            return;
        }
        QCOMPARE(sink_.questions.size(), 1);
        const QString question = sink_.questions.front();
        const QString held = QString::fromStdString(capcodeDigits(typed.toInt()));
        QVERIFY2(question.startsWith(QStringLiteral("Capcode %1 was already issued 20").arg(held)), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral(" to the pager on COM")), qPrintable(question));
        QVERIFY2(question.contains(QStringLiteral("(verified)")), qPrintable(question));
        QVERIFY2(question.endsWith(QStringLiteral("Start the series at %1, the next free capcode?").arg(offered)),
                 qPrintable(question));
        // Declined: the series window does not stay, nothing is written, the entry is as typed.
        QCOMPARE(seen.opened, answer);
        if (!answer) {
            QCOMPARE(sim_->memory(), before);
            QCOMPARE(seen.entryAfter, held);
        }
    }

    // A plain write after a series does not reuse an issued capcode without asking; a pager
    // that already holds the capcode (reprogrammed) is written without a question.
    void plainWriteAfterASeriesAsksBeforeReusingACapcode_data() {
        QTest::addColumn<QString>("capcode");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("issued, declined") << "1000" << false << true << false;
        QTest::newRow("issued, confirmed") << "1000" << true << true << true;
        QTest::newRow("the pager holds it") << "1001" << false << false << true;
        QTest::newRow("not in the ledger") << "1500" << false << false << true;
    }
    void plainWriteAfterASeriesAsksBeforeReusingACapcode() {
        QFETCH(QString, capcode);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        test::Sim& sim = startSim();
        SiteSettings settings = fastSettings();
        settings.productionJournal = filePath("site-ledger.sqlite").string();
        QCOMPARE(writeSeriesFrom(settings, "1000", 2).pagers, (std::vector<std::int32_t>{1000, 1001}));
        settings.productionLog = filePath("plain.csv").string();
        MainWindow& w = open(settings);
        QVERIFY(storeCapcode(w.state().image, 0, capcode.toStdString()).ok);
        w.document().refreshFromImage();
        w.document().setBaseline();
        w.codesPage()->autoIncrease1Box()->setChecked(false);
        w.codesPage()->autoIncrease2Box()->setChecked(false);
        writeMode();
        sink_.answers = {answer};
        const auto before = sim.memory();
        pressSpace();
        QCOMPARE(sink_.questions.size(), asked ? 1 : 0);
        if (asked) {
            QVERIFY2(sink_.questions.front().startsWith(QStringLiteral("Capcode 0001000 is already in another pager: issued ")),
                     qPrintable(sink_.questions.front()));
            QVERIFY(sink_.questions.front().endsWith(QStringLiteral("Write it into this pager too?")));
        }
        QCOMPARE(capcodeIn(sim.memory(), 0), written ? capcode.toInt() : capcodeIn(before, 0));
        QCOMPARE(sink_.texts(), written ? QStringList{QString::fromUtf8(msg::kVerifySuccess)} : QStringList{});
        const std::string line = "," + capcodeDigits(capcode.toInt()) + ",";
        QCOMPARE(countLines(settings.productionLog, line), written ? 1 : 0);
        QVERIFY(!w.isWindowModified());
    }

    void pollRunsWhileTheSeriesWindowWaits() {
        startSim();
        MainWindow& w = open();
        poll();
        w.codesPage()->autoIncrease1Box()->setChecked(true);
        writeMode();
        bool disconnected = false, connectedAgain = false;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                QTimer::singleShot(0, f, [&, f] {
                    fs::rename(linkPath(), linkPath() + ".off");
                    poll();
                    disconnected = showsDisconnect();
                    fs::rename(linkPath() + ".off", linkPath());
                    poll();
                    connectedAgain = showsConnect();
                    QTest::mouseClick(f->exitButton, Qt::LeftButton);
                });
            });
        });
        w.actionWrite();
        QVERIFY(disconnected);
        QVERIFY(connectedAgain);
        QVERIFY(sink_.messages.empty());
    }

    // Read leaves unsaved edits behind as Open does: it asks first. The pager read is in no
    // file, so Save then asks for a name rather than overwriting the file opened before.
    void readAsksAboutUnsavedEditsAndNamesNoFile_data() {
        QTest::addColumn<SaveChoice>("answer");
        QTest::newRow("cancel") << SaveChoice::Cancel;
        QTest::newRow("discard") << SaveChoice::Discard;
        QTest::newRow("save") << SaveChoice::Save;
    }
    void readAsksAboutUnsavedEditsAndNamesNoFile() {
        QFETCH(SaveChoice, answer);
        const QString customer = QString::fromStdString((folder() / "customer.tbl").string());
        ProgramState table = startupState(model::ql480Model(), SiteSettings{});
        QVERIFY(storeCapcode(table.image, 0, "1234").ok);
        QVERIFY(saveTableFile(table, customer.toStdString(), platform::systemFileSystem()).ok);
        startSim({"--firmware", "55"});
        MainWindow& w = open();
        w.chooseOpenFile = [&] { return customer; };
        w.actionOpen();
        QCOMPARE(capcodeValue(w.state().image, 0), 1234);
        QVERIFY(storeCapcode(w.state().image, 0, "4321").ok);
        w.document().noteEdits();
        const PagerImage edited = w.state().image;
        sink_.clear();
        sink_.saveAnswers = {answer};
        w.action(QStringLiteral("actionRead"))->trigger();
        QCOMPARE(sink_.saveQuestions, QStringList{QStringLiteral("Save changes to %1?").arg(customer)});
        if (answer == SaveChoice::Cancel) {
            QVERIFY(sink_.messages.empty());
            QVERIFY(w.state().image == edited);
            QCOMPARE(QString::fromStdString(w.state().tablePath), customer);
            return;
        }
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
        // Save wrote the edits before the read; Discard left the file as it was.
        QCOMPARE(capcodeIn(test::readFileBytes(customer.toStdString()), 0), answer == SaveChoice::Save ? 4321 : 1234);
        // The caption names no file, and Save asks where to put the pager's configuration;
        // the customer's file is replaced only when the operator says so.
        QVERIFY(w.state().tablePath.empty());
        QVERIFY(!w.windowHandle()->title().contains(customer));
        QVERIFY(w.isWindowModified());
        const auto fileBefore = test::readFileBytes(customer.toStdString());
        int asked = 0;
        w.chooseSaveFile = [&] {
            ++asked;
            return customer;
        };
        sink_.clear();
        sink_.answers = {false};
        w.actionSave();
        QCOMPARE(asked, 1);
        QCOMPARE(sink_.questions, QStringList{QString::fromUtf8(msg::kOverwriteQuestion)});
        QCOMPARE(test::readFileBytes(customer.toStdString()), fileBefore);
    }

    // A write stores the pager's firmware byte, synthesizer values, marker and checksum in the
    // image on its own: none of that is an edit. Only the operator's own changes are.
    void writeStoresNoEditOfItsOwn() {
        startSim({"--firmware", "45"});
        MainWindow& w = open();
        poll();
        w.codesPage()->autoIncrease1Box()->setChecked(false);
        w.codesPage()->autoIncrease2Box()->setChecked(false);
        const std::uint8_t firmwareBefore = w.state().image[addr::kFirmwareVersion];
        auto* box = w.control<QCheckBox>(QStringLiteral("one_message_only"));
        QVERIFY(box);
        box->setChecked(!box->isChecked());
        QVERIFY(w.isWindowModified());
        writeMode();
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QCOMPARE(int(w.state().image[addr::kFirmwareVersion]), 45);
        QVERIFY(firmwareBefore != 45);
        QVERIFY(w.isWindowModified());  // the operator's change is still unsaved
        // Taken back, nothing is left to save: closing asks nothing.
        QTest::mouseClick(w.modifyModeButton(), Qt::LeftButton);
        box->setChecked(!box->isChecked());
        QVERIFY(!w.isWindowModified());
        sink_.clear();
        QVERIFY(w.close());
        QVERIFY(sink_.saveQuestions.isEmpty());
    }

    // The series window by keyboard: Write has the focus and is the default button (Enter),
    // Space presses the focused button, Escape closes the window.
    void seriesWindowWorksFromTheKeyboard() {
        startSim();
        MainWindow& w = open();
        poll();
        QVERIFY(storeCapcode(w.state().image, 0, "1000").ok);
        w.document().refreshFromImage();
        w.codesPage()->autoIncrease1Box()->setChecked(true);
        w.codesPage()->autoIncrease2Box()->setChecked(false);
        writeMode();
        int step = 0, done = 0;
        bool writeFocused = false, escapeClosed = false;
        QStringList shown;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                ++done;
                QTimer::singleShot(0, f, [&, f] {
                    QWidget* focus = QApplication::focusWidget();
                    shown << f->capcode1Label->text();
                    const int before = done;
                    switch (step++) {
                        case 0:
                            writeFocused = focus == f->writeButton;
                            QTest::keyClick(focus ? focus : f, Qt::Key_Return);
                            break;
                        case 1: QTest::keyClick(focus ? focus : f, Qt::Key_Space); break;
                        default:
                            QTest::keyClick(focus ? focus : f, Qt::Key_Escape);
                            escapeClosed = !f->isVisible();
                            if (!escapeClosed) QTest::mouseClick(f->exitButton, Qt::LeftButton);
                            return;
                    }
                    // A key that wrote nothing leaves the window open: Exit ends the test's run.
                    if (done == before) QTest::mouseClick(f->exitButton, Qt::LeftButton);
                });
            });
        });
        pressSpace();  // opens the series window
        QVERIFY(writeFocused);
        QCOMPARE(step, 3);
        QVERIFY(escapeClosed);
        QVERIFY(!link_->transferWindow());
        QCOMPARE(sink_.texts(), QStringList(2, QString::fromUtf8(msg::kVerifySuccess)));
        QCOMPARE(capcodeValue(w.state().image, 0), 1002);
        QCOMPARE(shown, (QStringList{QStringLiteral(" 1st capcode : 0001000"), QStringLiteral(" 1st capcode : 0001001"),
                                     QStringLiteral(" 1st capcode : 0001002")}));
    }

    // The series window's Write follows the connection as the Pager menu does.
    void seriesWriteFollowsTheConnection() {
        startSim();
        MainWindow& w = open();
        poll();
        w.codesPage()->autoIncrease1Box()->setChecked(true);
        writeMode();
        bool offWhileUnplugged = false, onAgain = false;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                QTimer::singleShot(0, f, [&, f] {
                    fs::rename(linkPath(), linkPath() + ".off");
                    poll();
                    offWhileUnplugged = showsDisconnect() && !f->writeButton->isEnabled();
                    QTest::keyClick(f, Qt::Key_Return);  // not taken
                    QTest::mouseClick(f->writeButton, Qt::LeftButton);
                    fs::rename(linkPath() + ".off", linkPath());
                    poll();
                    onAgain = showsConnect() && f->writeButton->isEnabled();
                    QTest::mouseClick(f->exitButton, Qt::LeftButton);
                });
            });
        });
        w.actionWrite();
        QVERIFY(offWhileUnplugged);
        QVERIFY(onAgain);
        QVERIFY2(sink_.messages.empty(), qPrintable(sink_.texts().join('|')));
    }

    // Without a board the start-up's message waits until the window stands, and the splash
    // gives way to it.
    void noBoardMessageShowsOverTheWindowNotUnderTheSplash() {
        SplashWindow splash(QStringLiteral("Kestrovane"));
        splash.showTimer()->stop();
        splash.show();
        qputenv("QL480_PORTS", QByteArray::fromStdString(linkPath()));
        w_ = std::make_unique<MainWindow>(MainWindowConfig{model::ql480Model(), dir_->path(), fastSettings()},
                                          &sink_);
        w_->attachLink(LinkSetup{});
        bool windowUp = false, splashUp = true;
        sink_.onMessage = [&](const QString&) {
            windowUp = w_->isVisible();
            splashUp = splash.isVisible();
        };
        w_->startUp(&splash);
        QVERIFY(sink_.messages.empty());
        w_->show();
        QTRY_COMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kBoardNotResponding)});
        QVERIFY(windowUp);
        QVERIFY(!splashUp);
    }

    void readShowsGermanTexts() {
        // A German pager: its text areas hold the pager's codes for the national letters.
        ProgramState pc = startupState(model::ql480Model(), SiteSettings{});
        QVERIFY(applyLanguageChoice(pc, 3).ok);
        const int text = 256 + 2;  // characters of the first prompt record
        const std::uint8_t letters[] = {196, 214, 220, 228};  // Ä Ö Ü ä
        for (int i = 0; i < 4; ++i) pc.image[text + i] = letters[i];
        PagerImage pager = pc.image;
        toPagerCharacters(pc.model(), pager);
        QCOMPARE(int(pager[text]), int('['));
        test::writeFileBytes(filePath("german.tbl"), pager.bytes());
        test::Sim& sim = startSim({"--image", filePath("german.tbl").string(), "--firmware", "55"});
        Q_UNUSED(sim);
        MainWindow& w = open();
        w.actionRead();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
        for (int i = 0; i < 4; ++i) QCOMPARE(int(w.state().image[text + i]), int(letters[i]));
        bool shown = false;
        for (QLineEdit* box : w.findChildren<QLineEdit*>(QRegularExpression(QStringLiteral("^txtPrompt_"))))
            if (box && box->text().contains(QStringLiteral("ÄÖÜä"))) shown = true;
        QVERIFY(shown);
        QCOMPARE(w.control<QComboBox>(QStringLiteral("cboLng"))->currentText(), QStringLiteral("German"));
        // The pager's band "130-180MHz" shows its own channel-step selector.
        QVERIFY(w.codesPage()->channelStepChoice()->isVisible());
        QVERIFY(w.codesPage()->rohsStepChoice()->isHidden());
        // The pager's configuration is in no file yet.
        QVERIFY(w.isWindowModified());
    }

    // After a Read the channel-step selector of the pager's band is the one shown, on the
    // pager's step; choosing another step there applies that band's grid.
    void readShowsTheStepSelectorOfThePagersBand_data() {
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("shown");
        QTest::newRow("130-180MHz Auto") << 2 << int(kStepAuto) << QStringLiteral("Auto");
        QTest::newRow("130-180MHz 6.25KHz") << 2 << int(kStep6_25KHz) << QStringLiteral("6.25KHz");
        QTest::newRow("RoHS Auto") << 3 << int(kStepAuto) << QStringLiteral("Auto");
    }
    void readShowsTheStepSelectorOfThePagersBand() {
        QFETCH(int, band);
        QFETCH(int, step);
        QFETCH(QString, shown);
        ProgramState pc = startupState(model::ql480Model(), SiteSettings{});
        pc.editor.band = band;
        QVERIFY(applyBandChoice(pc).ok);
        if (band == 2) {
            pc.editor.channelStep = step;
            QVERIFY(applyChannelStep(pc).ok);
        } else {
            pc.editor.rohsStep = step;
            QVERIFY(applyRohsStep(pc).ok);
        }
        if (step == kStepAuto) {
            // A pager whose channel spacing (12.5 kHz) is neither 5 nor 6.25 kHz.
            pc.image[addr::kChannelSpacingKHz] = 12;
            pc.image[addr::kChannelSpacingHundredths] = 50;
        }
        test::writeFileBytes(filePath("pager.tbl"), pc.image.bytes());
        startSim({"--image", filePath("pager.tbl").string(), "--firmware", "55"});
        MainWindow& w = open();  // starts on "130-180MHz", step "5KHz"
        if (band == 2) {  // come from the other band, as after a RoHS pager
            QVERIFY(testing::choose(w.codesPage()->bandChoice(), QStringLiteral("130-180MHz-GP(RoHS)")));
            sink_.clear();
        }
        w.actionRead();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
        QComboBox* own = band == 2 ? w.codesPage()->channelStepChoice() : w.codesPage()->rohsStepChoice();
        QComboBox* other = band == 2 ? w.codesPage()->rohsStepChoice() : w.codesPage()->channelStepChoice();
        QVERIFY(own->isVisible());
        QVERIFY(other->isHidden());
        QCOMPARE(own->currentText(), shown);
        if (band == 2) {
            // "6.25KHz" chosen there moves the frequency onto the 6.25 kHz grid of the band.
            QVERIFY(testing::choose(own, step == kStep6_25KHz ? QStringLiteral("5KHz") : QStringLiteral("6.25KHz")));
            QCOMPARE(w.state().editor.band, 2);
            QCOMPARE(w.codesPage()->frequencyEntry()->text(), QStringLiteral("1530000"));
        }
    }

    // The command line and the window keep or refuse the same pagers, with the same message:
    // a pager per image check that a read can meet (the other checks fail only for images
    // shorter than any pager's memory, see the main window's refresh test).
    void readRefusesWhatTheCommandLineRefuses_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("change");
        QTest::newRow("accepted") << 0 << 0;
        QTest::newRow("1 baud field with no item") << 1 << 1;
        QTest::newRow("1 menu slot outside 7..13") << 1 << 2;
        QTest::newRow("3 base frequency too high") << 3 << 3;
        QTest::newRow("4 prompt record past the end") << 4 << 4;
    }
    void readRefusesWhatTheCommandLineRefuses() {
        QFETCH(int, code);
        QFETCH(int, change);
        PagerImage pager = startupState(model::ql480Model(), SiteSettings{}).image;
        switch (change) {
            case 1: pager.setField(addr::kBaudCodes, 3, 3, 2); break;
            case 2: pager[addr::kMenuSlots + 3] = 0x0E; break;
            case 3: pager.setBE(addr::kBaseFrequency, 4, 0xFFFFFFFF); break;
            case 4: pager[addr::kSourcePrompts + 31 * addr::kPromptRecordSize + 1] = 100; break;
            default: break;
        }
        test::writeFileBytes(filePath("pager.tbl"), pager.bytes());
        startSim({"--image", filePath("pager.tbl").string(), "--firmware", "55"});
        const QString wrong = QStringLiteral("The data in this pager is wrong!(Error Code = %1)").arg(code);

        const std::string out = filePath("read.tbl").string();
        const test::CliResult cli = test::runCli({"read", "--port", linkPath(), out, "--read-pause", "0"});
        const QString said = QString::fromStdString(cli.out + cli.err);
        MainWindow& w = open();
        w.actionRead();
        if (code == 0) {
            QCOMPARE(cli.code, 0);
            QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
            QVERIFY(!said.contains(QStringLiteral("is wrong")));
            QCOMPARE(w.state().editor.imageCheckCode, 0);
        } else {
            QCOMPARE(cli.code, 1);
            QVERIFY2(said.contains(wrong), qPrintable(said));
            QVERIFY2(sink_.texts().contains(wrong), qPrintable(sink_.texts().join('|')));
            QVERIFY(!QFileInfo::exists(QString::fromStdString(out)));
        }
    }

    void verifyFindsAChangedPager() {
        startSim();
        MainWindow& w = open();
        writeMode();
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        sink_.clear();
        w.actionVerify();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        // The editor now holds another capcode than the pager.
        sink_.clear();
        QVERIFY(storeCapcode(w.state().image, 2, "1234567").ok);
        w.actionVerify();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifyError)});
        QVERIFY(w.state().link.transferFailed);
        QCOMPARE(capcodeValue(w.state().image, 2), 1234567);
    }

    void lineDroppingInAWriteShowsWriteErrorAndDisconnect() {
        // Packets: probe, firmware byte, bytes 12..13, then write blocks: the line drops at the 5th.
        startSim({"--fault", "hangup@8"});
        SiteSettings settings = fastSettings();
        settings.productionLog = filePath("production.csv").string();
        MainWindow& w = open(settings);
        poll();
        QVERIFY(showsConnect());
        QVERIFY(storeCapcode(w.state().image, 0, "4321").ok);
        w.codesPage()->autoIncrease1Box()->setChecked(false);
        writeMode();
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kWriteError)});
        QVERIFY(showsDisconnect());
        QCOMPARE(w.state().link.programmerPort, -1);
        QVERIFY(w.state().link.transferFailed);
        QCOMPARE(countLines(settings.productionLog, ",Write error!"), 1);
        // The line came back at once on a new pseudo-terminal: the next tick finds the board.
        poll();
        QVERIFY(showsConnect());
    }

    // A short drop: the simulator ends about a second into a write and starts again on the
    // same link before the next tick. The hung-up port is closed at once, so another program
    // can use the board, and the next tick shows it connected.
    void shortDropDuringAWriteReconnectsWithinOnePoll() {
        startSim({}, true);  // paced: the write takes a few seconds
        MainWindow& w = open();
        poll();
        QVERIFY(showsConnect());
        writeMode();
        bool stoppedDuringWrite = false;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&](TransferDialog* f) {
            QTimer::singleShot(1000, f, [&, f] {
                stoppedDuringWrite = f->running() && f->statusLabel->text() == QString::fromUtf8(msg::kWritingNow);
                sim_->stop();
            });
        });
        pressSpace();
        QVERIFY(stoppedDuringWrite);
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kWriteError)});
        QVERIFY(showsDisconnect());
        startSim();
        const test::CliResult other = test::runCli({"firmware", "--port", linkPath(), "--read-pause", "0"});
        QVERIFY2(other.code == 0, other.err.c_str());
        QCOMPARE(other.out, std::string("Version = 5.5\n"));
        poll();
        QVERIFY(showsConnect());
        QVERIFY(w.state().link.programmerPort > 0);
        sink_.clear();
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
    }

    // Pager > Verfy compares the pager with the opened file as a write of that file leaves
    // the pager: marker, the pager's firmware byte (a legacy one here), checksum, texts.
    void verifyMatchesThePagerWrittenFromTheSameFile() {
        test::Sim& sim = startSim({"--firmware", "45"});
        const std::string file = filePath("pager.tbl").string();
        const test::CliResult made = test::runCli({"new", file, "capcode1=1234", "language=German", "prompt.1=\xC3\x84\xC3\x96\xC3\x9C"});
        QVERIFY2(made.code == 0, made.err.c_str());
        MainWindow& w = open();
        w.chooseOpenFile = [&] { return QString::fromStdString(file); };
        w.actionOpen();
        writeMode();
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QCOMPARE(int(sim.memory()[addr::kFirmwareVersion]), 45);

        w.actionOpen();
        const PagerImage opened = w.state().image;
        QVERIFY(opened[addr::kProgrammedMarker] != 1);
        sink_.clear();
        w.actionVerify();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kVerifySuccess)});
        QVERIFY(!w.state().link.transferFailed);
        QVERIFY(w.state().image == opened);  // the editor keeps the file's image
    }

    // A frequency off the grid of the pager's firmware generation: the refusal, with
    // "Nothing was written to the pager." in the transfer window's status line behind it.
    void refusedSynthesizerSaysNothingWasWritten() {
        test::Sim& sim = startSim({"--firmware", "45"});
        const std::string file = filePath("rohs.tbl").string();
        const test::CliResult made = test::runCli({"new", file, "band=3", "step=6.25KHz", "freq=1530250"});
        QVERIFY2(made.code == 0, made.err.c_str());
        const auto before = sim.memory();
        MainWindow& w = open();
        w.chooseOpenFile = [&] { return QString::fromStdString(file); };
        w.actionOpen();
        QStringList statusAtMessage;
        sink_.onMessage = [&](const QString&) {
            if (TransferDialog* f = link_->transferWindow()) statusAtMessage << f->statusLabel->text();
        };
        writeMode();
        pressSpace();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kChannelSpacing)});
        QCOMPARE(statusAtMessage, QStringList{QString::fromUtf8(msg::kNothingWritten)});
        QCOMPARE(sim.memory(), before);
        QVERIFY(w.state().link.transferFailed);
    }

    void checkFirmwareShowsTheVersion() {
        startSim({"--firmware", "55"});
        MainWindow& w = open();
        int windows = 0;
        connect(link_, &TransferRunner::transferWindowOpened, this, [&] { ++windows; });
        w.action(QStringLiteral("actionCheckFirmware"))->trigger();
        QCOMPARE(sink_.texts(), QStringList{QStringLiteral("Version = 5.5")});
        QCOMPARE(windows, 0);
    }

    void checkFirmwareWithoutBoardSaysNoBoardAnswers() {
        MainWindow& w = open();  // no simulator: no board
        sink_.clear();
        w.action(QStringLiteral("actionCheckFirmware"))->trigger();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kBoardNotResponding)});
        // A board that appears is found by the same command.
        startSim({"--firmware", "45"});
        sink_.clear();
        w.action(QStringLiteral("actionCheckFirmware"))->trigger();
        QCOMPARE(sink_.texts(), QStringList{QStringLiteral("Version = 4.5")});
    }

    void readKeepsTheWindowRunning() {
        // With the board's pause after each read request the read spends most of its time
        // waiting, and the window's timers keep running meanwhile. (How little CPU the wait
        // takes is measured by bench_window_read.)
        startSim();
        SiteSettings settings = fastSettings();
        settings.readRequestPauseMs = 100;
        MainWindow& w = open(settings);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        w.actionRead();
        ticker.stop();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
        QVERIFY(ticks > 0);
    }
};


QTEST_MAIN(TransferTest)
#include "tst_transfer.moc"
#include "core/model/pager_model.h"
