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
#include <sys/resource.h>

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
#include "gui/link/programmer_link.h"
#include "core/link/transfer_workflow.h"
#include "core/messages.h"
#include "gui/widgets/face_button.h"
#include "gui/widgets/splash_about.h"
#include "core/files/table_file.h"
#include "platform/files/system_files.h"
#include "support/page_input.h"

#if !defined(QL480_LINK_KIND_LPT)
#include "support/sim_process.h"
#endif

using namespace ql480;
using namespace ql480::gui;

#if !defined(QL480_LINK_KIND_LPT)

Q_DECLARE_METATYPE(ql480::gui::SaveChoice)

namespace {

namespace fs = std::filesystem;

// Window settings for fast tests: the board answers read requests without the pause.
SiteSettings fastSettings() {
    SiteSettings s;
    s.readRequestPauseMs = 0;
    return s;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

// Records every message, running `onMessage` first (while its box would be up); with `boxMs`
// set it also shows each in a real message box over the window, closed that many
// milliseconds later as an operator's quick OK would.
class QuickOkSink : public RecordingSink {
public:
    void message(const QString& text, Icon icon) override {
        if (onMessage) onMessage(text);
        RecordingSink::message(text, icon);
        if (boxMs < 0) return;
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QL480"), text, QMessageBox::Ok, parent);
        QTimer::singleShot(boxMs, &box, [&box] { box.accept(); });
        box.exec();
    }
    int boxMs = -1;
    QWidget* parent = nullptr;
    std::function<void(const QString&)> onMessage;
};

class TransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<test::Sim> sim_;
    QuickOkSink sink_;
    std::unique_ptr<MainWindow> w_;
    ProgrammerLink* link_ = nullptr;

    // Starts the simulator (fast, on the link the window is told about).
    test::Sim& startSim(std::vector<std::string> args = {}, bool paced = false) {
        sim_.reset();
        if (!paced) args.insert(args.begin(), "--no-pace");
        sim_ = std::make_unique<test::Sim>(*dir_, args);
        if (!sim_->running()) qFatal("the simulator did not start");
        return *sim_;
    }
    std::string linkPath() const { return (*dir_ / "board-link").string(); }

    MainWindow& open(SiteSettings settings = fastSettings()) {
        w_.reset();
        sink_.clear();
        qputenv("QL480_PORTS", QByteArray::fromStdString(linkPath()));
        w_ = std::make_unique<MainWindow>(MainWindowConfig{QString::fromStdString(dir_->path().string()), settings}, &sink_);
        attachProgrammerLink(*w_);
        w_->startUp();
        w_->show();
        if (!QTest::qWaitForWindowActive(w_.get())) qWarning("window did not become active");
        link_ = ProgrammerLink::of(*w_);
        if (!link_) qFatal("no link attached");
        return *w_;
    }
    void poll() { link_->pollConnection(); }
    bool showsConnect() const {
        return w_->messageLine->text() == ProgrammerLink::kConnectText &&
               w_->messageLine->palette().color(QPalette::WindowText) == QColor(0, 0, 0) && w_->pagerMenu()->isEnabled();
    }
    bool showsDisconnect() const {
        return w_->messageLine->text() == ProgrammerLink::kDisconnectText &&
               w_->messageLine->palette().color(QPalette::WindowText) == QColor(255, 0, 0) && !w_->pagerMenu()->isEnabled();
    }
    void writeMode() { QTest::mouseClick(w_->writeModeButton, Qt::LeftButton); }
    // Chooses Write on `w`, clicks the dialog's Write button `pagerCount` times (calling
    // `afterEachWrite` after each click returns), then Exit.
    void writeSeries(MainWindow& w, int pagerCount, const std::function<void()>& afterEachWrite) {
        int clicks = 0;
        const auto c = connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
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
    void init() {
        dir_ = std::make_unique<test::TempDir>();
        sink_.onMessage = nullptr;
    }
    void cleanup() {
        sink_.boxMs = -1;
        sink_.parent = nullptr;
        w_.reset();
        sim_.reset();
        dir_.reset();
    }

    void startsAndShowsConnect() {
        startSim();
        MainWindow& w = open();
        QVERIFY2(sink_.messages.empty(), qPrintable(sink_.texts().join('|')));
        QVERIFY(w.state().link.programmerPort > 0);
        QCOMPARE(w.messageLine->text(), QStringLiteral("Message:"));  // until the first tick
        QVERIFY(link_->pollTimer()->isActive());
        QCOMPARE(link_->pollTimer()->interval(), 3000);
        // The poll's own first tick shows the board.
        QTRY_VERIFY_WITH_TIMEOUT(showsConnect(), 4000);
    }

    void extraPortsSettingPlugsInTheSimulator() {
        startSim();
        SiteSettings settings = fastSettings();
        settings.extraPorts = linkPath();
        w_.reset();
        qunsetenv("QL480_PORTS");
        w_ = std::make_unique<MainWindow>(MainWindowConfig{QString::fromStdString(dir_->path().string()), settings}, &sink_);
        attachProgrammerLink(*w_);
        w_->startUp();
        link_ = ProgrammerLink::of(*w_);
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
        const QString ini = QString::fromStdString((*dir_ / "ql480.ini").string());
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
        settings.traceFile = (*dir_ / "trace.txt").string();
        MainWindow& w = open(settings);
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kBoardNotResponding)});
        QCOMPARE(sink_.messages.front().icon, Icon::Exclamation);
        QVERIFY(link_->pollTimer()->isActive());  // the poll runs whatever the start found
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
        QTest::mouseClick(w.writeModeButton, Qt::LeftButton);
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
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&] { ++windows; });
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
        settings.productionLog = (*dir_ / "production.csv").string();
        MainWindow& w = open(settings);
        poll();
        QVERIFY(showsConnect());
        // What the transfer window shows while it works, and a second command tried meanwhile.
        QSet<QString> phases;
        int maximum = 0, windows = 0, ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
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
        w.autoIncrease1Box->setChecked(false);
        w.autoIncrease2Box->setChecked(false);
        writeMode();
        sink_.parent = &w;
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
        settings.productionLog = (*dir_ / "series.csv").string();
        MainWindow& w = open(settings);
        QVERIFY(storeCapcode(w.state().image, 0, "1000").ok);
        QVERIFY(storeCapcode(w.state().image, 1, "2000").ok);
        w.state().image.setField(capcodeAddress(1), 0, 1, 1);  // capcode 2 switched on
        w.refreshFromImage();
        w.autoIncrease1Box->setChecked(true);
        w.autoIncrease2Box->setChecked(true);
        writeMode();

        struct Step {
            QString shown1, shown2;     // capcode captions while the pager was written
            std::int32_t pager1, pager2;  // what the pager holds afterwards
            QString entry1, entry2;     // the entries afterwards
        };
        std::vector<Step> steps;
        bool buttonsShown = false, buttonsOffWhileWriting = true;
        int clicks = 0;
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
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
                                         capcodeIn(memory, 1), w.capcodeEntries[0]->text(), w.capcodeEntries[1]->text()});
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
        w.refreshFromImage();
        w.autoIncrease1Box->setChecked(true);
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
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
            connect(f, &TransferDialog::operationDone, f, [&, f] {
                if (clicks == 3) {  // the capcode changed: the series goes on
                    QTimer::singleShot(0, f, [&, f] {
                        w.capcodeEntries[0]->setText(QStringLiteral("5"));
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

    // With a ProductionJournal the series takes its capcodes from the journal: a window opened
    // again on the same template, whose entries say 1000 again, still goes on after the last
    // capcode the journal handed out.
    void journaledSeriesNeverIssuesACapcodeTwice() {
        startSim();
        SiteSettings settings = fastSettings();
        settings.productionJournal = (*dir_ / "series.journal").string();
        settings.productionLog = (*dir_ / "series.csv").string();
        std::vector<std::int32_t> pagers;
        std::vector<QString> entries;
        auto series = [&](int pagerCount) {
            MainWindow& w = open(settings);
            QVERIFY(storeCapcode(w.state().image, 0, "1000").ok);
            w.refreshFromImage();
            w.autoIncrease1Box->setChecked(true);
            writeMode();
            writeSeries(w, pagerCount, [&] {
                pagers.push_back(capcodeIn(sim_->memory(), 0));
                entries.push_back(w.capcodeEntries[0]->text());
            });
        };
        series(2);
        series(1);  // a new window on the same template
        // The window was killed while it wrote capcode 1003, before a byte reached the pager: the
        // next click finds the pager does not hold it, records the failure and writes it again.
        std::ofstream(settings.productionJournal, std::ios::app)
            << "alloc 3 board=1 port=COM9 capcode1=0001003 label=\nwriting 3\n";
        series(1);
        QCOMPARE(pagers, (std::vector<std::int32_t>{1000, 1001, 1002, 1003}));
        QCOMPARE(entries, (std::vector<QString>{"0001001", "0001002", "0001003", "0001004"}));
        QCOMPARE(countLines(settings.productionJournal, "verified "), 4);
        QCOMPARE(countLines(settings.productionJournal, "failed 3 Verify Error!"), 1);
        QCOMPARE(countLines(settings.productionLog, ",written and verified,,"), 4);
    }

    // A journaled series of a German configuration: every pager gets the national letters in
    // the pager's codes once, the window keeps them in PC characters, and a pager whose outcome
    // the journal does not know is found to hold its capcode when it was written whole (that
    // click verifies it and writes nothing; the next one writes the next capcode).
    void journaledSeriesWritesNationalLettersOnce() {
        test::Sim& sim = startSim();
        SiteSettings settings = fastSettings();
        settings.productionJournal = (*dir_ / "german.journal").string();
        const int text = 256 + 2;  // characters of the first prompt record
        const std::uint8_t letters[] = {196, 214, 220, 228};  // Ä Ö Ü ä
        const std::uint8_t codes[] = {'[', '\\', ']', '{'};
        std::vector<std::int32_t> pagers;
        auto series = [&](int pagerCount) {
            MainWindow& w = open(settings);
            QVERIFY(applyLanguageChoice(w.state(), 3).ok);
            for (int i = 0; i < 4; ++i) w.state().image[text + i] = letters[i];
            QVERIFY(storeCapcode(w.state().image, 0, "1000").ok);
            w.refreshFromImage();
            w.autoIncrease1Box->setChecked(true);
            writeMode();
            writeSeries(w, pagerCount, [&] {
                pagers.push_back(capcodeIn(sim.memory(), 0));
                for (int i = 0; i < 4; ++i) QCOMPARE(int(sim.memory()[text + i]), int(codes[i]));
            });
            for (int i = 0; i < 4; ++i) QCOMPARE(int(w.state().image[text + i]), int(letters[i]));
        };
        series(1);
        // The window went before the journal noted the verification of capcode 1000.
        {
            std::ifstream in(settings.productionJournal);
            std::string all, line;
            while (std::getline(in, line))
                if (line != "verified 0") all += line + "\n";
            in.close();
            std::ofstream(settings.productionJournal, std::ios::trunc) << all;
        }
        QCOMPARE(countLines(settings.productionJournal, "verified "), 0);
        series(2);
        QCOMPARE(pagers, (std::vector<std::int32_t>{1000, 1000, 1001}));
        QCOMPARE(countLines(settings.productionJournal, "verified "), 2);
        QCOMPARE(countLines(settings.productionJournal, "failed "), 0);
    }

    void pollRunsWhileTheSeriesWindowWaits() {
        startSim();
        MainWindow& w = open();
        poll();
        w.autoIncrease1Box->setChecked(true);
        writeMode();
        bool disconnected = false, connectedAgain = false;
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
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
        const QString customer = QString::fromStdString((*dir_ / "customer.tbl").string());
        ProgramState table = startupState(SiteSettings{});
        QVERIFY(storeCapcode(table.image, 0, "1234").ok);
        QVERIFY(saveTableFile(table, customer.toStdString(), platform::systemFileSystem()).ok);
        startSim({"--firmware", "55"});
        MainWindow& w = open();
        w.chooseOpenFile = [&] { return customer; };
        w.actionOpen();
        QCOMPARE(capcodeValue(w.state().image, 0), 1234);
        QVERIFY(storeCapcode(w.state().image, 0, "4321").ok);
        w.noteEdits();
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
        w.autoIncrease1Box->setChecked(false);
        w.autoIncrease2Box->setChecked(false);
        const std::uint8_t firmwareBefore = w.state().image[addr::kFirmwareVersion];
        auto* box = w.control<QCheckBox>(QStringLiteral("chkCtl_10"));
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
        QTest::mouseClick(w.modifyModeButton, Qt::LeftButton);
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
        w.refreshFromImage();
        w.autoIncrease1Box->setChecked(true);
        w.autoIncrease2Box->setChecked(false);
        writeMode();
        int step = 0, done = 0;
        bool writeFocused = false, escapeClosed = false;
        QStringList shown;
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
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
        w.autoIncrease1Box->setChecked(true);
        writeMode();
        bool offWhileUnplugged = false, onAgain = false;
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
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
        w_ = std::make_unique<MainWindow>(MainWindowConfig{QString::fromStdString(dir_->path().string()), fastSettings()},
                                          &sink_);
        attachProgrammerLink(*w_);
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
        ProgramState pc = startupState(SiteSettings{});
        QVERIFY(applyLanguageChoice(pc, 3).ok);
        const int text = 256 + 2;  // characters of the first prompt record
        const std::uint8_t letters[] = {196, 214, 220, 228};  // Ä Ö Ü ä
        for (int i = 0; i < 4; ++i) pc.image[text + i] = letters[i];
        PagerImage pager = pc.image;
        toPagerCharacters(pager);
        QCOMPARE(int(pager[text]), int('['));
        test::writeFileBytes(*dir_ / "german.tbl", pager.bytes());
        test::Sim& sim = startSim({"--image", (*dir_ / "german.tbl").string(), "--firmware", "55"});
        Q_UNUSED(sim);
        MainWindow& w = open();
        w.actionRead();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
        for (int i = 0; i < 4; ++i) QCOMPARE(int(w.state().image[text + i]), int(letters[i]));
        bool shown = false;
        for (QLineEdit* box : w.promptEntries)
            if (box && box->text().contains(QStringLiteral("ÄÖÜä"))) shown = true;
        QVERIFY(shown);
        QCOMPARE(w.languageChoice->currentText(), QStringLiteral("German"));
        // The pager's band "130-180MHz" shows its own channel-step selector.
        QVERIFY(w.channelStepChoice->isVisible());
        QVERIFY(w.rohsStepChoice->isHidden());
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
        ProgramState pc = startupState(SiteSettings{});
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
        test::writeFileBytes(*dir_ / "pager.tbl", pc.image.bytes());
        startSim({"--image", (*dir_ / "pager.tbl").string(), "--firmware", "55"});
        MainWindow& w = open();  // starts on "130-180MHz", step "5KHz"
        if (band == 2) {  // come from the other band, as after a RoHS pager
            QVERIFY(testing::choose(w.bandChoice, QStringLiteral("130-180MHz-GP(RoHS)")));
            sink_.clear();
        }
        w.actionRead();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
        QComboBox* own = band == 2 ? w.channelStepChoice : w.rohsStepChoice;
        QComboBox* other = band == 2 ? w.rohsStepChoice : w.channelStepChoice;
        QVERIFY(own->isVisible());
        QVERIFY(other->isHidden());
        QCOMPARE(own->currentText(), shown);
        if (band == 2) {
            // "6.25KHz" chosen there moves the frequency onto the 6.25 kHz grid of the band.
            QVERIFY(testing::choose(own, step == kStep6_25KHz ? QStringLiteral("5KHz") : QStringLiteral("6.25KHz")));
            QCOMPARE(w.state().editor.band, 2);
            QCOMPARE(w.frequencyEntry->text(), QStringLiteral("1530000"));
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
        PagerImage pager = startupState(SiteSettings{}).image;
        switch (change) {
            case 1: pager.setField(addr::kBaudCodes, 3, 3, 2); break;
            case 2: pager[addr::kMenuSlots + 3] = 0x0E; break;
            case 3: pager.setBE(addr::kBaseFrequency, 4, 0xFFFFFFFF); break;
            case 4: pager[addr::kSourcePrompts + 31 * addr::kPromptRecordSize + 1] = 100; break;
            default: break;
        }
        test::writeFileBytes(*dir_ / "pager.tbl", pager.bytes());
        startSim({"--image", (*dir_ / "pager.tbl").string(), "--firmware", "55"});
        const QString wrong = QStringLiteral("The data in this pager is wrong!(Error Code = %1)").arg(code);

        const std::string out = (*dir_ / "read.tbl").string();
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
        settings.productionLog = (*dir_ / "production.csv").string();
        MainWindow& w = open(settings);
        poll();
        QVERIFY(showsConnect());
        QVERIFY(storeCapcode(w.state().image, 0, "4321").ok);
        w.autoIncrease1Box->setChecked(false);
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
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&](TransferDialog* f) {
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
        const std::string file = (*dir_ / "pager.tbl").string();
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
        const std::string file = (*dir_ / "rohs.tbl").string();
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
        connect(link_, &ProgrammerLink::transferWindowOpened, this, [&] { ++windows; });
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

    void readWaitsWithoutSpinning() {
        // With the board's pause after each read request the read spends most of its time
        // waiting: the window keeps running its timers and the process sleeps.
        startSim();
        SiteSettings settings = fastSettings();
        settings.readRequestPauseMs = 100;
        MainWindow& w = open(settings);
        int ticks = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        w.actionRead();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpuSeconds() - cpu0;
        ticker.stop();
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kReadSuccess)});
        QVERIFY2(wall > 1.5, qPrintable(QString::number(wall)));
        QVERIFY2(ticks > wall * 1000 / 20 / 3, qPrintable(QString::number(ticks)));
        QVERIFY2(cpu < 0.3 * wall, qPrintable(QStringLiteral("cpu %1 s in %2 s").arg(cpu).arg(wall)));
    }
};

#else

// The serial link's window tests belong to the standard build.
class TransferTest : public QObject {
    Q_OBJECT
private slots:
    void serialLinkOnly() { QSKIP("the parallel-port build has no serial link"); }
};

#endif

QTEST_MAIN(TransferTest)
#include "tst_transfer.moc"
