// The main window driven as an operator would: start-up with and without default.tbl,
// the File menu, Write Mode, tab switching, the bound controls, proportional resize.
#include <sys/stat.h>

#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "gui/app/desktop_identity.h"
#include "gui/app/main_window.h"
#include "gui/app/screenshot.h"
#include "gui/app/site_config.h"
#include "core/editor/binding.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/options.h"
#include "core/editor/image_check.h"
#include "core/editor/prompts.h"
#include "core/editor/startup.h"
#include "gui/editor/layout.h"
#include "core/files/table_file.h"
#include "core/image/address_map.h"
#include "core/image/default_images.h"
#include "core/link/transfer_workflow.h"
#include "core/messages.h"
#include "platform/files/system_files.h"
#include "gui/widgets/snap_slider.h"
#include "gui/widgets/splash_about.h"
#include "support/page_input.h"
#include "support/window_test_base.h"

using namespace ql480;
using namespace ql480::gui;
using namespace ql480::gui::testing;

namespace {

// A bound field as the stored tables write it: "&H31,7,1,chkN".
QString fieldText(const Setting* row) {
    // A null setting gives an empty string, so a control without a binding fails the comparison
    // instead of dereferencing null.
    if (!row) return {};
    const FieldTag& f = row->field;
    // The parts are address text, first bit, width and kind, so "&H31,7,1,chkN" means address
    // &H31, bit 7, one bit wide, kind chkN.
    return QString::fromStdString(tagAddressText(f.address)) + QStringLiteral(",%1,%2,").arg(f.firstBit).arg(f.width) +
           QString::fromStdString(f.kindText);
}

// The caption and message line of the board kind under test.
const bool kParallel = test::boardKindUnderTest() == BoardKind{"parallel"};
// Every caption check compares against this value, so one build of the tests serves whichever
// board kind it was configured for.
const QString kCaption = kParallel ? QStringLiteral("Kestrovane QL480 V05.5") : QStringLiteral("Kestrovane USB QL480 V05.5");
// The message line is expected to show for every kind except parallel.
const bool kMessageLineShown = !kParallel;

// A file that cannot be opened reads as an empty array, so a missing file shows up as size 0 in
// the comparisons.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// When the open fails, QVERIFY records the failure and returns from this helper only; the calling
// test carries on and is reported as failed.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A valid table file on band "929-932MHz" (entry 9310125, 2400 bps), made by the core rules.
QByteArray band0Table(const QString& path) {
    // The table is produced by the same core calls the program uses: default image, band index 0,
    // then applyBandChoice to set the band's dependent bytes.
    ProgramState s{model::ql480Model()};
    s.image = buildDefaultImage();
    s.editor.band = 0;
    applyBandChoice(s);
    // A failed save returns an empty array, which the callers' size checks then reject.
    if (!saveTableFile(s, path.toStdString(), platform::systemFileSystem())) return {};
    return readAll(path);
}

}  // namespace

// Each private slot is one QtTest test function, and a slot whose name ends in _data supplies the
// rows for the slot of the same name without that suffix.
class MainWindowTest : public QObject, public WindowTestBase {
    Q_OBJECT

    QString path(const QString& name) const { return dir_->filePath(name); }

private slots:
    // QtTest calls init before every test function and every data row, so each test starts in a
    // folder of its own with no default.tbl or ini file in it.
    void init() { QVERIFY(makeFolder()); }
    // Destroying the window after every test keeps one test's state from leaking into the next
    // open().
    void cleanup() { w_.reset(); }

    void startupWithoutDefaultTable() {
        // The fresh folder holds no default.tbl, so the window has to start from the built-in
        // image.
        MainWindow& w = open();
        QCOMPARE(caption(), kCaption);
        QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("130-180MHz"));
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QStringLiteral("1530000"));
        QCOMPARE(c<QComboBox>("baud")->currentText(), QStringLiteral("1200 bps"));
        // The 4-byte big-endian value at 0x68 equals the number shown in txtFreq, so entry and
        // image agree without any edit.
        QCOMPARE(w.state().image.getBE(0x68, 4), 1530000u);
        // The greeting is centred in the power-up box and stored.
        const QString greeting = c<QLineEdit>("txtPrompt_0")->text();
        QCOMPARE(greeting.trimmed(), QStringLiteral("KESTROVANE"));
        const int width = promptBoxWidth(w.state(), 0);
        // The greeting has ten characters, so it starts (width - 10) / 2 characters in; a box 20
        // wide would give 5 leading spaces.
        QCOMPARE(greeting.indexOf(QLatin1Char('K')), (width - 10) / 2);
        QCOMPARE(w.state().image.getField(0x3B, 0, 2), 2);
        // The low four bits of byte 0x100 hold that same leading offset.
        QCOMPARE(w.state().image[0x100] & 0x0F, (width - 10) / 2);
        QVERIFY(w.state().editor.startupDone);
        QVERIFY(!w.state().editor.legacyFirmware);
        // tablePath names default.tbl even though the file does not exist, which is why a plain
        // Save right after start-up writes there.
        QCOMPARE(QString::fromStdString(w.state().tablePath), path("default.tbl"));
        // A start-up with nothing to load says nothing to the operator.
        QVERIFY(sink_.messages.empty());
        // First page "Freq. & Codes" with its button hidden.
        QCOMPARE(w.currentPage(), c<QWidget>("picSet1"));
        QVERIFY(c<QWidget>("EMoptCode")->isHidden());
        QVERIFY(c<QRadioButton>("ModifyOpt")->isChecked());
        QCOMPARE(c<QLabel>("lblMsg")->text(), QStringLiteral("Message:"));
        QCOMPARE(c<QLabel>("lblMsg")->isHidden(), !kMessageLineShown);
        // Caption, items and fields of bound controls come from the settings table.
        QCOMPARE(c<QCheckBox>("rd_key_switch_alert")->text(), QStringLiteral("RD Key Switch Alert"));
        // The binding shown here is the one given in the settings table, so the window takes
        // captions and fields from the table rather than from its own list.
        QCOMPARE(fieldText(w.settingOf(c<QWidget>("rd_key_switch_alert"))), QStringLiteral("&H31,7,1,chkN"));
    }

    // The window stores the site's greeting as the command line's start-up does: a greeting
    // longer than the power-up box is stored whole up to 18 characters and refused beyond, never
    // cut to the box's length.
    void startupGreetingAsTheRulesStoreIt_data() {
        // greeting is the site setting, shown is the text expected both in the image's first
        // prompt and in txtPrompt_0, and refusal is the single expected message, empty when none
        // is expected.
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal");
        // After a refusal the default greeting stays in place, padded as the default start-up
        // stores it.
        const QString kept = QStringLiteral("     KESTROVANE  ");
        QTest::newRow("short, centred") << "HELLO WORLD" << "  HELLO WORLD" << "";
        QTest::newRow("national letter") << "M\u00fcller" << "     M\u00fcller" << "";
        // Seventeen characters do not fit the box yet are stored as given, without padding or
        // cutting.
        QTest::newRow("wider than the box") << "ABCDEFGHIJKLMNOPQ" << "ABCDEFGHIJKLMNOPQ" << "";
        QTest::newRow("18 characters") << "ABCDEFGHIJKLMNOPQR" << "ABCDEFGHIJKLMNOPQR" << "";
        QTest::newRow("19 characters") << "ABCDEFGHIJKLMNOPQRS" << kept
                                       << QString::fromUtf8(msg::kPromptTooLong);
        // A character outside Windows-1252 refuses the whole greeting, and the message names the
        // first such character and its code point.
        QTest::newRow("no code") << "\u65e5\u672c" << kept
                                 << "The character \"\u65e5\" (U+65E5) has no code in the pager's character set (Windows-1252).";
    }
    void startupGreetingAsTheRulesStoreIt() {
        QFETCH(QString, greeting);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        SiteSettings s;
        s.powerUpText = greeting.toStdString();
        MainWindow& w = open(s);
        // Only a refusal produces a message, and it is the only one.
        QCOMPARE(sink_.texts(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        // value() also asserts that the first prompt decodes at all.
        QCOMPARE(QString::fromStdString(promptText(w.state().image, 0).value()), shown);
        QCOMPARE(c<QLineEdit>("txtPrompt_0")->text(), shown);
        // Comparing with startupState's image makes the window's start-up and the command line's
        // byte-for-byte identical for every greeting row.
        QVERIFY(w.state().image == startupState(model::ql480Model(), s).image);
        QCOMPARE(w.state().editor.currentPrompt, 0);
        QVERIFY(w.state().editor.startupDone);
    }

    void startupImageMatchesTheRules_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("5KHz") << QStringLiteral("5KHz");
        QTest::newRow("6.25KHz") << QStringLiteral("6.25KHz");
    }
    // Both accepted steps are tried; an unknown step read from the ini file falls back to 5KHz, as
    // siteSettingsFromIniFile shows.
    void startupImageMatchesTheRules() {
        QFETCH(QString, step);
        SiteSettings s;
        s.defaultChannelStep = step.toStdString();
        MainWindow& w = open(s);
        // The expected state comes from the core start-up, so band, step and frequency text must
        // all agree with it, not just the image.
        const ProgramState expected = startupState(model::ql480Model(), s);
        QVERIFY(w.state().image == expected.image);
        QCOMPARE(w.state().editor.band, expected.editor.band);
        QCOMPARE(w.state().editor.channelStep, expected.editor.channelStep);
        QCOMPARE(c<QComboBox>("cboChannel_0")->currentText(), step);
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QString::fromStdString(expected.editor.freqEntry));
    }

    // Names have to be unique, since the tests find controls by name through c<>() and control().
    void everyControlPlacedOnce() {
        MainWindow& w = open();
        QSet<QString> names;
        for (QWidget* ctl : w.controls()) {
            // An unnamed control fails with its class name, as there is no name to report.
            QVERIFY2(!ctl->objectName().isEmpty(), ctl->metaObject()->className());
            QVERIFY2(!names.contains(ctl->objectName()), qPrintable(ctl->objectName()));
            names.insert(ctl->objectName());
        }
        // Bound controls: caption, items and binding as the table gives them, on their page.
        const QMap<QString, QString> pages{{kPageFreqCodes, "picSet1"}, {kPageAlertStatus, "picSet2"},
                                           {kPagePrompts, "picSet5"}, {kPageSource, "picSet6"}};
        int bound = 0;
        for (const Setting& b : settingsTable(model::ql480Model())) {
            // Rows without a control, or not offered in the window's current state, are left out
            // and not counted.
            if (b.control == ControlKind::None || !offeredIn(b, w.state())) continue;
            ++bound;
            QWidget* ctl = w.control(QString::fromStdString(b.name));
            QVERIFY2(ctl, b.name.c_str());
            // The window's binding has to be the table row itself, compared by address, not an
            // equal copy.
            QCOMPARE(w.settingOf(ctl), &b);
            // Every bound control must lie inside the page widget named for its row's page.
            QVERIFY2(c<QWidget>(pages.value(QString::fromStdString(b.page)))->isAncestorOf(ctl), b.name.c_str());
            // A switch row has to be a check box and a selector row a combo box, never the other
            // way round.
            QCOMPARE(bool(qobject_cast<QCheckBox*>(ctl)), b.control == ControlKind::Switch);
            QCOMPARE(bool(qobject_cast<QComboBox*>(ctl)), b.control == ControlKind::Selector);
            if (auto* box = qobject_cast<QCheckBox*>(ctl)) QCOMPARE(box->text(), QString::fromStdString(b.caption));
            if (auto* combo = qobject_cast<QComboBox*>(ctl)) {
                QCOMPARE(combo->count(), int(b.choices.size()));
                for (int i = 0; i < combo->count(); ++i) QCOMPARE(combo->itemText(i), QString::fromStdString(b.choices[i]));
            }
        }
        // Any row added to or removed from the settings table changes this count.
        QCOMPARE(bound, 66);  // 33 options and selectors, the logo and the 32 source switches
        // The 66 prompt boxes with their labels.
        for (int i = 0; i < kPromptBoxCount; ++i) {
            const PromptBox& p = promptBoxes()[i];
            QVERIFY(c<QLineEdit>(QStringLiteral("txtPrompt_%1").arg(i)));
            QCOMPARE(c<QLabel>(QStringLiteral("lblPrompt_%1").arg(i))->text(), QString::fromStdString(p.label));
        }
        // A few of the special controls and their lists.
        QCOMPARE(c<QComboBox>("cboDft")->count(), 4);
        QCOMPARE(c<QComboBox>("cboDft")->itemText(3), QStringLiteral("130-180MHz-GP(RoHS)"));
        QCOMPARE(c<QComboBox>("cboRoHS")->itemText(2), QStringLiteral("Auto"));
        // Item data can differ from the index: the fifth tone item stores 32, and battery item 12
        // stores 94.
        QCOMPARE(c<QComboBox>("cboTone")->itemData(4).toInt(), 32);
        QCOMPARE(c<QComboBox>("cboBatLev_0")->itemText(0), QStringLiteral("1.58V"));
        QCOMPARE(c<QComboBox>("cboBatLev_0")->itemData(12).toInt(), 94);
        QCOMPARE(c<QComboBox>("cboSLC")->itemText(5), QStringLiteral("240 seconds"));
        QCOMPARE(c<QComboBox>("cboORC")->itemText(4), QStringLiteral("10 min"));
        QCOMPARE(c<QComboBox>("cboSource")->itemText(2), QStringLiteral("Backward"));
        QCOMPARE(c<QComboBox>("cboLng")->itemText(1), QStringLiteral("Spainish"));
        QCOMPARE(c<QCheckBox>("chkMenu_6")->text(), QStringLiteral("Set Alert Disable"));
        QCOMPARE(c<QPushButton>("cmdFunc_7")->text(), QStringLiteral("Fun. Bit"));
        QCOMPARE(c<QPushButton>("cmdAlert")->text(), QStringLiteral("Alert Length Select"));
        QCOMPARE(c<QLabel>("lblMail_14")->text(), QStringLiteral("MF"));
        QCOMPARE(c<QLabel>("lblMemory_15")->text(), QStringLiteral("02"));
        // Both entries take at most seven characters, the length of a frequency such as "1530000".
        QCOMPARE(c<QLineEdit>("txtFreq")->maxLength(), 7);
        QCOMPARE(c<QLineEdit>("txtAddr_0")->maxLength(), 7);
        // These three start hidden; cboTone appears only with the seventh menu switch on, as
        // menuSlotsAndTone shows.
        QVERIFY(c<QWidget>("cboTone")->isHidden());
        QVERIFY(c<QWidget>("cboZoom")->isHidden());
        QVERIFY(c<QWidget>("lblEdLen")->isHidden());
        // Only the existence of these special controls is checked, not their contents.
        for (const char* name : {"optLeft_0", "optCenter_0", "optRight_0", "optLeft_1", "optCenter_1", "optRight_1",
                                 "optDefault", "optAuto1", "optAuto2", "lblBfreq", "lblPLLR", "lblPLLN", "lblINCD",
                                 "lblCHANNEL", "lblValue", "lblContrast", "lblPersonal", "txtPass", "tlblPri_7"})
            QVERIFY2(w.control(QString::fromLatin1(name)), name);
    }

    void rdKeyDesignBindingWhenSettingOff() {
        SiteSettings s;
        // With the site setting off, rd_key_pager_off takes the place of rd_key_switch_alert.
        s.rdKeySwitchAlert = false;
        MainWindow& w = open(s);
        QCOMPARE(c<QCheckBox>("rd_key_pager_off")->text(), QStringLiteral("RD Key Pager Off"));
        // Its binding is bit 6 of &H3D, one bit wide, kind chk.
        QCOMPARE(fieldText(w.settingOf(c<QWidget>("rd_key_pager_off"))), QStringLiteral("&H3D,6,1,chk"));
        // The switched-off control is not created at all, not merely hidden.
        QVERIFY(!w.control("rd_key_switch_alert"));
    }

    void greetingAndStepFromSiteSettings() {
        SiteSettings s;
        s.powerUpText = "ACME";
        s.defaultChannelStep = "6.25KHz";
        MainWindow& w = open(s);
        QCOMPARE(c<QLineEdit>("txtPrompt_0")->text().trimmed(), QStringLiteral("ACME"));
        QCOMPARE(c<QComboBox>("cboChannel_0")->currentText(), QStringLiteral("6.25KHz"));
        // A 6.25KHz step leaves 6 in byte 0x0E of the image.
        QCOMPARE(w.state().image[0x0E], 6);
    }

    void startupWithValidDefaultTableAndSaveWritesBack() {
        // The file is written before open(), so start-up finds it and loads it.
        const QByteArray original = band0Table(path("default.tbl"));
        QCOMPARE(original.size(), 2048);
        MainWindow& w = open();
        QVERIFY2(sink_.messages.empty(), qPrintable(sink_.texts().join('|')));
        QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("929-932MHz"));
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QStringLiteral("9310125"));
        QCOMPARE(c<QComboBox>("baud")->currentText(), QStringLiteral("2400 bps"));
        // With a file loaded, the caption is the base caption followed by " - [path]".
        QCOMPARE(caption(), kCaption + QStringLiteral(" - [") + path("default.tbl") + QStringLiteral("]"));
        // An edit, then File > Save: written to default.tbl without a question.
        auto* one = c<QCheckBox>("one_message_only");
        // Toggling makes the saved file differ from the original whatever state the box was loaded
        // in.
        one->setChecked(!one->isChecked());
        w.action(QStringLiteral("actionSave"))->trigger();
        QVERIFY(sink_.questions.isEmpty());
        QVERIFY(sink_.messages.empty());
        const QByteArray saved = readAll(path("default.tbl"));
        QCOMPARE(saved.size(), 2048);
        QVERIFY(saved != original);
        // Bit 0x10 of byte 0x31 is set when the box is unchecked, the same inverted sense
        // invertedOneMessageOnly shows.
        QCOMPARE(static_cast<unsigned char>(saved[0x31]) & 0x10, one->isChecked() ? 0 : 0x10);
        // The file opens again without complaint.
        ProgramState check{model::ql480Model()};
        // The saved file passes the open checks again, including the checksum rewritten on save.
        QVERIFY(openTableFile(check, path("default.tbl").toStdString(), platform::systemFileSystem()).ok);
    }

    void saveRightAfterStartupCreatesDefaultTable() {
        MainWindow& w = open();
        QVERIFY(!QFile::exists(path("default.tbl")));
        // No default.tbl exists yet, and Save still writes it without asking.
        w.actionSave();
        QVERIFY(sink_.questions.isEmpty());
        QCOMPARE(readAll(path("default.tbl")).size(), 2048);
        // After that save the caption names default.tbl, as for a loaded file.
        QVERIFY(caption().endsWith(QStringLiteral("[") + path("default.tbl") + QStringLiteral("]")));
    }

    // A refused default.tbl is named in the refusal: the operator chose no file.
    void refusedDefaultTableKeepsDefaults_data() {
        // An empty message column marks the model refusal, whose text the test builds itself
        // because it already names the file.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QByteArray badSum = band0Table(dir_->filePath("good.tbl"));
        // Flipping one bit of byte 100 keeps the size right but breaks the stored checksum.
        badSum[100] = static_cast<char>(badSum[100] ^ 0x01);
        // 2047 bytes is one short of the 2048 a table file must have.
        QTest::newRow("size") << QByteArray(2047, '\0')
                              << QString::fromUtf8(msg::kFileSize);
        QTest::newRow("checksum") << badSum << QString::fromUtf8(msg::kFileChecksum);
        // 2048 zero bytes pass the size test and are refused by the model test.
        QTest::newRow("model") << QByteArray(2048, '\0') << QString();
    }
    void refusedDefaultTableKeepsDefaults() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        writeAll(path("default.tbl"), content);
        open();
        // The model test's own message already names the file.
        const QString expected = message.isEmpty()
                                     ? QStringLiteral("The [") + path("default.tbl") +
                                           QStringLiteral("] is not correct format, the file will discard !")
                                     : QStringLiteral("The file [") + path("default.tbl") +
                                           QStringLiteral("] was not loaded at start-up:\r\n") + message;
        // Exactly one message: the refusal wrapped with the file's path, or the model message
        // alone.
        QCOMPARE(sink_.texts(), QStringList{expected});
        // The start-up refusal is shown with no icon.
        QCOMPARE(sink_.messages.front().icon, Icon::None);
        // A refused default.tbl leaves the built-in defaults and a caption without a file name.
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QStringLiteral("1530000"));
        QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("130-180MHz"));
        QCOMPARE(caption(), kCaption);
    }

    // A FIFO named default.tbl, or chosen in File > Open, is refused at once instead of holding
    // the window until someone writes into it.
    void fifoTableIsRefusedAtOnce() {
        // Reading a FIFO blocks until some process writes into it, so a window that opened it
        // would never come up.
        QVERIFY(::mkfifo(path("default.tbl").toLocal8Bit().constData(), 0644) == 0);
        MainWindow& w = open();  // start-up passes it by as no table file
        QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("130-180MHz"));
        // %1 is filled with the path of the FIFO chosen in File > Open.
        const QString refusal = QStringLiteral("The file [%1] cannot be read: it is not a regular file.");
        QVERIFY(::mkfifo(path("other.tbl").toLocal8Bit().constData(), 0644) == 0);
        const PagerImage before = w.state().image;
        // chooseOpenFile stands in for the file dialog and returns the path the test wants opened.
        w.chooseOpenFile = [&] { return path("other.tbl"); };
        // Clearing the sink lets the comparison see only the message from this Open.
        sink_.clear();
        w.action(QStringLiteral("actionOpen"))->trigger();
        // The refusal is immediate and leaves the image exactly as it was.
        QCOMPARE(sink_.texts(), QStringList{refusal.arg(path("other.tbl"))});
        QVERIFY(w.state().image == before);
    }

    // create false leaves the file absent; "FORMAT" marks the format refusal, whose text needs the
    // candidate's path and so is built in the test.
    void openRefusals_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message");
        QByteArray good = band0Table(dir_->filePath("good.tbl"));
        QByteArray badSum = good;
        badSum[100] = static_cast<char>(badSum[100] ^ 0x01);
        QTest::newRow("missing") << QByteArray() << false << QString::fromUtf8(msg::kFileNotExist);
        // 2049 bytes, one more than a table, has to be refused just as one fewer is.
        QTest::newRow("2049 bytes") << (good + QByteArray(1, '\0')) << true
                                    << QString::fromUtf8(msg::kFileSize);
        QTest::newRow("checksum") << badSum << true
                                  << QString::fromUtf8(msg::kFileChecksum);
        QTest::newRow("zeros") << QByteArray(2048, '\0') << true << QStringLiteral("FORMAT");
    }

    void openRefusals() {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        QFETCH(QString, message);
        MainWindow& w = open();
        // A file is open already: the refused one must not take its place.
        const QString current = path("current.tbl");
        const QByteArray currentBytes = band0Table(current);
        w.chooseOpenFile = [&] { return current; };
        w.actionOpen();
        const QString file = path("candidate.tbl");
        if (create) writeAll(file, content);
        const PagerImage before = w.state().image;
        const QString shownBefore = caption();
        // The caption has to name current.tbl before the refused open, so an unchanged caption
        // afterwards proves something.
        QVERIFY(shownBefore.endsWith(QStringLiteral("[") + current + QStringLiteral("]")));
        w.chooseOpenFile = [&] { return file; };
        sink_.clear();
        w.action(QStringLiteral("actionOpen"))->trigger();
        // The placeholder row is swapped for the full message naming this candidate.
        if (message == QLatin1String("FORMAT"))
            message = QStringLiteral("The [") + file + QStringLiteral("] is not correct format, the file will discard !");
        QCOMPARE(sink_.texts(), QStringList{message});
        QVERIFY(w.state().image == before);
        QCOMPARE(caption(), shownBefore);
        QCOMPARE(QString::fromStdString(w.state().tablePath), current);
        // The band-0 frequency from current.tbl stays on screen after the refusal.
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QStringLiteral("9310125"));
        // Save writes where the caption says; the refused file stays as it was.
        image()[0x2E] = 3;
        w.action(QStringLiteral("actionSave"))->trigger();
        QCOMPARE(readAll(current).at(0x2E), char(3));
        QCOMPARE(readAll(current).size(), currentBytes.size());
        // A refused file is never written: a created one keeps its bytes and a missing one stays
        // missing.
        if (create) QCOMPARE(readAll(file), content);
        else QVERIFY(!QFileInfo::exists(file));
    }

    void saveAsFailureKeepsTheCurrentFile() {
        MainWindow& w = open();
        // The folder does not exist, so the save has to fail.
        w.chooseSaveFile = [&] { return path("no-such-folder/x.tbl"); };
        w.actionSaveAs();
        // Exactly one message reports the failed Save As.
        QCOMPARE(sink_.messages.size(), std::size_t{1});
        // The caption names no file; Save still writes default.tbl of the program folder.
        QVERIFY(!caption().contains(QLatin1Char('[')));
        sink_.clear();
        // Save falls back to default.tbl since the failed Save As took no file name over.
        w.actionSave();
        QVERIFY(sink_.messages.empty());
        QCOMPARE(readAll(path("default.tbl")).size(), 2048);
        QVERIFY(caption().endsWith(QStringLiteral("[") + path("default.tbl") + QStringLiteral("]")));
    }

    // After an Open the channel-step selector of the file's band is the one shown, on its step.
    void openShowsTheStepSelectorOfTheFilesBand() {
        ProgramState s = startupState(model::ql480Model(), SiteSettings{});
        // auto.tbl is saved with the step set to Auto.
        s.editor.channelStep = kStepAuto;
        QVERIFY(applyChannelStep(s).ok);
        // A channel spacing (12.5 kHz) that is neither 5 nor 6.25 kHz.
        s.image[addr::kChannelSpacingKHz] = 12;
        s.image[addr::kChannelSpacingHundredths] = 50;
        QVERIFY(saveTableFile(s, path("auto.tbl").toStdString(), platform::systemFileSystem()).ok);
        s.image = buildDefaultImage();
        // rohs.tbl uses band 3, the RoHS band, with its own 6.25KHz step selector.
        s.editor.band = 3;
        QVERIFY(applyBandChoice(s).ok);
        s.editor.rohsStep = kStep6_25KHz;
        QVERIFY(applyRohsStep(s).ok);
        QVERIFY(saveTableFile(s, path("rohs.tbl").toStdString(), platform::systemFileSystem()).ok);
        MainWindow& w = open();
        QString next = path("rohs.tbl");
        // next is captured by reference, so changing it switches the file the next Open loads.
        w.chooseOpenFile = [&] { return next; };
        w.actionOpen();
        // The RoHS band shows its own selector and hides the ordinary step selector.
        QVERIFY(w.codesPage()->rohsStepChoice()->isVisible());
        QVERIFY(w.codesPage()->channelStepChoice()->isHidden());
        QCOMPARE(w.codesPage()->rohsStepChoice()->currentText(), QStringLiteral("6.25KHz"));
        next = path("auto.tbl");
        w.actionOpen();
        // The ordinary band brings back the ordinary selector, on Auto as the file stores it.
        QVERIFY(w.codesPage()->channelStepChoice()->isVisible());
        QVERIFY(w.codesPage()->rohsStepChoice()->isHidden());
        QCOMPARE(w.codesPage()->channelStepChoice()->currentText(), QStringLiteral("Auto"));
        QVERIFY(sink_.messages.empty());
    }

    void captionAfterTwoLoads() {
        band0Table(path("a.tbl"));
        band0Table(path("b.tbl"));
        MainWindow& w = open();
        QString next = path("a.tbl");
        w.chooseOpenFile = [&] { return next; };
        w.actionOpen();
        next = path("b.tbl");
        // The second Open replaces the first file's name in the caption; it does not add to it.
        w.actionOpen();
        QCOMPARE(caption(), kCaption + QStringLiteral(" - [") + path("b.tbl") + QStringLiteral("]"));
        QVERIFY(sink_.messages.empty());
        // Cancel in the dialog changes nothing.
        next.clear();
        w.actionOpen();
        QCOMPARE(caption(), kCaption + QStringLiteral(" - [") + path("b.tbl") + QStringLiteral("]"));
    }

    void saveAsOverwriteAnsweredNoThenYes() {
        MainWindow& w = open();
        // 3000 bytes of 'x' make an existing file that is clearly not a table.
        const QByteArray existing(3000, 'x');
        writeAll(path("other.tbl"), existing);
        const PagerImage before = w.state().image;
        w.chooseSaveFile = [&] { return path("other.tbl"); };
        // sink_.answers holds the replies to the coming questions, used in order.
        sink_.answers = {false};
        w.actionSaveAs();
        // The overwrite question is asked once, before anything is written.
        QCOMPARE(sink_.questions,
                 QStringList{QString::fromUtf8(msg::kOverwriteQuestion)});
        QCOMPARE(readAll(path("other.tbl")), existing);
        QVERIFY(w.state().image == before);  // checksum bytes untouched as well
        // After a No the caption still names no file.
        QCOMPARE(caption(), kCaption);
        sink_.answers = {true};
        w.actionSaveAs();
        // After a Yes the old 3000 bytes are replaced by a 2048-byte table.
        QCOMPARE(readAll(path("other.tbl")).size(), 2048);
        QCOMPARE(QString::fromStdString(w.state().tablePath), path("other.tbl"));
        QVERIFY(caption().endsWith(QStringLiteral("[") + path("other.tbl") + QStringLiteral("]")));
        // Save now goes to the new path without asking.
        sink_.clear();
        w.actionSave();
        // Once Save As has taken the path, Save writes there without another question.
        QVERIFY(sink_.questions.isEmpty());
    }

    void saveAsNameWithoutExtensionGetsTbl() {
        MainWindow& w = open();
        w.chooseSaveFile = [&] { return path("plain"); };
        w.actionSaveAs();
        QVERIFY(sink_.messages.empty());
        // A name without an extension gets ".tbl" added, and no file is written under the bare
        // name.
        QVERIFY(!QFileInfo::exists(path("plain")));
        QCOMPARE(readAll(path("plain.tbl")).size(), 2048);
        QCOMPARE(QString::fromStdString(w.state().tablePath), path("plain.tbl"));
        // A name with its own extension is kept as typed.
        w.chooseSaveFile = [&] { return path("series.bak"); };
        w.actionSaveAs();
        // An extension other than .tbl is kept, not replaced.
        QCOMPARE(readAll(path("series.bak")).size(), 2048);
    }

    void saveFailureIsShown() {
        MainWindow& w = open();
        w.chooseSaveFile = [&] { return path("no-such-folder/x.tbl"); };
        w.actionSaveAs();
        QCOMPARE(sink_.messages.size(), std::size_t{1});
        // The failure message names the file it could not write.
        QVERIFY(sink_.messages.front().text.contains(QStringLiteral("x.tbl")));
    }

    // The editing controls are listed where the pages make them; the list holds every entry box,
    // selector, switch and page button, each once: the controls whose names start with txt, opt,
    // cbo, chk or cmd and those bound to a setting, which is what Write Mode has always disabled.
    void editingControlsAreEveryEntrySelectorSwitchAndPageButton() {
        MainWindow& w = open();
        // These five three-letter prefixes, together with having a binding, decide whether a
        // control counts as editing.
        const QStringList editingPrefixes{"txt", "opt", "cbo", "chk", "cmd"};
        QStringList expected, listed;
        for (QWidget* ctl : w.controls())
            if (editingPrefixes.contains(ctl->objectName().left(3)) || w.settingOf(ctl)) expected << ctl->objectName();
        for (QWidget* ctl : w.editingControls()) listed << ctl->objectName();
        QCOMPARE(listed, expected);  // same controls, same window order, none twice
        // Slider1 and WriteOpt must stay usable, so neither may be in the list.
        QVERIFY(!w.editingControls().contains(c<QWidget>("Slider1")));
        QVERIFY(!w.editingControls().contains(c<QWidget>("WriteOpt")));
    }

    void writeModeDisablesPrefixedControlsAndSpaceWrites() {
        MainWindow& w = open();
        // The spy records every pagerCommandRequested emission with its arguments.
        QSignalSpy requests(&w, &MainWindow::pagerCommandRequested);
        QTest::mouseClick(c<QRadioButton>("WriteOpt"), Qt::LeftButton);
        QVERIFY(w.writeMode());
        int prefixed = 0;
        for (QWidget* ctl : w.controls()) {
            const QString p = ctl->objectName().left(3);
            const bool editing = QStringList{"txt", "opt", "cbo", "chk", "cmd"}.contains(p) || w.settingOf(ctl);
            if (editing) ++prefixed;
            // In Write Mode each editing control is disabled and each other control enabled, with
            // no exceptions either way.
            QVERIFY2(ctl->isEnabled() != editing, qPrintable(ctl->objectName()));
        }
        // The lower bound keeps the loop from passing with almost no controls counted as editing.
        QVERIFY(prefixed > 150);
        QVERIFY(c<QWidget>("Slider1")->isEnabled());
        QVERIFY(c<QWidget>("EMoptStatus")->isEnabled());
        // One space, one write; from the tab strip and from the Write Mode button.
        c<QWidget>("picTabBack")->setFocus();
        QTest::keyClick(c<QWidget>("picTabBack"), Qt::Key_Space);
        QCOMPARE(requests.count(), 1);
        // The first argument of the first emission names the command, here "Write".
        QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("Write"));
        c<QWidget>("WriteOpt")->setFocus();
        QTest::keyClick(c<QWidget>("WriteOpt"), Qt::Key_Space);
        QCOMPARE(requests.count(), 2);
        // Space on the Write Mode button writes again and leaves focus on the button.
        QVERIFY(c<QWidget>("WriteOpt")->hasFocus());
        // Back to Modify Mode: enabled again, and a space writes nothing.
        QTest::mouseClick(c<QRadioButton>("ModifyOpt"), Qt::LeftButton);
        QVERIFY(c<QWidget>("txtFreq")->isEnabled());
        QVERIFY(c<QWidget>("one_message_only")->isEnabled());
        QVERIFY(c<QWidget>("cboDft")->isEnabled());
        // Source prompt boxes follow their switches again (source prompts are off here).
        QVERIFY(!c<QWidget>("txtPrompt_40")->isEnabled());
        c<QWidget>("picTabBack")->setFocus();
        QTest::keyClick(c<QWidget>("picTabBack"), Qt::Key_Space);
        // In Modify Mode a space on the strip emits nothing, so the count stays at 2.
        QCOMPARE(requests.count(), 2);
    }

    void pagerCommandAfterRefusedEntryDoesNothing() {
        MainWindow& w = open();
        QSignalSpy requests(&w, &MainWindow::pagerCommandRequested);
        // A set flag stands for an entry refused just before; the next pager command is dropped.
        w.state().editor.entryRejected = true;
        w.action(QStringLiteral("actionWrite"))->trigger();
        QCOMPARE(requests.count(), 0);
        // Dropping the command clears the flag, so only one command is lost.
        QVERIFY(!w.state().editor.entryRejected);
        // Focus goes back to the tab strip after the dropped command.
        QVERIFY(c<QWidget>("picTabBack")->hasFocus());
        w.action(QStringLiteral("actionRead"))->trigger();
        w.action(QStringLiteral("actionVerify"))->trigger();
        // With the flag cleared, Read and Verify both get through, in that order.
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.at(0).at(0).toString(), QStringLiteral("Read"));
        // The emitted text is compared as the window sends it.
        QCOMPARE(requests.at(1).at(0).toString(), QStringLiteral("Verfy"));
    }

    void operatorGoesThroughTheSink() {
        MainWindow& w = open();
        // The two queued answers are used in order: yes for the first question, no for the second.
        sink_.answers = {true, false};
        w.op().message("Link failed", Icon::Exclamation);
        QVERIFY(w.op().askYesNo("Again?"));
        QVERIFY(!w.op().askYesNo("Again?"));
        // Questions are not recorded as messages; only the one message appears.
        QCOMPARE(sink_.texts(), QStringList{QStringLiteral("Link failed")});
        // The icon passed to message() reaches the sink unchanged.
        QCOMPARE(sink_.messages.front().icon, Icon::Exclamation);
        QCOMPARE(sink_.questions.size(), 2);
    }

    void tabSwitching() {
        MainWindow& w = open();
        // Clicking a page button hides that button, shows the other three and switches the page.
        QTest::mouseClick(c<QPushButton>("EMoptStatus"), Qt::LeftButton);
        QVERIFY(c<QWidget>("EMoptStatus")->isHidden());
        for (const char* other : {"EMoptCode", "EMoptPrompts", "EMoptSource"}) QVERIFY(!c<QWidget>(other)->isHidden());
        QCOMPARE(w.currentPage(), c<QWidget>("picSet2"));
        QVERIFY(c<QWidget>("picSet2")->isVisible());
        QVERIFY(!c<QWidget>("picSet1")->isVisible());
        QTest::mouseClick(c<QPushButton>("EMoptSource"), Qt::LeftButton);
        QCOMPARE(w.currentPage(), c<QWidget>("picSet6"));
        // Clicking the Codes button returns to the first page and hides its button again.
        QTest::mouseClick(c<QPushButton>("EMoptCode"), Qt::LeftButton);
        QCOMPARE(w.currentPage(), c<QWidget>("picSet1"));
        QVERIFY(c<QWidget>("EMoptCode")->isHidden());
        QVERIFY(!c<QWidget>("EMoptStatus")->isHidden());
    }

    void invertedOneMessageOnly() {
        MainWindow& w = open();
        // Setting every bit of 0x31 and refreshing shows the box unchecked, since its stored sense
        // is inverted.
        w.state().image[0x31] = 0xFF;
        w.document().refreshFromImage();
        auto* box = c<QCheckBox>("one_message_only");
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        // Checking the box clears only bit 4: 0xFF without 0x10 gives 0xEF.
        QCOMPARE(int(w.state().image[0x31]), 0xEF);
    }

    void baud2400SetsDependentBytes() {
        MainWindow& w = open();
        auto* baud = c<QComboBox>("baud");
        // Index 1 is the starting 1200 bps.
        QCOMPARE(baud->currentIndex(), 1);
        w.state().image[0x61] = 0x2A;  // bits 3..4 = 1 (1200 bps), bit 2 set
        // Choosing index 2 (2400 bps) rewrites 0x61 and also sets 0x62 and a field of 0x63, so all
        // three are checked, not only the baud field.
        baud->setCurrentIndex(2);
        QCOMPARE(int(w.state().image[0x61]), 0x33);
        QCOMPARE(int(w.state().image[0x62]), 0xF3);
        QCOMPARE(w.state().image.getField(0x63, 6, 2), 1);
    }

    void sourceSwitchEnablesItsPromptBox() {
        MainWindow& w = open();
        // Source prompts are switched on, so the source switches themselves can be used.
        w.state().image.setField(0x3B, 6, 1, 1);  // source prompts in use
        // Source 40's byte starts at 0, so its switch is off and its prompt box disabled.
        w.state().image[0x7C7] = 0;
        w.document().refreshFromImage();
        auto* sw = c<QCheckBox>("source.40");
        auto* box = c<QLineEdit>("txtPrompt_40");
        QVERIFY(sw->isEnabled());
        QVERIFY(!box->isEnabled());
        sw->setChecked(true);
        // Checking the switch stores 1 in source 40's byte and enables the prompt box.
        QCOMPARE(int(w.state().image[0x7C7]), 1);
        QVERIFY(box->isEnabled());
        sw->setChecked(false);
        QCOMPARE(int(w.state().image[0x7C7]), 0);
        QVERIFY(!box->isEnabled());
        // A stored 2 is not 1 and shows as unchecked, with the prompt box disabled.
        w.state().image[0x7C7] = 2;
        w.document().refreshFromImage();
        QVERIFY(!sw->isChecked());
        QVERIFY(!box->isEnabled());
    }

    void pagingDisplayHidesDirectShowLamp() {
        MainWindow& w = open();
        auto* display = c<QComboBox>("paging_display");
        auto* lamp = c<QCheckBox>("direct_show_lamp_on");
        // Index 1 of the display selector shows the lamp switch.
        display->setCurrentIndex(1);
        QVERIFY(!lamp->isHidden());
        lamp->setChecked(true);
        display->setCurrentIndex(0);
        // Index 0 hides the lamp switch but keeps both its checked state and its image bit.
        QVERIFY(lamp->isHidden());
        QVERIFY(lamp->isChecked());
        QCOMPARE(w.state().image.getField(0x39, 5, 1), 1);
        display->setCurrentIndex(1);
        QVERIFY(!lamp->isHidden());
    }

    void pushKeyLampHidesRdKeyBoxes() {
        MainWindow& w = open();
        auto* lamp = c<QCheckBox>("push_key_lamp_on");
        // The lamp switch has to be on for the RD key boxes to show.
        lamp->setChecked(true);
        QVERIFY(!c<QWidget>("rd_key_delete")->isHidden());
        QVERIFY(!c<QWidget>("rd_key_switch_alert")->isHidden());
        c<QCheckBox>("rd_key_delete")->setChecked(true);
        // Bit 7 of 0x31, rd_key_switch_alert's field, is noted so hiding can be shown not to
        // change it.
        const int rdBit = w.state().image.getField(0x31, 7, 1);
        lamp->setChecked(false);
        QVERIFY(c<QWidget>("rd_key_delete")->isHidden());
        QVERIFY(c<QWidget>("rd_key_switch_alert")->isHidden());
        // rd_key_delete was checked before hiding and its bit 7 of 0x3D stays set.
        QCOMPARE(w.state().image.getField(0x3D, 7, 1), 1);
        QCOMPARE(w.state().image.getField(0x31, 7, 1), rdBit);
    }

    void menuSlotsAndTone_data() {
        QTest::addColumn<QByteArray>("menuSlots");
        QTest::addColumn<int>("checkedMask");
        // Seven slot bytes, from 0x78 to 0x7E; checkedMask has bit k set when switch k is expected
        // checked.
        QTest::newRow("all enabled") << QByteArray::fromHex("0708090A0B0C0D") << 0;
        // In the second row the first six slots are checked and the seventh is not.
        QTest::newRow("only set alert") << QByteArray::fromHex("2020202020200D") << 0x3F;
    }
    void menuSlotsAndTone() {
        QFETCH(QByteArray, menuSlots);
        QFETCH(int, checkedMask);
        MainWindow& w = open();
        for (int k = 0; k < 7; ++k) w.state().image[0x78 + k] = static_cast<std::uint8_t>(menuSlots[k]);
        w.document().refreshFromImage();
        // Both rows are valid slot contents, so the refresh records no check failure.
        QCOMPARE(w.state().editor.imageCheckCode, 0);
        for (int k = 0; k < 7; ++k)
            QCOMPARE(c<QCheckBox>(QStringLiteral("chkMenu_%1").arg(k))->isChecked(), bool(checkedMask & (1 << k)));
        // cboTone shows only when switch 6 is checked; bit 6 is clear in both rows, so it stays
        // hidden in both.
        QCOMPARE(c<QWidget>("cboTone")->isHidden(), !(checkedMask & 0x40));
    }

    // Each image check as the window's refresh and the command line's refresh record it: the
    // same code, so the same "The data in this pager is wrong!" message, from the image alone.
    // The steps after the controls fail only in an image shorter than their fields, where the
    // controls fail as well and the code is 1.
    void refreshRecordsTheImageCheckAsTheCommandLine_data() {
        // step is the index into checkImage's failed list that each row breaks, and code is the
        // image-check code both refreshes must record.
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("size");  // the default image cut to this size; 0 = whole
        QTest::addColumn<int>("code");
        QTest::newRow("1 controls") << 1 << 0 << 1;
        // The image is cut 31 bytes into the capcode field, so that step fails and the controls
        // step before it fails as well, giving code 1.
        QTest::newRow("2 capcodes") << 2 << addr::kCapcodes + 31 << 1;
        QTest::newRow("3 base frequency") << 3 << 0 << 3;
        QTest::newRow("4 prompts") << 4 << 0 << 4;
        QTest::newRow("5 source prompts") << 5 << addr::kSourceUsed + 31 << 1;
        QTest::newRow("6 display types") << 6 << addr::kDisplayType + 31 << 1;
        QTest::newRow("7 message types") << 7 << addr::kMessageType + 31 << 1;
        // The same cut applies to the rows from here to the end, each at its own field, and every
        // one gives code 1.
        QTest::newRow("8 priorities") << 8 << addr::kPriorityFlags + 3 << 1;
        QTest::newRow("9 password") << 9 << addr::kPassword + 3 << 1;
        QTest::newRow("10 battery levels") << 10 << addr::kBatteryHigh << 1;
        QTest::newRow("11 alert lengths") << 11 << addr::kPersonalAlertLength << 1;
    }
    void refreshRecordsTheImageCheckAsTheCommandLine() {
        QFETCH(int, step);
        QFETCH(int, size);
        QFETCH(int, code);
        PagerImage im = buildDefaultImage();
        // A menu slot byte that the controls step rejects.
        if (step == 1) im[addr::kMenuSlots + 3] = 0x0E;
        // An all-ones base frequency breaks the base frequency step without touching the controls.
        if (step == 3) im.setBE(addr::kBaseFrequency, 4, 0xFFFFFFFF);
        // Byte 1 of source prompt 31 is set to 100, which the prompts step rejects.
        if (step == 4) im[addr::kSourcePrompts + 31 * addr::kPromptRecordSize + 1] = 100;
        if (size) im.bytes().resize(static_cast<std::size_t>(size));
        // Each row first proves that its change breaks the step it names, so no row passes by
        // accident.
        QVERIFY(checkImage(model::ql480Model(), im).failed[static_cast<std::size_t>(step)]);

        MainWindow& w = open();
        w.state().image = im;
        // Both codes are reset to 0 before refreshing, so a code left over from start-up cannot
        // make the comparison pass.
        w.state().editor.imageCheckCode = 0;
        w.document().refreshFromImage();
        ProgramState cli = startupState(model::ql480Model(), SiteSettings{});
        cli.image = im;
        cli.editor.imageCheckCode = 0;
        // The command line's refresh runs on its own state holding the same image.
        ql480::refreshFromImage(cli);
        QCOMPARE(w.state().editor.imageCheckCode, code);
        QCOMPARE(cli.editor.imageCheckCode, code);
        // validateImage, from the image alone, has to give the same code as both refreshes.
        QCOMPARE(validateImage(model::ql480Model(), im), code);
        QCOMPARE(wrongDataMessage(w.state().editor.imageCheckCode), wrongDataMessage(cli.editor.imageCheckCode));
    }

    void contrastSlider() {
        MainWindow& w = open();
        auto* slider = c<SnapSlider>("Slider1");
        // The slider runs from 1 to 8.
        QCOMPARE(slider->min(), 1);
        QCOMPARE(slider->max(), 8);
        QCOMPARE(slider->value(), int(w.state().image[0x89]));
        slider->setValue(7);
        // Moving the slider writes its value into byte 0x89 and shows it in lblValue.
        QCOMPARE(int(w.state().image[0x89]), 7);
        QCOMPARE(c<QLabel>("lblValue")->text(), QStringLiteral("7"));
        QVERIFY(c<QLabel>("lblContrast")->styleSheet().contains(QStringLiteral("rgb(10,10,10)")));  // 80 - 10 v
        // A refresh shows the stored value with the lighter grey 5 v; a byte out of range is limited.
        w.state().image[0x89] = 0;
        w.document().refreshFromImage();
        QCOMPARE(slider->value(), 1);
        // The refresh writes the limited value, 1, back into the image as well as onto the slider.
        QCOMPARE(int(w.state().image[0x89]), 1);
        QVERIFY(c<QLabel>("lblContrast")->styleSheet().contains(QStringLiteral("rgb(5,5,5)")));
        // In Write Mode the slider stays usable.
        c<QRadioButton>("WriteOpt")->click();
        // In Write Mode the slider stays usable, as
        // writeModeDisablesPrefixedControlsAndSpaceWrites also checks.
        QVERIFY(slider->isEnabled());
    }

    void fieldWithoutItemStopsRefresh() {
        MainWindow& w = open();
        // The baud selector has three items, so a stored value with no item stops the refresh with
        // the controls code 1, as in the image-check table above.
        w.state().image.setField(0x61, 3, 3, 2);  // baud field 3: the list has three items
        w.document().refreshFromImage();
        QCOMPARE(w.state().editor.imageCheckCode, 1);
    }

    void resizeDoublesWidthKeepsFonts() {
        MainWindow& w = open();
        QWidget* client = w.centralWidget();
        // At start the client area has exactly the design size.
        QCOMPARE(client->size(), QSize(MainWindow::kDesignWidth, MainWindow::kDesignHeight));
        struct Before {
            QWidget* w;
            QRect g;
            qreal font;
        };
        // Geometry and font size are taken in controls() order, so before[indexOf(...)] below
        // finds the same control.
        QList<Before> before;
        for (QWidget* ctl : w.controls()) before << Before{ctl, ctl->geometry(), ctl->font().pointSizeF()};
        // Adding one design width to the window doubles the client width.
        w.resize(w.width() + MainWindow::kDesignWidth, w.height());
        // QTRY_COMPARE polls while events run, since the relayout happens after the resize event.
        QTRY_COMPARE(client->width(), 2 * MainWindow::kDesignWidth);
        QCOMPARE(client->height(), MainWindow::kDesignHeight);
        for (const Before& b : before) {
            const DesignRect* d = w.designLayout().design(b.w);
            QVERIFY(d);
            // x positions scale from the design rectangle, rounded: a design left of 10.3 becomes
            // 21.
            QCOMPARE(b.w->x(), int(std::lround(2 * d->rect.left())));
            // Prompt boxes and their measuring label are measured again from the (unchanged) font.
            if (b.w->objectName().startsWith(QLatin1String("txtPrompt_")) || b.w->objectName() == QLatin1String("lblEdLen"))
                QCOMPARE(b.w->width(), b.g.width());
            else QCOMPARE(b.w->width(), int(std::lround(2 * d->rect.width())));
            QCOMPARE(b.w->y(), b.g.y());
            QCOMPARE(b.w->height(), b.g.height());
            QCOMPARE(b.w->font().pointSizeF(), b.font);
        }
        // Taller: combo boxes keep their height, other controls grow.
        w.resize(w.width() - MainWindow::kDesignWidth, w.height() + MainWindow::kDesignHeight);
        QTRY_COMPARE(client->height(), 2 * MainWindow::kDesignHeight);
        // Combo boxes keep their design height when the window grows taller.
        QCOMPARE(c<QWidget>("cboDft")->height(), before[w.controls().indexOf(c<QWidget>("cboDft"))].g.height());
        // Other controls such as txtFreq double in height with the client.
        QCOMPARE(c<QWidget>("txtFreq")->height(), 2 * before[w.controls().indexOf(c<QWidget>("txtFreq"))].g.height());
        // Back at the design size every control is where it was.
        w.resize(w.width(), w.height() - MainWindow::kDesignHeight);
        QTRY_COMPARE(client->height(), MainWindow::kDesignHeight);
        // Back at the design size every geometry matches exactly, so sizes are taken from the
        // design rectangles and rounding does not build up over resizes.
        for (const Before& b : before) QCOMPARE(b.w->geometry(), b.g);
    }

    // The window does not shrink below the size at which its controls are placed without
    // overlapping: combo boxes keep their height while everything else shrinks, so any smaller
    // height would lay a selector over its label. At the smallest size, and larger, no two
    // controls overlap, no caption is cut and every selector has its full height.
    void minimumSizeKeepsControlsApart() {
        MainWindow& w = open();
        QWidget* client = w.centralWidget();
        // problems lists every overlap, cut caption and squeezed combo box under the current size.
        auto problems = [&] {
            QStringList out;
            for (QWidget* ctl : w.controls()) {
                // The pages lie on the tab strip by design: the controls on them are compared.
                if (ctl->isHidden() || !ctl->parentWidget() || ctl->parentWidget() == client) continue;
                for (QWidget* other : w.controls()) {
                    // The pointer comparison checks each pair once and never a control against
                    // itself; only siblings under the same parent are compared.
                    if (other <= ctl || other->isHidden() || other->parentWidget() != ctl->parentWidget()) continue;
                    if (ctl->geometry().intersects(other->geometry()))
                        out << ctl->objectName() + QStringLiteral(" over ") + other->objectName();
                }
                QString text;
                if (auto* l = qobject_cast<QLabel*>(ctl)) text = l->text();
                if (auto* b = qobject_cast<QAbstractButton*>(ctl)) text = b->text();
                // One pixel of slack is allowed before a caption counts as cut.
                if (!text.trimmed().isEmpty() && ctl->sizeHint().width() > ctl->width() + 1)
                    out << ctl->objectName() + QStringLiteral(" cut");
                if (auto* combo = qobject_cast<QComboBox*>(ctl); combo && combo->minimumSizeHint().height() > combo->height())
                    out << ctl->objectName() + QStringLiteral(" too low");
            }
            return out;
        };
        // Every page's controls, with the dependent ones shown.
        c<QCheckBox>("push_key_lamp_on")->setChecked(true);
        c<QComboBox>("paging_display")->setCurrentIndex(1);
        c<QCheckBox>("chkMenu_0")->setChecked(true);
        c<QCheckBox>("chkMenu_6")->setChecked(true);
        const QSize smallest = w.minimumSize();
        QVERIFY(!smallest.isEmpty());
        // The smallest size, wider, taller, and one and a half times larger.
        const QSize sizes[] = {smallest, smallest + QSize(MainWindow::kDesignWidth / 3, 0),
                               smallest + QSize(0, MainWindow::kDesignHeight / 3), smallest * 3 / 2};
        for (const QSize size : sizes) {
            w.resize(size);
            // The test waits until the window has actually taken the requested size before
            // checking.
            QTRY_COMPARE(w.size(), size);
            const QStringList found = problems();
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height()) +
                                                 found.join(QStringLiteral(", "))));
        }
        // Asked to shrink further, the window keeps its smallest size.
        w.resize(smallest - QSize(100, 100));
        // Posted events are handled so the refused resize has fully taken effect before the sizes
        // are read.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), smallest);
        // At its smallest the window holds the client at exactly the design size.
        QCOMPARE(client->size(), QSize(MainWindow::kDesignWidth, MainWindow::kDesignHeight));
    }

    // The Board menu switches the kind: caption, message line and the menu's check follow.
    void boardMenuChoosesTheKind() {
        MainWindow& w = open();
        // The other kind is the one the build does not default to, so the menu always has
        // something to switch to.
        const BoardKind other = kParallel ? BoardKind{"serial"} : BoardKind{"parallel"};
        const QString otherCaption = kParallel ? QStringLiteral("Kestrovane USB QL480 V05.5") : QStringLiteral("Kestrovane QL480 V05.5");
        QAction* own = w.action(QStringLiteral("actionBoard_") + QString::fromStdString(test::boardKindNameUnderTest()));
        QAction* choice = w.action(QStringLiteral("actionBoard_") + QLatin1String(kParallel ? "serial" : "parallel"));
        QVERIFY(own && choice);
        QVERIFY(own->isChecked());
        QVERIFY(caption().startsWith(kCaption));
        // What follows the base caption, empty when no file is open, has to survive the switch.
        const QString fileName = caption().mid(kCaption.size());  // the open file's part stays
        choice->trigger();
        QCOMPARE(w.boardKind(), other);
        QVERIFY(choice->isChecked() && !own->isChecked());
        QCOMPARE(caption(), otherCaption + fileName);
        // The message line's visibility flips with the kind.
        QCOMPARE(c<QLabel>("lblMsg")->isHidden(), kMessageLineShown);
        own->trigger();
        // Choosing the build's own kind again restores caption and message line.
        QCOMPARE(caption(), kCaption + fileName);
        QCOMPARE(c<QLabel>("lblMsg")->isHidden(), !kMessageLineShown);
    }

    void pointerOverBackgroundTakesFocus() {
        MainWindow& w = open();
        auto* entry = c<QLineEdit>("txtAddr_0");
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        QWidget* strip = c<QWidget>("picTabBack");
        // A plain move at (700, 30) over the strip, with no button pressed.
        QMouseEvent move(QEvent::MouseMove, QPointF(700, 30), strip->mapToGlobal(QPointF(700, 30)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
        // Moving over the background takes focus from the entry.
        QTRY_VERIFY(strip->hasFocus());
        QVERIFY(!entry->hasFocus());
        // Only the window opened by open() is needed here.
        Q_UNUSED(w);
    }

    void siteSettingsFromIniFile() {
        // Every key sits under [Site]; ExtraPorts holds two paths separated by a colon.
        writeAll(path("ql480.ini"),
                 "[Site]\nCompanyName=Acme Paging\nPowerUpText=HELLO\nRdKeySwitchAlert=0\nDefaultChannelStep=6.25KHz\n"
                 "IgnoreFileCheck=true\nExtraPorts=/tmp/a:/tmp/b\nBoardKind=parallel\n");
        const SiteSettings s = loadSiteSettings(path("ql480.ini"));
        QCOMPARE(QString::fromStdString(s.companyName), QStringLiteral("Acme Paging"));
        QCOMPARE(QString::fromStdString(s.powerUpText), QStringLiteral("HELLO"));
        QVERIFY(!s.rdKeySwitchAlert);
        QCOMPARE(QString::fromStdString(s.defaultChannelStep), QStringLiteral("6.25KHz"));
        QVERIFY(s.ignoreFileCheck);
        QCOMPARE(QString::fromStdString(s.extraPorts), QStringLiteral("/tmp/a:/tmp/b"));
        QCOMPARE(QString::fromStdString(s.boardKind), QStringLiteral("parallel"));
        // Comment lines, top-level keys, an unknown step keeps the default.
        writeAll(path("commented.ini"), "; the maker's settings\nPowerUpText=HI THERE\nDefaultChannelStep=7KHz\n"
                                        "RdKeySwitchAlert=off\nBoardKind=network\n");
        const SiteSettings commented = loadSiteSettings(path("commented.ini"));
        QCOMPARE(QString::fromStdString(commented.powerUpText), QStringLiteral("HI THERE"));
        // "7KHz" is not a known step, so the default 5KHz stays.
        QCOMPARE(QString::fromStdString(commented.defaultChannelStep), QStringLiteral("5KHz"));
        QVERIFY(commented.boardKind.empty());  // no such kind: the build's default
        // "off" reads as false, like "0" in the first file.
        QVERIFY(!commented.rdKeySwitchAlert);
        // Without a company name the default one is kept.
        QCOMPARE(QString::fromStdString(commented.companyName), QStringLiteral("Kestrovane"));
        // A missing file gives every default: RD key switch alert on and the 5KHz step.
        const SiteSettings none = loadSiteSettings(path("missing.ini"));
        QCOMPARE(QString::fromStdString(none.companyName), QStringLiteral("Kestrovane"));
        QVERIFY(none.rdKeySwitchAlert);
        QCOMPARE(QString::fromStdString(none.defaultChannelStep), QStringLiteral("5KHz"));
    }

    // Inside a text entry the standard editing keys act on its text (Ctrl+A selects it all);
    // the menu's other keys, and Ctrl+A anywhere else, still reach the menu.
    void editingKeysStayInEntryBoxes() {
        MainWindow& w = open();
        int saveDialogs = 0, openDialogs = 0;
        // The choosers count their calls and return an empty path, so no dialog opens and nothing
        // is loaded or saved.
        w.chooseSaveFile = [&] {
            ++saveDialogs;
            return QString();
        };
        w.chooseOpenFile = [&] {
            ++openDialogs;
            return QString();
        };
        auto* entry = c<QLineEdit>("txtAddr_0");
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        entry->deselect();
        // Ctrl+A, Save As's shortcut, selects the entry's text instead of opening Save As.
        QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(saveDialogs, 0);
        QCOMPARE(entry->selectedText(), entry->text());
        // Typing replaces the selected text, leaving only "1234".
        QTest::keyClicks(entry, QStringLiteral("1234"));
        QCOMPARE(entry->text(), QStringLiteral("1234"));
        QTest::keyClick(entry, Qt::Key_Z, Qt::ControlModifier);  // undo: the entry's own
        QCOMPARE(saveDialogs + openDialogs, 0);
        // Ctrl+O still reaches File > Open from inside the entry.
        QTest::keyClick(entry, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(openDialogs, 1);
        w.tabStrip()->setFocus();
        // Away from an entry, Ctrl+A opens Save As.
        QTest::keyClick(w.tabStrip(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(saveDialogs, 1);
        // The menu's shortcuts, as the checks above rely on.
        QCOMPARE(w.action(QStringLiteral("actionSaveAs"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        QCOMPARE(w.action(QStringLiteral("actionWrite"))->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(w.action(QStringLiteral("actionRead"))->shortcut(), QKeySequence(Qt::Key_F3));
        QCOMPARE(w.action(QStringLiteral("actionVerify"))->shortcut(), QKeySequence(Qt::Key_F9));
        QCOMPARE(w.action(QStringLiteral("actionExit"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    }

    // Ctrl+Tab / Ctrl+PgDn go to the next page, Ctrl+Shift+Tab / Ctrl+PgUp to the one before,
    // round the four; a capcode being typed is stored on the way.
    void pagesSwitchFromTheKeyboard() {
        MainWindow& w = open();
        auto* entry = c<QLineEdit>("txtAddr_1");
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        entry->selectAll();
        // The capcode typed here is still being edited when the first page switch happens.
        QTest::keyClicks(entry, QStringLiteral("2000"));
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QWidget* page;
        } steps[] = {{Qt::Key_Tab, Qt::ControlModifier, w.statusPage()},
                     {Qt::Key_PageDown, Qt::ControlModifier, w.promptsPage()},
                     {Qt::Key_Tab, Qt::ControlModifier, w.sourcePage()},
                     {Qt::Key_PageDown, Qt::ControlModifier, w.codesPage()},
                     {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, w.sourcePage()},
                     {Qt::Key_PageUp, Qt::ControlModifier, w.promptsPage()}};
        // Each key goes to whichever widget has focus, since focus moves with the page.
        for (const auto& step : steps) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, step.key, step.modifiers);
            // The steps go Codes, Alert & Status, Prompts, Source, back round to Codes, then
            // backwards to Source and Prompts.
            QCOMPARE(w.currentPage(), step.page);
            QVERIFY(step.page->isVisible());
        }
        // The typed 2000 is stored as capcode 1 when the page changes, with no message.
        QCOMPARE(capcodeValue(image(), 1), 2000);
        QVERIFY(sink_.messages.empty());
    }

    void contrastSliderTakesTheArrowKeys() {
        MainWindow& w = open();
        w.showPage(WindowPage::AlertStatus);
        const int was = w.statusPage()->contrastSlider()->value();
        w.statusPage()->contrastSlider()->setFocus(Qt::TabFocusReason);
        // At 8 the slider can only go down, so the left arrow is used there.
        QTest::keyClick(w.statusPage()->contrastSlider(), was < 8 ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(w.statusPage()->contrastSlider()->value(), was < 8 ? was + 1 : was - 1);
        // The value label shows contrastText of the new value.
        QCOMPARE(w.statusPage()->contrastValue()->text(), QString::fromStdString(contrastText(w.statusPage()->contrastSlider()->value())));
        // Moving the slider by key marks the window modified.
        QVERIFY(w.isWindowModified());
    }

    // Open and Save As start in the folder of the current file, else in the last folder used
    // (remembered for the user), else in the documents folder; never in the program folder.
    void fileDialogsStartWhereTheOperatorWorks() {
        const QString documentsPlace = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // When the documents location is not a folder, the home folder is expected instead.
        const QString documents = QFileInfo(documentsPlace).isDir() ? documentsPlace : QDir::homePath();
        MainWindowConfig config{model::ql480Model(), dir_->path(), {}};
        // This file keeps the remembered folder between windows.
        config.windowStateFile = path("state/window.ini");
        // Each call destroys and builds the window again, as a restart would.
        auto openWindow = [&] {
            w_.reset();
            w_ = std::make_unique<MainWindow>(config, &sink_);
            w_->startUp();
            w_->show();
            return w_.get();
        };
        MainWindow* w = openWindow();
        QCOMPARE(w->fileDialogFolder(), documents);
        QVERIFY(QDir().mkpath(path("a")) && QDir().mkpath(path("b")));
        ProgramState table = startupState(model::ql480Model(), SiteSettings{});
        QVERIFY(saveTableFile(table, path("a/x.tbl").toStdString(), platform::systemFileSystem()).ok);
        w->chooseOpenFile = [&] { return path("a/x.tbl"); };
        w->actionOpen();
        // After an Open, dialogs start in that file's folder.
        QCOMPARE(w->fileDialogFolder(), path("a"));
        w->chooseSaveFile = [&] { return path("b/y.tbl"); };
        w->actionSaveAs();
        QVERIFY(QFile::exists(path("b/y.tbl")));
        // After a Save As, dialogs start in the new file's folder.
        QCOMPARE(w->fileDialogFolder(), path("b"));
        // No file holds a new configuration: the last folder used.
        w->actionNew();
        QCOMPARE(w->fileDialogFolder(), path("b"));
        // Remembered for the next start, until the folder is gone.
        w = openWindow();
        QCOMPARE(w->fileDialogFolder(), path("b"));
        // Once the remembered folder is gone, dialogs fall back to documents.
        QVERIFY(QDir(path("b")).removeRecursively());
        QCOMPARE(w->fileDialogFolder(), documents);
        QVERIFY(sink_.messages.empty());
    }

    // The table file the program is started with: opened once start-up is done, or refused
    // with File > Open's own message.
    void fileFromTheCommandLine_data() {
        QTest::addColumn<QByteArray>("content");
        // An empty array means a valid band-0 table is saved; "-" leaves the file absent; other
        // bytes are written as given.
        QTest::newRow("valid table") << QByteArray();
        QTest::newRow("wrong size") << QByteArray(100, '\0');
        QTest::newRow("missing") << QByteArray("-");
    }
    void fileFromTheCommandLine() {
        QFETCH(QByteArray, content);
        const QString file = path("given.tbl");
        ProgramState table = startupState(model::ql480Model(), SiteSettings{});
        table.editor.band = 0;
        QVERIFY(applyBandChoice(table).ok);
        if (content.isEmpty()) QVERIFY(saveTableFile(table, file.toStdString(), platform::systemFileSystem()).ok);
        else if (content != "-") writeAll(file, content);
        MainWindowConfig config{model::ql480Model(), dir_->path(), {}};
        // openAtStart stands for the file named when the program is started.
        config.openAtStart = file;
        w_.reset();
        sink_.clear();
        w_ = std::make_unique<MainWindow>(config, &sink_);
        w_->startUp();
        w_->show();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        if (content.isEmpty()) {
            QVERIFY(sink_.messages.empty());
            QCOMPARE(QString::fromStdString(w_->state().tablePath), file);
            QVERIFY(caption().endsWith(QStringLiteral("[") + file + QStringLiteral("]")));
            QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("929-932MHz"));
            // A file loaded at start is not counted as a change.
            QVERIFY(!w_->isWindowModified());
            return;
        }
        // The refusal is waited for, since the file is opened only after start-up is done.
        QTRY_COMPARE(sink_.messages.size(), std::size_t{1});
        const QString refusal = sink_.texts().front();
        // The text is File > Open's own refusal, not the start-up wording used for default.tbl.
        QVERIFY(!refusal.contains(QStringLiteral("start-up")));
        // After a refusal, default.tbl stays the file to save to.
        QCOMPARE(QString::fromStdString(w_->state().tablePath), path("default.tbl"));
        // The same file chosen in File > Open.
        sink_.clear();
        w_->chooseOpenFile = [&] { return file; };
        w_->actionOpen();
        // The same file chosen in File > Open gives exactly the same message.
        QCOMPARE(sink_.texts(), QStringList{refusal});
    }

    // "Channel Step" stands only with a step selector; the auto-increase boxes explain themselves.
    void stepLabelGoesWithItsSelector_data() {
        QTest::addColumn<QString>("band");
        QTest::addColumn<bool>("shown");
        // The two bands that have no step selector hide the label too.
        QTest::newRow("929-932MHz") << QStringLiteral("929-932MHz") << false;
        QTest::newRow("400-499MHz") << QStringLiteral("400-499MHz") << false;
        QTest::newRow("130-180MHz") << QStringLiteral("130-180MHz") << true;
        QTest::newRow("RoHS") << QStringLiteral("130-180MHz-GP(RoHS)") << true;
    }
    void stepLabelGoesWithItsSelector() {
        QFETCH(QString, band);
        QFETCH(bool, shown);
        MainWindow& w = open();
        QVERIFY(testing::choose(w.codesPage()->bandChoice(), band));
        QCOMPARE(c<QLabel>("lblStep")->isVisible(), shown);
        // The label shows exactly when one of the two step selectors shows.
        QCOMPARE(w.codesPage()->channelStepChoice()->isVisible() || w.codesPage()->rohsStepChoice()->isVisible(), shown);
        QCOMPARE(w.codesPage()->autoIncrease1Box()->toolTip(), QStringLiteral("1st capcode always increments by one after writed"));
        QCOMPARE(w.codesPage()->autoIncrease2Box()->toolTip(), QStringLiteral("2nd capcode always increments by one after writed"));
    }

    // Message boxes carry the program's display name, as its menu entry does.
    void messageBoxesCarryTheDisplayName() {
        MainWindow& w = open();
        // nameApplication is called before the boxes open, so their titles carry the display name.
        nameApplication();
        BoxMessageSink boxes(&w);
        QStringList titles;
        // Each box runs its own event loop until it is answered, so a zero-delay timer queued
        // beforehand records the title and rejects the box; one timer has to be queued for every
        // box.
        auto closeNextBox = [&] {
            QTimer::singleShot(0, &w, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    titles << box->windowTitle();
                    box->reject();
                }
            });
        };
        closeNextBox();
        boxes.message(QStringLiteral("a message"), Icon::Exclamation);
        closeNextBox();
        boxes.askYesNo(QStringLiteral("a question"));
        closeNextBox();
        boxes.askSaveChanges(QStringLiteral("Save changes?"));
        // All three kinds of box carry the same title.
        QCOMPARE(titles, QStringList(3, QStringLiteral("QL480 Programmer")));
    }

    void screenshotsOfEveryPage() {
        MainWindow& w = open();
        QTemporaryDir shots;
        const QStringList files = saveScreenshots(w, shots.path());
        // Eight screenshots are expected, each loading as an image of at least 100 by 100 pixels.
        QCOMPARE(files.size(), 8);
        for (const QString& f : files) {
            const QImage image(f);
            QVERIFY2(!image.isNull(), qPrintable(f));
            QVERIFY(image.width() >= 100 && image.height() >= 100);
        }
        // The first screenshot has the window's size in device pixels, that is the size times the
        // pixel ratio.
        QCOMPARE(QImage(files.front()).size(), w.size() * w.devicePixelRatio());
    }

    void otherCompanyLoadsBackgroundPicture() {
        QImage tile(10, 12, QImage::Format_RGB32);
        tile.fill(Qt::red);
        // PNG content is written under the .gif name.
        QVERIFY(tile.save(path("background.gif"), "PNG"));
        const QString previous = QDir::currentPath();
        // The picture file is looked up in the current folder, so that is switched to the test
        // folder while the window opens and restored right after.
        QDir::setCurrent(dir_->path());
        SiteSettings s;
        s.companyName = "Acme Paging";
        MainWindow& w = open(s);
        QDir::setCurrent(previous);
        // The 10 by 12 picture in the folder is used.
        QCOMPARE(w.tabStrip()->picture().size(), QSize(10, 12));
        // The maker's own name keeps the design picture even with the file present.
        QDir::setCurrent(dir_->path());
        // The same folder with the default company name keeps the design picture.
        MainWindow& w2 = open();
        QDir::setCurrent(previous);
        QCOMPARE(w2.tabStrip()->picture().toImage(), TabStrip::designPicture().toImage());
    }

    void loadEnablesSplashCloseTimerAndExitCloses() {
        SplashWindow splash(QStringLiteral("Kestrovane"));
        // The show timer is stopped so the splash does not act on its own while the test runs.
        splash.showTimer()->stop();
        w_ = std::make_unique<MainWindow>(MainWindowConfig{model::ql480Model(), dir_->path(), {}}, &sink_);
        // The close timer starts only when startUp is given the splash.
        QVERIFY(!splash.closeTimer()->isActive());
        w_->startUp(&splash);
        QVERIFY(splash.closeTimer()->isActive());
        w_->show();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QSignalSpy closed(w_.get(), &MainWindow::closed);
        w_->action(QStringLiteral("actionExit"))->trigger();
        // Exit emits closed exactly once and hides the window.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w_->isVisible());
        QVERIFY(!QFile::exists(path("default.tbl")));  // nothing saved on the way out
    }

    // The fresh folder holds no background file, so the design picture stays even for another
    // company.
    void otherCompanyWithoutPictureKeepsDesignPicture() {
        SiteSettings s;
        s.companyName = "Acme Paging";
        MainWindow& w = open(s);
        QCOMPARE(w.tabStrip()->picture().toImage(), TabStrip::designPicture().toImage());
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
#include "core/model/pager_model.h"
