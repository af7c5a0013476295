// The function-bit dialog (FunctionBitsDialog) and the alert-length dialog (AlertLengthsDialog), opened from the window
// with a click and driven while their modal loop runs: each change is stored at once and the
// window's summaries and status table follow while the dialog is still open.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "gui/app/main_window.h"
#include "gui/editor/alert_lengths_dialog.h"
#include "gui/editor/function_bits_dialog.h"
#include "support/page_input.h"
#include "support/window_test_base.h"
#include "gui/widgets/face_button.h"

using namespace ql480;
using namespace ql480::gui;
using namespace ql480::gui::testing;

// Opens each dialog by clicking its window button and checks both what the dialog shows and the
// image bytes it writes.
class DialogsTest : public QObject, public WindowTestBase {
    Q_OBJECT

    QString shown(const char* label) { return c<QLabel>(QString::fromLatin1(label))->text(); }

private slots:
    // Each test gets a fresh folder, and cleanup destroys the window between tests.
    void init() { QVERIFY(makeFolder()); }
    void cleanup() { w_.reset(); }

    void functionBitsOfTheFourthCapcode() {
        MainWindow& w = open();
        // Capcode index 3: display 02 02 05 04, types 00 0F FF 03, priority bits 4 and 5 of 0x33.
        const std::uint8_t disp[] = {2, 2, 5, 4}, type[] = {0x00, 0x0F, 0xFF, 0x03};
        for (int f = 0; f < 4; ++f) {
            // Writes capcode index 3's four display bytes from 0x39C and its four type bytes from
            // 0x37C directly into the image.
            image()[0x39C + f] = disp[f];
            image()[0x37C + f] = type[f];
        }
        // 0x35 is binary 0011 0101: bits 4 and 5 give the "vv--" priority summary, while the low
        // nibble 5 must come through the dialog unchanged.
        image()[0x33] = 0x35;  // bits 0..3 belong to capcode index 2
        // The bytes were written straight into the image, so the document must be refreshed before
        // the summaries show them.
        w.document().refreshFromImage();
        QCOMPARE(shown("tlblDisp_3"), QStringLiteral("AA-T"));
        QCOMPARE(shown("tlblType_3"), QStringLiteral("PFG3"));
        QCOMPARE(shown("tlblPri_3"), QStringLiteral("vv--"));

        struct Seen {
            QString caption, disp2, type1, type2;
            bool pri0 = false, pri2 = true;
            QString dispWhileOpen, typeWhileOpen, priWhileOpen;
            bool chosen = false;
        } seen;
        // Everything the dialog shows is copied into seen inside the callback and checked only
        // after the modal loop has ended.
        const bool opened = whileModal<FunctionBitsDialog>([&] { QTest::mouseClick(c<QPushButton>("cmdFunc_3"), Qt::LeftButton); },
                                              [&](FunctionBitsDialog& d) {
                                                  seen.caption = d.captionLabel->text();
                                                  seen.disp2 = d.displayChoices[2]->currentText();
                                                  seen.type1 = d.typeChoices[1]->currentText();
                                                  seen.type2 = d.typeChoices[2]->currentText();
                                                  seen.pri0 = d.priorityChecks[0]->isChecked();
                                                  seen.pri2 = d.priorityChecks[2]->isChecked();
                                                  // chosen is checked afterwards, so a choice that
                                                  // fails makes the test fail.
                                                  seen.chosen = choose(d.displayChoices[2], QStringLiteral("Tone Only")) &&
                                                                choose(d.typeChoices[3], QStringLiteral("Personal"));
                                                  clickButton(d.priorityChecks[2]);
                                                  seen.dispWhileOpen = shown("tlblDisp_3");
                                                  seen.typeWhileOpen = shown("tlblType_3");
                                                  seen.priWhileOpen = shown("tlblPri_3");
                                                  QTest::mouseClick(d.okButton, Qt::LeftButton);
                                              });
        QVERIFY(opened);
        QCOMPARE(seen.caption, QStringLiteral("#4"));
        QCOMPARE(seen.disp2, QStringLiteral("Disable"));
        QCOMPARE(seen.type1, QStringLiteral("Mail Drop F"));
        QCOMPARE(seen.type2, QStringLiteral("Group"));
        QVERIFY(seen.pri0);
        QVERIFY(!seen.pri2);
        QVERIFY(seen.chosen);
        // The summaries followed while the dialog was open.
        QCOMPARE(seen.dispWhileOpen, QStringLiteral("AATT"));
        QCOMPARE(seen.typeWhileOpen, QStringLiteral("PFGP"));
        QCOMPARE(seen.priWhileOpen, QStringLiteral("vvv-"));
        // "Tone Only" for function 2 wrote 4 at 0x39E (0x39C + 2), and "Personal" for function 3
        // wrote 0 at 0x37F. The priority click set bit 6, so 0x35 became 0x75 with the low nibble
        // kept.
        QCOMPARE(int(image()[0x39E]), 4);
        QCOMPARE(int(image()[0x37F]), 0);
        QCOMPARE(int(image()[0x33]), 0x75);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(sink_.messages.empty());
    }

    void openingAndClosingChangesNothing() {
        open();
        image()[0x3A4] = 9;  // capcode index 5, bit A: a display byte no item stands for
        // Every byte is taken before the dialogs open, so any write at all shows up in the final
        // comparison.
        const std::vector<std::uint8_t> before = image().bytes();
        int dispItem = 0;
        QVERIFY(whileModal<FunctionBitsDialog>([&] { QTest::mouseClick(c<QPushButton>("cmdFunc_5"), Qt::LeftButton); },
                                  [&](FunctionBitsDialog& d) {
                                      dispItem = d.displayChoices[0]->currentIndex();
                                      // Leaves through closeBox rather than OK; the display combo
                                      // is expected to show index -1 for the byte 9 no item stands
                                      // for, and that byte must not be overwritten.
                                      QTest::mouseClick(d.closeBox, Qt::LeftButton);
                                  }));
        QCOMPARE(dispItem, -1);
        QVERIFY(whileModal<AlertLengthsDialog>([&] { QTest::mouseClick(c<QPushButton>("cmdAlert"), Qt::LeftButton); },
                                  [&](AlertLengthsDialog& d) { QTest::mouseClick(d.okButton, Qt::LeftButton); }));
        QVERIFY(image().bytes() == before);
    }

    void alertLengthsAndTheStatusTable() {
        open();
        // On the status page, lblLength_N shows each alert's length: "08" for the personal alert,
        // "--" for mail drop 5 while it is disabled.
        QTest::mouseClick(c<QPushButton>("EMoptStatus"), Qt::LeftButton);
        QCOMPARE(shown("lblLength_0"), QStringLiteral("08"));
        QCOMPARE(shown("lblLength_5"), QStringLiteral("--"));
        struct Seen {
            QString personal, mail5;
            bool chosen = false;
            QString m5Sixteen, m5Disabled, pgContinuous, m9Beep;
            int byte95AfterDisable = -1;
        } seen;
        const bool opened = whileModal<AlertLengthsDialog>(
            [&] { QTest::mouseClick(c<QPushButton>("cmdAlert"), Qt::LeftButton); },
            [&](AlertLengthsDialog& d) {
                seen.personal = d.personalAlertChoice->currentText();
                seen.mail5 = d.mailDropChoices[4]->currentText();
                bool ok = choose(d.mailDropChoices[4], QStringLiteral("16 sec"));
                seen.m5Sixteen = shown("lblLength_5");
                ok = ok && choose(d.mailDropChoices[4], QStringLiteral("Disable"));
                seen.m5Disabled = shown("lblLength_5");
                // Read after Disable, 0x95 still holds the earlier 16.
                seen.byte95AfterDisable = image()[0x95];
                ok = ok && choose(d.personalAlertChoice, QStringLiteral("continuos"));
                seen.pgContinuous = shown("lblLength_0");
                ok = ok && choose(d.mailDropChoices[8], QStringLiteral("Beep"));
                seen.m9Beep = shown("lblLength_9");
                seen.chosen = ok;
                QTest::mouseClick(d.okButton, Qt::LeftButton);
            });
        QVERIFY(opened);
        QCOMPARE(seen.personal, QStringLiteral("8 sec"));
        QCOMPARE(seen.mail5, QStringLiteral("Disable"));
        QVERIFY(seen.chosen);
        QCOMPARE(seen.m5Sixteen, QStringLiteral("16"));
        QCOMPARE(seen.m5Disabled, QStringLiteral("--"));
        QCOMPARE(seen.byte95AfterDisable, 16);  // the length stays stored
        // After Disable, bit 4 of 0x37 reads 0.
        QCOMPARE(image().getField(0x37, 4, 1), 0);
        QCOMPARE(seen.pgContinuous, QStringLiteral("CT"));
        // "continuos" writes 0 at 0x90 and shows "CT"; "Beep" sets bit 0 of 0x38 with 0x99 at 0
        // and shows "BP".
        QCOMPARE(int(image()[0x90]), 0);
        QCOMPARE(seen.m9Beep, QStringLiteral("BP"));
        QCOMPARE(image().getField(0x38, 0, 1), 1);
        QCOMPARE(int(image()[0x99]), 0);
        // Opened again, the dialog shows what was stored.
        QString m5, m9, pg;
        QVERIFY(whileModal<AlertLengthsDialog>([&] { QTest::mouseClick(c<QPushButton>("cmdAlert"), Qt::LeftButton); },
                                  [&](AlertLengthsDialog& d) {
                                      m5 = d.mailDropChoices[4]->currentText();
                                      m9 = d.mailDropChoices[8]->currentText();
                                      pg = d.personalAlertChoice->currentText();
                                  }));
        QCOMPARE(m5, QStringLiteral("Disable"));
        QCOMPARE(m9, QStringLiteral("Beep"));
        QCOMPARE(pg, QStringLiteral("continuos"));
        QVERIFY(sink_.messages.empty());
    }

    void writeModeOpensNoDialog() {
        open();
        // Write mode disables the function and alert buttons, so a click opens no dialog and
        // whileModal reports false.
        QTest::mouseClick(c<QRadioButton>("WriteOpt"), Qt::LeftButton);
        QVERIFY(!c<QWidget>("cmdFunc_0")->isEnabled());
        QVERIFY(!c<QWidget>("cmdAlert")->isEnabled());
        QVERIFY(!whileModal<FunctionBitsDialog>([&] { QTest::mouseClick(c<QPushButton>("cmdFunc_0"), Qt::LeftButton); },
                                   [](FunctionBitsDialog&) {}));
    }
};

QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
