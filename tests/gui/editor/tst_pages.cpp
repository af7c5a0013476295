// The four pages driven as an operator would: typing into the entry boxes, Enter and Tab,
// choosing list items, clicking check and option buttons; refusals through the message sink.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "gui/app/main_window.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/messages.h"
#include "support/page_input.h"
#include "support/window_test_base.h"

using namespace ql480;
using namespace ql480::gui;
using namespace ql480::gui::testing;

namespace {
// Copies count bytes starting at address out of the image one at a time, so a whole stretch can be
// compared before and after an action with one QCOMPARE; the caller keeps address + count inside
// the image.
QByteArray bytesAt(const PagerImage& image, int address, int count) {
    QByteArray r;
    for (int i = 0; i < count; ++i) r.append(static_cast<char>(image[address + i]));
    return r;
}
// Twenty bytes per prompt record, matching the addresses the tests use: prompt 1 at 0x114 is 0x100
// + 1 × 20, and prompt 14 at 0x218 is 0x100 + 14 × 20.
QByteArray record(const PagerImage& image, int address) { return bytesAt(image, address, 20); }
// Builds the leading blanks that alignment and the language defaults put in front of a prompt,
// e.g. blanks(8) for five letters centred in 21 places.
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }
}  // namespace

// Shows each message in a real modal box, closed a moment later as an operator's OK would:
// the entry loses the focus to another window and gets it back.
class ModalBoxSink : public RecordingSink {
public:
    void message(const QString& text, Icon icon) override {
        // Records the message before showing the box, so texts() already holds it while exec()
        // blocks and the test can still read it after the box is gone.
        RecordingSink::message(text, icon);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("QL480"), text, QMessageBox::Ok);
        // The timer is armed before exec() and fires inside the box's own event loop; with the box
        // as context object, the call is dropped if the box is destroyed first.
        QTimer::singleShot(20, &box, [&box] { box.accept(); });
        box.exec();
    }
};

// Each slot builds a window through the WindowTestBase helpers (open(), c<T>(), typeInto(),
// choose(), clickButton()), then checks the pager image, the program state and the messages
// recorded in sink_.
class PagesTest : public QObject, public WindowTestBase {
    Q_OBJECT

    void page(const char* button) { QTest::mouseClick(c<QPushButton>(QString::fromLatin1(button)), Qt::LeftButton); }
    // Return on the focused entry is what commits a typed value in these tests, and several checks
    // depend on Enter moving the focus on.
    void enter(QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }

private slots:
    // Gives each test a fresh folder; a failing QVERIFY here fails the test before the slot runs.
    void init() { QVERIFY(makeFolder()); }
    // Destroying the window after each slot keeps image and state changes of one test out of the
    // next.
    void cleanup() { w_.reset(); }

    // ---- Capcodes ----

    void capcodeStoredAsTypedAndShownInSevenDigits() {
        // Bits 7..5 of byte 0x41 are set first, so the test can prove that a capcode store leaves
        // them as they were.
        MainWindow& w = open();
        image()[0x41] |= 0xE0;  // bits 7..5 of byte 1 belong to someone else
        // The value of byte 0x40 is kept so that the test can show the store does not touch it.
        const int byte0 = image()[0x40];
        auto* box = c<QLineEdit>("txtAddr_0");
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->text(), QString());  // focus in empties the entry
        QTest::keyClick(box, Qt::Key_1);
        // Each digit is stored as soon as it is typed, without Enter: the value grows 1, 12, 123.
        QCOMPARE(capcodeValue(image(), 0), 1);
        QTest::keyClick(box, Qt::Key_2);
        QCOMPARE(capcodeValue(image(), 0), 12);
        QTest::keyClick(box, Qt::Key_3);
        QCOMPARE(capcodeValue(image(), 0), 123);
        QCOMPARE(box->text(), QStringLiteral("123"));  // not reformatted while the focus stays
        // Erasing everything at once stores nothing.
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        // Shift+Home selects the whole entry, so one Backspace empties it; an empty entry stores
        // nothing, and capcode 0 stays 123.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString());
        QCOMPARE(capcodeValue(image(), 0), 123);
        enter(box);
        // Enter moves the focus on to the next stop, and leaving the entry is what reformats it to
        // seven digits.
        QVERIFY(c<QWidget>("picTabBack")->hasFocus());
        QCOMPARE(box->text(), QStringLiteral("0000123"));
        // Capcode 0 starts at 0x40; byte 0 and the top three bits of byte 1 must come through the
        // store of 123 unchanged.
        QCOMPARE(int(image()[0x40]), byte0);
        QCOMPARE(image()[0x41] & 0xE0, 0xE0);
        QVERIFY(sink_.messages.empty());
        // Tab away from an entry left as it was shows the stored value again.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(box->text(), QStringLiteral("0000123"));
        QCOMPARE(capcodeValue(w.state().image, 0), 123);
    }

    void capcodeRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("stored");
        // 2097151 is 2^21 − 1, the largest 21-bit value. Typing "2097152" stores 209715 after six
        // digits; the seventh key would make 2097152, so it is refused and 209715 stays.
        QTest::newRow("above 2097151") << "2097152" << msg::kCapcodeRange << 209715;
        // "12" is stored digit by digit, then the 'a' is refused with the not-numeric message,
        // which leaves 12.
        QTest::newRow("not numeric") << "12a" << msg::kNotNumeric << 12;
    }
    void capcodeRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(int, stored);
        open();
        auto* box = c<QLineEdit>("txtAddr_2");
        // typeInto sends one key per character, so the refusal happens at the offending key,
        // without Enter.
        typeInto(box, typed);
        QCOMPARE(sink_.texts(), QStringList{message});
        QCOMPARE(sink_.messages.front().icon, Icon::Exclamation);
        QCOMPARE(capcodeValue(image(), 2), stored);  // the digits before the refused key were stored
        // After a refusal the entry shows the stored value padded to seven digits, e.g. 209715 as
        // "0209715" and 12 as "0000012".
        QCOMPARE(box->text(), QStringLiteral("%1").arg(stored, 7, 10, QLatin1Char('0')));
        QVERIFY(box->hasFocus());
    }

    void messageBoxIsNotLeavingTheEntry() {
        ModalBoxSink boxes;
        // Builds its own window instead of using open(), so every message goes through
        // ModalBoxSink and a real modal box takes the focus for a moment.
        w_ = std::make_unique<MainWindow>(MainWindowConfig{model::ql480Model(), dir_->path(), SiteSettings{}}, &boxes);
        w_->startUp();
        w_->show();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        auto* box = c<QLineEdit>("txtAddr_0");
        typeInto(box, QStringLiteral("12a"));
        // Polls the event loop until the timer has accepted the box and no modal widget is left.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        // The window is active again once the box is gone (the test platform needs telling).
        QCOMPARE(w_->focusWidget(), static_cast<QWidget*>(box));
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QVERIFY(box->hasFocus());
        QCOMPARE(boxes.texts(), QStringList{QString::fromUtf8(msg::kNotNumeric)});
        // Coming back from the box neither emptied the entry nor stored anything else.
        QCOMPARE(box->text(), QStringLiteral("0000012"));
        QCOMPARE(capcodeValue(image(), 0), 12);
        // The same for a refused frequency: the entry keeps the focus and the command is cancelled.
        QSignalSpy requests(w_.get(), &MainWindow::pagerCommandRequested);
        typeInto(c<QLineEdit>("txtFreq"), QStringLiteral("1530001"));
        w_->action(QStringLiteral("actionWrite"))->trigger();
        QCOMPARE(requests.count(), 0);
        QCOMPARE(w_->focusWidget(), c<QWidget>("txtFreq"));
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        QVERIFY(c<QLineEdit>("txtFreq")->hasFocus());
        // Unlike a refused capcode, the refused frequency leaves the entry empty, while the image
        // keeps 1530000 at 0x68.
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QString());
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(image().getBE(0x68, 4), 1530000u);
        // The window was given a pointer to the local sink, so the window is destroyed here,
        // before boxes goes out of scope; cleanup() would run too late.
        w_.reset();
    }

    void capcodeAtTheTopAccepted() {
        open();
        typeInto(c<QLineEdit>("txtAddr_1"), QStringLiteral("2097151"));
        enter(c<QLineEdit>("txtAddr_1"));
        QVERIFY(sink_.messages.empty());
        // 2097151 is 0x1FFFFF: the low five bits of 0x45 and all bits of 0x46 and 0x47 are set, 21
        // bits in all.
        QCOMPARE(image()[0x45] & 0x1F, 0x1F);
        QCOMPARE(int(image()[0x46]), 0xFF);
        QCOMPARE(int(image()[0x47]), 0xFF);
        // The text already has seven digits, so the shown text equals the typed one.
        QCOMPARE(c<QLineEdit>("txtAddr_1")->text(), QStringLiteral("2097151"));
    }

    void autoIncreaseOptions() {
        MainWindow& w = open();
        // Each click toggles one check box, and the two link flags in the state follow them
        // independently.
        clickButton(c<QCheckBox>("optAuto1"));
        QVERIFY(w.state().link.autoIncrease1);
        QVERIFY(!w.state().link.autoIncrease2);
        clickButton(c<QCheckBox>("optAuto2"));
        QVERIFY(w.state().link.autoIncrease2);
        clickButton(c<QCheckBox>("optAuto1"));
        QVERIFY(!w.state().link.autoIncrease1);
    }

    // ---- Frequency ----

    void band0AndItsPllLabels() {
        MainWindow& w = open();
        // The PLL N label as shown before any band is chosen.
        QCOMPARE(c<QLabel>("lblPLLN")->text(), QStringLiteral("A9B0"));
        // Choosing a band sets the frequency entry to that band's value, and the PLL labels and
        // baud rate follow.
        QVERIFY(choose(c<QComboBox>("cboDft"), QStringLiteral("929-932MHz")));
        QCOMPARE(w.state().editor.band, 0);
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QStringLiteral("9310125"));
        QCOMPARE(c<QComboBox>("baud")->currentText(), QStringLiteral("2400 bps"));
        // Band 0 shows no step selector: the step and RoHS selectors are both hidden.
        QVERIFY(c<QWidget>("cboChannel_0")->isHidden());
        QVERIFY(c<QWidget>("cboRoHS")->isHidden());
        const std::pair<const char*, const char*> labels[] = {
            {"lblBfreq", "9280125"}, {"lblPLLR", "2801"}, {"lblPLLN", "236A2"}, {"lblINCD", "4"}, {"lblCHANNEL", "25KHz"}};
        for (const auto& [name, shown] : labels) QCOMPARE(c<QLabel>(QString::fromLatin1(name))->text(), QString::fromLatin1(shown));
        // The frequency at 0x68 and the base frequency at 0x64 are stored big-endian in four bytes
        // each, in the same units as the entry text.
        QCOMPARE(image().getBE(0x68, 4), 9310125u);
        QCOMPARE(image().getBE(0x64, 4), 9280125u);
        // Typing another channel of the grid and pressing Enter stores it.
        auto* entry = c<QLineEdit>("txtFreq");
        typeInto(entry, QStringLiteral("9315125"));
        enter(entry);
        QVERIFY(sink_.messages.empty());
        QCOMPARE(image().getBE(0x68, 4), 9315125u);
        QCOMPARE(entry->text(), QStringLiteral("9315125"));
        QCOMPARE(c<QLabel>("lblPLLN")->text(), QStringLiteral("236A2"));
    }

    void stepSelectorsShareOnePlace() {
        MainWindow& w = open();
        auto* step = c<QComboBox>("cboChannel_0");
        auto* rohs = c<QComboBox>("cboRoHS");
        // Both selectors have the same geometry, so which one the operator sees and reaches
        // depends only on which is in front.
        QCOMPARE(step->geometry(), rohs->geometry());
        QVERIFY(choose(c<QComboBox>("cboDft"), QStringLiteral("130-180MHz-GP(RoHS)")));
        QVERIFY(w.state().editor.rohsInFront);
        QVERIFY(rohs->isVisible());
        // The front one is the one a click at that place reaches.
        QCOMPARE(step->parentWidget()->childAt(rohs->geometry().center()), static_cast<QWidget*>(rohs));
        QVERIFY(choose(rohs, QStringLiteral("6.25KHz")));
        // Choosing the 6.25 kHz step on the RoHS band rewrites the frequency entry and the PLL R
        // and channel labels.
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QStringLiteral("1530125"));
        QCOMPARE(c<QLabel>("lblPLLR")->text(), QStringLiteral("34611"));
        QCOMPARE(c<QLabel>("lblCHANNEL")->text(), QStringLiteral("6.25KHz"));
        QVERIFY(choose(c<QComboBox>("cboDft"), QStringLiteral("130-180MHz")));
        // Going back to the plain band puts the step selector in front again.
        QCOMPARE(step->parentWidget()->childAt(step->geometry().center()), static_cast<QWidget*>(step));
        // "Auto" locks the frequency and hides "Frequency Modification Enable".
        QVERIFY(choose(step, QStringLiteral("Auto")));
        QVERIFY(c<QWidget>("freq_modification")->isHidden());
        // Choosing "Auto" sets bit 0 of 0x36.
        QCOMPARE(image().getField(0x36, 0, 1), 1);
        QVERIFY(sink_.messages.empty());
    }

    // Tab goes through a page from top left to bottom right: a frame's controls one after the
    // other, the frames of a column before the next column; a selector hidden behind the
    // other one at the same place takes no stop.
    void tabOrderFollowsThePage() {
        MainWindow& w = open();
        // Puts the focus on first, then presses Tab stops − 1 times on whatever has the focus and
        // collects object names, so the whole order is compared at once.
        auto walk = [&](QWidget* first, int stops) {
            first->setFocus(Qt::OtherFocusReason);
            QStringList names{QApplication::focusWidget()->objectName()};
            for (int i = 1; i < stops; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                names << QApplication::focusWidget()->objectName();
            }
            return names;
        };
        const QStringList freqPage{"cboDft",   "txtFreq",  "cboChannel_0", "baud",  "bandwidth",
                                   "polarity", "optAuto1", "optAuto2",     "txtAddr_0", "capcode1.on",
                                   "cmdFunc_0", "txtAddr_1"};
        // Twelve stops, from the band selector to the second capcode entry.
        QCOMPARE(walk(c("cboDft"), freqPage.size()), freqPage);
        QVERIFY(c("cboRoHS")->isHidden());
        // On the RoHS band its own selector takes the place and the stop.
        QVERIFY(choose(c<QComboBox>("cboDft"), QStringLiteral("130-180MHz-GP(RoHS)")));
        QVERIFY(c("cboChannel_0")->isHidden());
        // Three stops from the frequency entry show cboRoHS taking the stop the hidden
        // cboChannel_0 had.
        QCOMPARE(walk(c("txtFreq"), 3), (QStringList{"txtFreq", "cboRoHS", "baud"}));
        QVERIFY(sink_.messages.empty());

        // The other pages: frame by frame, each from top to bottom; the numbered prompt lists
        // column by column.
        auto chain = [&](const char* button) {
            page(button);
            QWidget* p = w.currentPage();
            QStringList names;
            // Follows Qt's focus chain from the page back round to itself; the limit of 200 ends
            // the walk if the chain never returns to p.
            for (QWidget* x = p->nextInFocusChain(); x != p && names.size() < 200; x = x->nextInFocusChain())
                if (p->isAncestorOf(x) && x->isVisible() && (x->focusPolicy() & Qt::TabFocus)) names << x->objectName();
            return names;
        };
        QCOMPARE(chain("EMoptStatus").join(' '),
                 QStringLiteral("one_message_only freq_modification password_required password_modification beep_and_vibration discard_error_msg air_program push_key_lamp_on duplicate_msg_detect "
                                "counter_out lowcell_alert disp_source_addr long_message_control manual_write remove_first_two_char read_timeout date_display paging_display "
                                "reminder_duration cboSLC cboORC txtPass chkMenu_0 chkMenu_1 chkMenu_2 chkMenu_3 chkMenu_4 "
                                "chkMenu_5 chkMenu_6 Slider1 cboBatLev_2 cboBatLev_1 cboBatLev_0 cmdAlert"));
        QStringList prompts{"txtPrompt_0", "optLeft_1", "optCenter_1", "optRight_1", "optDefault_1", "cboLng", "logo"};
        // Prompt boxes 1 to 32 follow the power-up box and its controls, before prompt 65 and its
        // buttons.
        for (int i = 1; i <= 32; ++i) prompts << QStringLiteral("txtPrompt_%1").arg(i);
        prompts << "txtPrompt_65" << "optLeft_0" << "optCenter_0" << "optRight_0" << "optDefault";
        QCOMPARE(chain("EMoptPrompts"), prompts);
        QStringList source{"cboSource"};
        // On the source page each switch is followed by its own prompt box, for every box from
        // kFirstSourceBox to kLastSourceBox.
        for (int i = kFirstSourceBox; i <= kLastSourceBox; ++i)
            source << QStringLiteral("source.%1").arg(i) << QStringLiteral("txtPrompt_%1").arg(i);
        QCOMPARE(chain("EMoptSource"), source);
    }

    void frequencyRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The 130-180MHz band is limited to 1300000..1800000, so the entry counts in 100 Hz units:
        // 1530001 is 100 Hz off, and a 5 kHz step is 50 units.
        QTest::newRow("off the 5 kHz grid") << "1530001" << msg::kChannelSpacing;
        // A value above the band is refused with a message that names the band's limits.
        QTest::newRow("above the band") << "1900000" << "Frequency setting error(1300000 < = Frequency < =1800000 )";
    }
    void frequencyRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        MainWindow& w = open();
        // The first 0x70 bytes include the base and channel frequencies at 0x64 and 0x68; a
        // refusal must leave all of them unchanged.
        const QByteArray before = bytesAt(image(), 0, 0x70);
        auto* entry = c<QLineEdit>("txtFreq");
        typeInto(entry, typed);
        enter(entry);
        QCOMPARE(sink_.texts(), QStringList{message});
        QCOMPARE(sink_.messages.front().icon, Icon::Exclamation);
        // A refusal on Enter sets entryRejected and keeps the focus in the entry.
        QVERIFY(w.state().editor.entryRejected);
        QVERIFY(entry->hasFocus());
        QCOMPARE(bytesAt(image(), 0, 0x70), before);
        // A key press clears the refusal; an entry on the grid is then taken.
        typeInto(entry, QStringLiteral("1530050"));
        // The first new key press clears entryRejected, before the new value is checked.
        QVERIFY(!w.state().editor.entryRejected);
        enter(entry);
        // Still only the first refusal: 1530050 is 50 units, one whole 5 kHz step, above 1530000,
        // so it is taken.
        QCOMPARE(sink_.messages.size(), std::size_t(1));
        QCOMPARE(image().getBE(0x68, 4), 1530050u);
    }

    void refusedEntryCancelsThePagerCommand() {
        MainWindow& w = open();
        QSignalSpy requests(&w, &MainWindow::pagerCommandRequested);
        auto* entry = c<QLineEdit>("txtFreq");
        typeInto(entry, QStringLiteral("1530001"));
        // The refused text is still in the entry when F4 asks for a write; the entry is checked
        // first and the command is dropped.
        QTest::keyClick(entry, Qt::Key_F4);  // Pager > Write straight from the entry
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kChannelSpacing)});
        QCOMPARE(requests.count(), 0);
        // Unlike a refusal on Enter, a command cancelled this way leaves entryRejected clear.
        QVERIFY(!w.state().editor.entryRejected);
        // The stored frequency keeps the value it had before the typing.
        QCOMPARE(image().getBE(0x68, 4), 1530000u);
        // With a good entry the same command goes through.
        typeInto(entry, QStringLiteral("1530050"));
        w.action(QStringLiteral("actionWrite"))->trigger();
        QCOMPARE(requests.count(), 1);
        QCOMPARE(image().getBE(0x68, 4), 1530050u);
        // An entry left empty only shows the stored frequency again.
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(entry->text(), QString());
        w.action(QStringLiteral("actionVerify"))->trigger();
        // An empty entry does not cancel the command: the count reaches 2, and the entry shows the
        // stored 1530050 again.
        QCOMPARE(requests.count(), 2);
        QCOMPARE(entry->text(), QStringLiteral("1530050"));
    }

    void nonNumericFrequencyWhileTyping() {
        MainWindow& w = open();
        auto* entry = c<QLineEdit>("txtFreq");
        // The 'x' is refused at its key press, without Enter, with the not-decimal message.
        typeInto(entry, QStringLiteral("15x"));
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kNotDecimal)});
        // The entry falls back to the stored frequency instead of keeping the "15" typed so far.
        QCOMPARE(entry->text(), QStringLiteral("1530000"));
        QVERIFY(entry->hasFocus());
        QCOMPARE(w.state().image.getBE(0x68, 4), 1530000u);
    }

    // ---- Prompts ----

    void promptLength_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("indent");
        QTest::addColumn<int>("length");
        // The limit is 18 characters after any leading blanks, since the blanks go into the indent
        // and not into the length.
        QTest::newRow("18 characters") << "ABCDEFGHIJKLMNOPQR" << true << 0 << 18;
        // Two leading blanks become indent 2, and the 18 letters still count 18.
        QTest::newRow("18 after two blanks") << "  ABCDEFGHIJKLMNOPQR" << true << 2 << 18;
        // Nineteen characters are refused; indent and length are not read for this row.
        QTest::newRow("19 characters") << "ABCDEFGHIJKLMNOPQRS" << false << 0 << 0;
    }
    void promptLength() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(int, indent);
        QFETCH(int, length);
        open();
        page("EMoptPrompts");
        auto* box = c<QLineEdit>("txtPrompt_1");
        // Prompt 1's record at 0x114; a refused entry must leave all 20 bytes as they were.
        const QByteArray before = record(image(), 0x114);
        typeInto(box, typed);
        enter(box);
        if (!accepted) {
            QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kPromptTooLong)});
            // A prompt that is too long is reported with no icon, unlike the exclamation mark of
            // the other refusals.
            QCOMPARE(sink_.messages.front().icon, Icon::None);
            QVERIFY(box->hasFocus());
            QCOMPARE(box->text(), typed);
            QCOMPARE(record(image(), 0x114), before);
            return;
        }
        QVERIFY(sink_.messages.empty());
        // The low nibble of byte 0 holds the indent and its high nibble must keep its old value;
        // byte 1 holds the length.
        QCOMPARE(image()[0x114] & 0x0F, indent);
        QCOMPARE(image()[0x114] & 0xF0, before[0] & 0xF0);
        QCOMPARE(int(image()[0x115]), length);
        QCOMPARE(box->text(), typed);
    }

    void centreAndRightAlignment() {
        MainWindow& w = open();
        page("EMoptPrompts");
        // Record 0x218 is 0x100 + 14 × 20.
        auto* box = c<QLineEdit>("txtPrompt_14");  // "SLEEP", record 0x218
        typeInto(box, QStringLiteral("SLEEP"));
        clickButton(c<QRadioButton>("optCenter_0"));
        QCOMPARE(w.state().editor.currentPrompt, 14);
        // Centring five letters in 21 places puts (21 − 5) / 2 = 8 blanks in front; the button
        // acts on the prompt that last had the focus.
        QCOMPARE(box->text(), blanks(8) + QStringLiteral("SLEEP"));
        QVERIFY(box->hasFocus());
        // The alignment button acts once and does not stay checked, and the focus goes back to the
        // prompt.
        QVERIFY(!c<QRadioButton>("optCenter_0")->isChecked());
        enter(box);
        // The eight blanks are stored as indent 8, and the length counts the five letters only.
        QCOMPARE(image()[0x218] & 0x0F, 8);
        QCOMPARE(int(image()[0x219]), 5);
        clickButton(c<QRadioButton>("optRight_0"));
        // Right alignment puts 21 − 5 = 16 blanks in front.
        QCOMPARE(box->text(), blanks(16) + QStringLiteral("SLEEP"));
        enter(box);
        // The indent nibble holds at most 15, so 16 blanks are stored as indent 15 with length 6,
        // and the text bytes read "SLEEP " with the blank after the letters, as the command line
        // later shows.
        QCOMPARE(image()[0x218] & 0x0F, 15);
        QCOMPARE(int(image()[0x219]), 6);
        QCOMPARE(record(image(), 0x218).mid(2, 6), QByteArray("SLEEP "));
        // The high nibble of byte 0 is kept through both stores.
        QCOMPARE(image()[0x218] & 0xF0, 0x40);
        // The buttons beside the power-up box act on it, 16 characters wide with the large logo.
        clickButton(c<QRadioButton>("optRight_1"));
        QCOMPARE(w.state().editor.currentPrompt, 0);
        // With the large logo the power-up box is 16 places wide, so its ten letters get 16 − 10 =
        // 6 blanks.
        QCOMPARE(c<QLineEdit>("txtPrompt_0")->text(), blanks(6) + QStringLiteral("KESTROVANE"));
        enter(c<QLineEdit>("txtPrompt_0"));
        // The power-up prompt's record is at 0x100.
        QCOMPARE(image()[0x100] & 0x0F, 6);
        clickButton(c<QRadioButton>("optLeft_1"));
        // Left alignment removes the blanks again.
        QCOMPARE(c<QLineEdit>("txtPrompt_0")->text(), QStringLiteral("KESTROVANE"));
        QVERIFY(sink_.messages.empty());
    }

    void germanThenLoadDefault() {
        MainWindow& w = open();
        page("EMoptPrompts");
        QVERIFY(choose(c<QComboBox>("cboLng"), QStringLiteral("German")));
        // Choosing a language writes the same value into the low nibbles of 0x3A and 0x3E and
        // loads that language's prompts.
        QCOMPARE(image().getField(0x3A, 0, 4), 8);
        QCOMPARE(image().getField(0x3E, 0, 4), 8);
        auto* flash = c<QLineEdit>("txtPrompt_65");
        QCOMPARE(flash->text(), blanks(3) + QStringLiteral("Nur Blinken"));
        QCOMPARE(c<QLineEdit>("txtPrompt_1")->text(), blanks(3) + QStringLiteral("Keine Nachricht"));
        const QByteArray german = record(image(), 0x0A0);
        // Byte 1 is 11, the length of "Nur Blinken", followed by its letters; byte 0 is not part
        // of the comparison.
        QCOMPARE(german.mid(1, 12), QByteArray("\x0BNur Blinken"));
        // The operator changes the flash-only prompt and a history prompt...
        typeInto(flash, QStringLiteral("BLINK"));
        enter(flash);
        typeInto(c<QLineEdit>("txtPrompt_31"), QStringLiteral("ABC"));
        enter(c<QLineEdit>("txtPrompt_31"));
        // The flash-only prompt, record 0x0A0, now has length 5 from "BLINK".
        QCOMPARE(int(image()[0x0A1]), 5);
        // ... and restores the flash-only one; German restores its history pair as well.
        QTest::mouseClick(flash, Qt::LeftButton);
        // The click before gave the flash prompt the focus, so optDefault acts on prompt 65.
        clickButton(c<QRadioButton>("optDefault"));
        QCOMPARE(w.state().editor.currentPrompt, 65);
        // The whole 20-byte record is back to its German value, byte for byte.
        QCOMPARE(record(image(), 0x0A0), german);
        QCOMPARE(flash->text(), blanks(3) + QStringLiteral("Nur Blinken"));
        // Prompt 31 never had the focus, yet it is restored as well, as the other half of German's
        // history pair.
        QCOMPARE(c<QLineEdit>("txtPrompt_31")->text(), blanks(3) + QStringLiteral("Verlauf einst."));
        QVERIFY(flash->hasFocus());
        QVERIFY(sink_.messages.empty());
    }

    void promptWidthsFromThePromptFont() {
        open();
        page("EMoptPrompts");
        auto* logo = c<QComboBox>("logo");
        auto* power = c<QLineEdit>("txtPrompt_0");
        QCOMPARE(logo->currentText(), QStringLiteral("English(Large)"));
        // With the large logo the power-up box takes 16 characters, drawn bold.
        QCOMPARE(power->maxLength(), 16);
        QVERIFY(power->font().bold());
        const int large = power->width();
        QVERIFY(choose(logo, QStringLiteral("English(Small)")));
        QCOMPARE(image().getField(0x3F, 0, 4), 2);
        // The small logo allows 21 characters in a regular font, and the box widens.
        QCOMPARE(power->maxLength(), 21);
        QVERIFY(!power->font().bold());
        QVERIFY(power->width() > large);
        // Every other box is as wide as the power-up box with a regular font, and 21 wide
        // characters fit; the labels carry the small-font hint.
        const QFontMetrics fm(c<QLineEdit>("txtPrompt_1")->font());
        // Starts at 1 because box 0 is the power-up box, which is checked separately.
        for (int i = 1; i < kPromptBoxCount; ++i) {
            auto* box = c<QLineEdit>(QStringLiteral("txtPrompt_%1").arg(i));
            QCOMPARE(box->maxLength(), 21);
            QCOMPARE(box->width(), power->width());
            // Twenty-one 'W's, a wide glyph, plus 4 pixels of margin must fit in each box.
            QVERIFY(box->width() >= fm.horizontalAdvance(QString(21, QLatin1Char('W'))) + 4);
            QCOMPARE(c<QLabel>(QStringLiteral("lblPrompt_%1").arg(i))->toolTip(),
                     QStringLiteral(" Small Font ( Less than 19 characters ) "));
        }
        // A bigger window measures again with the bigger font.
        const int before = c<QLineEdit>("txtPrompt_1")->width();
        // Doubling the window makes the layout measure again with a bigger font; QTRY_VERIFY waits
        // until the resize has been handled.
        w_->resize(w_->width() * 2, w_->height() * 2);
        // More than 1.5 times the old width, e.g. over 450 pixels if the box was 300 before.
        QTRY_VERIFY(c<QLineEdit>("txtPrompt_1")->width() > before * 3 / 2);
        QVERIFY(choose(logo, QStringLiteral("English(Large)")));
        QCOMPARE(power->maxLength(), 16);
        // Back on the large logo, the power-up box is again narrower than the other boxes.
        QVERIFY(power->width() < c<QLineEdit>("txtPrompt_1")->width());
    }

    void sourcePromptSwitches() {
        open();
        page("EMoptSource");
        auto* source = c<QComboBox>("cboSource");
        auto* sw = c<QCheckBox>("source.40");
        auto* box = c<QLineEdit>("txtPrompt_40");
        // The switch stays disabled until a source direction is chosen.
        QVERIFY(!sw->isEnabled());
        QVERIFY(choose(source, QStringLiteral("Forward")));
        QCOMPARE(image().getField(0x3B, 5, 2), 2);  // bit 6 on, bit 5 forward
        QVERIFY(sw->isEnabled());
        QVERIFY(!box->isEnabled());
        clickButton(sw);
        QCOMPARE(int(image()[0x7C7]), 1);
        QVERIFY(box->isEnabled());
        QVERIFY(choose(source, QStringLiteral("Backward")));
        // Backward sets both bits of the two-bit field at bit 5: 3.
        QCOMPARE(image().getField(0x3B, 5, 2), 3);
        QVERIFY(choose(source, QStringLiteral("Disable")));
        // Disable clears only the upper bit, so the field reads 1 with the lower bit left from
        // Backward; switch and box turn disabled, but the switch keeps its check.
        QCOMPARE(image().getField(0x3B, 5, 2), 1);  // bit 5 kept
        QVERIFY(!sw->isEnabled());
        QVERIFY(!box->isEnabled());
        QVERIFY(sw->isChecked());
    }

    // ---- Options ----

    void batteryLevelsOutOfOrderWarn() {
        open();
        page("EMoptStatus");
        auto* low = c<QComboBox>("cboBatLev_0");
        QCOMPARE(low->currentText(), QStringLiteral("1.19V"));
        // A low level that is not below the medium one is warned about with a critical icon but
        // still stored.
        QVERIFY(choose(low, QStringLiteral("1.39V")));  // not below Med (1.29V)
        QCOMPARE(sink_.texts(), QStringList{QString::fromUtf8(msg::kBatteryLevelOrder)});
        QCOMPARE(sink_.messages.front().icon, Icon::Critical);
        QCOMPARE(int(image()[0x8D]), 131);  // stored all the same
        QVERIFY(choose(low, QStringLiteral("1.14V")));
        // Back below the medium level, the new low level is stored with no further message.
        QCOMPARE(sink_.messages.size(), std::size_t(1));
        QCOMPARE(int(image()[0x8D]), 108);
        QVERIFY(choose(c<QComboBox>("cboBatLev_2"), QStringLiteral("1.58V")));
        // A high level of 1.58V is stored at 0x8F and brings no warning.
        QCOMPARE(int(image()[0x8F]), 149);
        QCOMPARE(sink_.messages.size(), std::size_t(1));
    }

    void pagerMenuToneAndZoom() {
        open();
        page("EMoptStatus");
        // Clicks five menu switches: 0, 2, 3, 4 and 6.
        for (int k : {0, 2, 3, 4, 6}) clickButton(c<QCheckBox>(QStringLiteral("chkMenu_%1").arg(k)));
        // The seven menu bytes from 0x78 are compared as one block, and the zoom flag is bit 5 of
        // 0x3D.
        QCOMPARE(bytesAt(image(), 0x78, 7), QByteArray::fromHex("2020202020080C"));
        QCOMPARE(image().getField(0x3D, 5, 1), 1);
        auto* tone = c<QComboBox>("cboTone");
        auto* zoom = c<QComboBox>("cboZoom");
        // After these clicks both the tone and zoom selectors are visible.
        QVERIFY(tone->isVisible());
        QVERIFY(zoom->isVisible());
        QVERIFY(choose(tone, QStringLiteral("Vibration")));
        QCOMPARE(int(image()[0x2E]), 32);
        QVERIFY(choose(zoom, QStringLiteral("Zoom In")));
        QCOMPARE(image().getField(0x3C, 4, 1), 1);
        // Enabling "Set Alert" again hides the tone and puts it back on "Tone 1".
        clickButton(c<QCheckBox>("chkMenu_6"));
        QVERIFY(tone->isHidden());
        // Clicking "Set Alert" again stores 1 at 0x2E and selects "Tone 1".
        QCOMPARE(int(image()[0x2E]), 1);
        QCOMPARE(tone->currentText(), QStringLiteral("Tone 1"));
        // Clicking 0, 2, 3 and 4 again brings the menu bytes back, clears the zoom flag and hides
        // the zoom selector.
        for (int k : {0, 2, 3, 4}) clickButton(c<QCheckBox>(QStringLiteral("chkMenu_%1").arg(k)));
        QCOMPARE(bytesAt(image(), 0x78, 7), QByteArray::fromHex("0708090A0B0C0D"));
        QCOMPARE(image().getField(0x3D, 5, 1), 0);
        QVERIFY(zoom->isHidden());
        QCOMPARE(image().getField(0x3C, 4, 1), 1);  // the hidden zoom keeps its value
    }

    void lockoutAndOutOfService() {
        open();
        page("EMoptStatus");
        // The low nibble of 0x3C starts at 0.
        QCOMPARE(image()[0x3C] & 0x0F, 0);
        auto* slc = c<QComboBox>("cboSLC");
        QVERIFY(choose(slc, QStringLiteral("240 seconds")));
        // Each lockout choice writes its own four-bit value into the low nibble of 0x3C, and
        // Disable still leaves the lowest bit set.
        QCOMPARE(image()[0x3C] & 0x0F, 0b1100);
        QVERIFY(choose(slc, QStringLiteral("60 seconds")));
        QCOMPARE(image()[0x3C] & 0x0F, 0b1001);
        QVERIFY(choose(slc, QStringLiteral("Disable")));
        QCOMPARE(image()[0x3C] & 0x0F, 0b0001);
        QVERIFY(choose(c<QComboBox>("cboORC"), QStringLiteral("1 min")));
        // The out-of-range choice is a three-bit field from bit 1 of 0x3D; Disable is checked only
        // through bit 3, the field's top bit.
        QCOMPARE(image().getField(0x3D, 1, 3), 0b100);
        QVERIFY(choose(c<QComboBox>("cboORC"), QStringLiteral("Disable")));
        QCOMPARE(image().getField(0x3D, 3, 1), 0);
    }

    void passwordEntry() {
        open();
        page("EMoptStatus");
        auto* pass = c<QLineEdit>("txtPass");
        // The stored password is shown in four digits.
        QCOMPARE(pass->text(), QStringLiteral("5183"));
        QTest::mouseClick(pass, Qt::LeftButton);
        QCOMPARE(pass->text(), QString());
        QTest::keyClick(pass, Qt::Key_7);
        // The digit is stored as soon as it is typed; the four bytes from 0x3B0 are compared as
        // one block.
        QCOMPARE(bytesAt(image(), 0x3B0, 4), QByteArray::fromHex("07000000"));
        QTest::keyClick(pass, Qt::Key_Tab);
        // Leaving the entry with Tab pads the typed value to four digits.
        QCOMPARE(pass->text(), QStringLiteral("0007"));
        QVERIFY(sink_.messages.empty());
    }

    void passwordRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // Four digits are the limit: the fifth key is refused, and the entry shows the four stored
        // before it.
        QTest::newRow("five digits") << "12345" << msg::kPasswordRange << "1234";
        // The "1" is stored and the 'a' refused, so the entry shows the stored 1 as "0001".
        QTest::newRow("not a number") << "1a" << msg::kNotDecimal << "0001";
    }
    void passwordRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        open();
        page("EMoptStatus");
        auto* pass = c<QLineEdit>("txtPass");
        typeInto(pass, typed);
        QCOMPARE(sink_.texts(), QStringList{message});
        QCOMPARE(sink_.messages.front().icon, Icon::Exclamation);
        QCOMPARE(pass->text(), shown);
        QVERIFY(pass->hasFocus());
    }

    // ---- One repaint per page ----

    // Each page repaints, on the document's word of what changed, a change made to the image
    // behind the window's back.
    void eachPageRepaintsItsControls() {
        // One row per repaint: change edits the state behind the window's back, changed is the
        // part named in imageChanged, and control is the widget that must then show shown.
        struct Row {
            const char* name;
            std::function<void(ProgramState&)> change;
            ImageParts changed;
            const char* control;
            QString shown;
        };
        // Each change goes through the core call that the page itself would use, and that call
        // must succeed.
        const Row rows[] = {
            {"capcode", [](ProgramState& s) { QVERIFY(ql480::capcodeEntryTyped(s.image, 1, "765432")); },
             ImagePart::Capcodes, "txtAddr_1", QStringLiteral("0765432")},
            {"frequency", [](ProgramState& s) {
                 // The entry text is set in the state first, then applied as if the operator had
                 // entered it.
                 s.editor.freqEntry = "1540000";
                 QVERIFY(ql480::applyFrequencyEntry(s));
             }, ImagePart::FrequencyCodes, "txtFreq", QStringLiteral("1540000")},
            {"password", [](ProgramState& s) { QVERIFY(ql480::passwordEntryTyped(s.image, "2468")); },
             ImagePart::Options, "txtPass", QStringLiteral("2468")},
            {"contrast", [](ProgramState& s) { s.image[0x89] = 7; }, ImagePart::Options, "lblValue",
             QString::fromStdString(contrastText(7))},
            {"prompt", [](ProgramState& s) { QVERIFY(ql480::storePrompt(s.image, 5, "HELLO")); },
             ImagePart::Prompts, "txtPrompt_5", QStringLiteral("HELLO")},
            {"source prompt", [](ProgramState& s) { QVERIFY(ql480::storePrompt(s.image, 40, "SOURCE")); },
             ImagePart::Prompts, "txtPrompt_40", QStringLiteral("SOURCE")},
            {"source selector", [](ProgramState& s) { QVERIFY(ql480::applySourceChoice(s.image, 2)); },
             ImagePart::SourcePrompts, "cboSource", QStringLiteral("Backward")},
            // Switches and selectors the settings table binds to image fields.
            {"bound switch", [](ProgramState& s) { QVERIFY(findSetting(model::ql480Model(), "one_message_only")->store(s, 1)); },
             ImagePart::Options, "one_message_only", QStringLiteral("on")},
            {"source switch", [](ProgramState& s) { QVERIFY(ql480::applySourceSwitch(s.image, 40, true)); },
             ImagePart::SourcePrompts, "source.40", QStringLiteral("on")},
            {"logo", [](ProgramState& s) { QVERIFY(ql480::applyLogoChoice(s, 3)); }, ImagePart::Prompts, "logo",
             QStringLiteral("French")},
        };
        MainWindow& w = open();
        // Reads what a control shows in the same form as the rows: entry or label text, "on" or
        // "off" for a check box, otherwise the combo box's current text.
        auto shownBy = [&](const char* name) {
            QWidget* ctl = c<QWidget>(QString::fromLatin1(name));
            if (auto* e = qobject_cast<QLineEdit*>(ctl)) return e->text();
            if (auto* l = qobject_cast<QLabel*>(ctl)) return l->text();
            if (auto* b = qobject_cast<QCheckBox*>(ctl)) return b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
            return qobject_cast<QComboBox*>(ctl)->currentText();
        };
        for (const Row& row : rows) {
            row.change(w.state());
            // Checking first that the control differs shows the change was not already on screen;
            // the row name labels a failure.
            QVERIFY2(shownBy(row.control) != row.shown, row.name);
            // The window's only cue is this signal, emitted by hand with the part the row names.
            emit w.document().imageChanged(row.changed);
            QCOMPARE(shownBy(row.control), row.shown);
        }
        // The switches that follow "Push Key Lamp On Enable" are shown as the document says.
        for (bool lamp : {true, false}) {
            // Setting and then clearing bit 7 of 0x36 while naming OptionVisibility must show and
            // then hide both dependent switches.
            w.state().image.setField(0x36, 7, lamp ? 1 : 0, 1);
            emit w.document().imageChanged(ImagePart::OptionVisibility);
            QCOMPARE(c<QWidget>("rd_key_delete")->isHidden(), !lamp);
            QCOMPARE(c<QWidget>("rd_key_switch_alert")->isHidden(), !lamp);
        }
        // The contrast slider stores what it shows; nothing else was stored by the repaints.
        QCOMPARE(int(image()[0x89]), 7);
        QVERIFY(sink_.messages.empty());
    }

    // ---- What the window saves is what the command line reads ----

    void savedFileReadsTheSameInTheCommandLine() {
        MainWindow& w = open();
        typeInto(c<QLineEdit>("txtAddr_0"), QStringLiteral("123"));
        enter(c<QLineEdit>("txtAddr_0"));
        QVERIFY(choose(c<QComboBox>("cboDft"), QStringLiteral("929-932MHz")));
        typeInto(c<QLineEdit>("txtFreq"), QStringLiteral("9315125"));
        enter(c<QLineEdit>("txtFreq"));
        page("EMoptStatus");
        typeInto(c<QLineEdit>("txtPass"), QStringLiteral("7"));
        enter(c<QLineEdit>("txtPass"));
        QVERIFY(choose(c<QComboBox>("cboBatLev_0"), QStringLiteral("1.14V")));
        QVERIFY(choose(c<QComboBox>("cboSLC"), QStringLiteral("120 seconds")));
        clickButton(c<QCheckBox>("chkMenu_6"));
        QVERIFY(choose(c<QComboBox>("cboTone"), QStringLiteral("Tone 3")));
        page("EMoptPrompts");
        QVERIFY(choose(c<QComboBox>("cboLng"), QStringLiteral("German")));
        typeInto(c<QLineEdit>("txtPrompt_14"), QStringLiteral("SLEEP"));
        clickButton(c<QRadioButton>("optRight_0"));
        enter(c<QLineEdit>("txtPrompt_14"));
        QVERIFY(sink_.messages.empty());

        const QString file = dir_->filePath(QStringLiteral("edited.tbl"));
        // Replaces the save dialog with a fixed path, so Save As runs without a modal file
        // chooser.
        w.chooseSaveFile = [&] { return file; };
        w.action(QStringLiteral("actionSaveAs"))->trigger();
        QVERIFY(QFileInfo::exists(file));

        QProcess cli;
        // Runs the command-line program from the build tree and asks for the saved file's settings
        // as JSON.
        cli.start(QStringLiteral(QL480_BINARY_DIR "/src/cli/ql480"), {QStringLiteral("show"), file, QStringLiteral("--json")});
        // Waits at most thirty seconds; a false return fails the test before the exit code is
        // read.
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        // Expects an object whose "settings" array holds objects with a name and a value.
        const QJsonObject doc = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        QMap<QString, QString> shown;
        for (const QJsonValue& v : doc.value(QStringLiteral("settings")).toArray())
            shown.insert(v[QStringLiteral("name")].toString(), v[QStringLiteral("value")].toVariant().toString());
        QVERIFY(!shown.isEmpty());
        // Reads a control as shownBy does, but tries the combo box before the label and gives an
        // empty string for any other type.
        auto text = [&](const char* name) -> QString {
            QWidget* ctl = c<QWidget>(QString::fromLatin1(name));
            if (auto* e = qobject_cast<QLineEdit*>(ctl)) return e->text();
            if (auto* b = qobject_cast<QComboBox*>(ctl)) return b->currentText();
            if (auto* l = qobject_cast<QLabel*>(ctl)) return l->text();
            if (auto* k = qobject_cast<QCheckBox*>(ctl)) return k->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
            return {};
        };
        const std::pair<const char*, const char*> pairs[] = {
            {"band", "cboDft"},           {"freq", "txtFreq"},          {"baud", "baud"},
            {"pll.bfreq", "lblBfreq"},    {"pll.r", "lblPLLR"},         {"pll.n", "lblPLLN"},
            {"pll.incd", "lblINCD"},      {"pll.channel", "lblCHANNEL"}, {"capcode1", "txtAddr_0"},
            {"capcode2", "txtAddr_1"},    {"capcode1.disp", "tlblDisp_0"}, {"capcode4.type", "tlblType_3"},
            {"password", "txtPass"},      {"battery.low", "cboBatLev_0"}, {"slc", "cboSLC"},
            {"orc", "cboORC"},            {"tone", "cboTone"},          {"menu.alert", "chkMenu_6"},
            {"menu.zoom", "chkMenu_0"},   {"contrast", "lblValue"},     {"status.length.pg", "lblLength_0"},
            {"status.memory.m1", "lblMemory_1"}, {"language", "cboLng"}, {"logo", "logo"},
            {"prompt.0", "txtPrompt_0"},  {"prompt.1", "txtPrompt_1"},  {"prompt.14", "txtPrompt_14"},
            {"prompt.31", "txtPrompt_31"}, {"prompt.65", "txtPrompt_65"}, {"source", "cboSource"},
        };
        // Each setting name must appear in the output, and its value must match the control's text
        // exactly.
        for (const auto& [name, control] : pairs) {
            QVERIFY2(shown.contains(QString::fromLatin1(name)), name);
            QCOMPARE(shown.value(QString::fromLatin1(name)), text(control));
        }
        // The password typed as "7" reads back padded to four digits.
        QCOMPARE(shown.value(QStringLiteral("password")), QStringLiteral("0007"));
        // The right-aligned prompt reads back as 15 blanks and "SLEEP " with a blank after the
        // letters, from the indent limit of 15 seen in centreAndRightAlignment.
        QCOMPARE(shown.value(QStringLiteral("prompt.14")), blanks(15) + QStringLiteral("SLEEP "));
    }
};

// Creates the application object and runs every private slot of PagesTest, with init and cleanup
// around each one.
QTEST_MAIN(PagesTest)
#include "tst_pages.moc"
#include "core/model/pager_model.h"
