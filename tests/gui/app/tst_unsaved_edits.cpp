// Unsaved edits: the caption's modified marker, and "Save changes to FILE?" before closing
// the window, File > Exit and File > Open would leave them behind.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "gui/app/main_window.h"
#include "core/editor/frequency_pll.h"
#include "gui/editor/layout.h"
#include "core/files/table_file.h"
#include "platform/files/system_files.h"
#include "core/image/default_images.h"
#include "gui/widgets/snap_slider.h"
#include "support/window_test_base.h"

using namespace ql480;
using namespace ql480::gui;
using namespace ql480::gui::testing;

Q_DECLARE_METATYPE(ql480::gui::SaveChoice)

namespace {

enum class Leave { Close, Exit, Open };

// Returns an empty array when the file cannot be opened, so a missing file and an empty one both
// read as empty; the tests check isEmpty() to show that nothing was written.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

// Declared after the anonymous namespace closes so that Leave can be a QTest data column fetched
// with QFETCH, just as SaveChoice is.
Q_DECLARE_METATYPE(Leave)

class UnsavedEditsTest : public QObject, public WindowTestBase {
    Q_OBJECT

    QString path(const QString& name) const { return dir_->filePath(name); }

    // A valid table file on band "929-932MHz", another configuration than start-up's.
    void makeOtherTable(const QString& file) {
        // Starts from the model's built-in image, then applies band index 0 before writing, so the
        // saved table holds a different band from the one a freshly opened window shows.
        ProgramState s{model::ql480Model()};
        s.image = buildDefaultImage();
        s.editor.band = 0;
        applyBandChoice(s);
        // A failed save is recorded as a test failure here, before any test relies on other.tbl.
        QVERIFY(saveTableFile(s, file.toStdString(), platform::systemFileSystem()).ok);
    }

    // One operator edit: "One Message Only" switched.
    void editOneMessageOnly() {
        // Toggling changes the value whatever its start state, and a second call puts it back,
        // which the check box row of editsOfEachKindMarkTheCaption uses as its undo.
        auto* box = c<QCheckBox>("one_message_only");
        box->setChecked(!box->isChecked());
    }

    // Closes the window, or chooses File > Exit or File > Open (the dialog picks `chosen`).
    // Returns how often the Open dialog was shown.
    int leave(Leave how, const QString& chosen) {
        int dialogs = 0;
        // Replaces the window's Open dialog with a lambda that counts each call and returns
        // chosen, so the count shows whether the Open path got past the unsaved-edits question.
        w_->chooseOpenFile = [&] {
            ++dialogs;
            return chosen;
        };
        // For Close and Exit no dialog is expected, so the count stays 0; for Open it is 1 only if
        // the question was not answered with Cancel.
        switch (how) {
            case Leave::Close: w_->close(); break;
            case Leave::Exit: w_->action(QStringLiteral("actionExit"))->trigger(); break;
            case Leave::Open: w_->action(QStringLiteral("actionOpen"))->trigger(); break;
        }
        return dialogs;
    }

private slots:
    // Each test gets a fresh folder, and cleanup destroys the window, so no file or window state
    // carries over between rows.
    void init() { QVERIFY(makeFolder()); }
    void cleanup() { w_.reset(); }

    void startupIsNoEdit() {
        MainWindow& w = open();
        QVERIFY(!w.isWindowModified());
        QVERIFY(!w.document().modified());
        QVERIFY(!caption().contains(QLatin1Char('*')));
    }

    // Each of the three ways of leaving is tried on an untouched window and on one whose edit has
    // already been saved: six rows in all.
    void leavingWithoutEditsAsksNothing_data() {
        QTest::addColumn<Leave>("how");
        QTest::addColumn<bool>("afterSave");
        QTest::newRow("close, nothing changed") << Leave::Close << false;
        QTest::newRow("exit, nothing changed") << Leave::Exit << false;
        QTest::newRow("open, nothing changed") << Leave::Open << false;
        QTest::newRow("close, edits saved") << Leave::Close << true;
        QTest::newRow("exit, edits saved") << Leave::Exit << true;
        QTest::newRow("open, edits saved") << Leave::Open << true;
    }
    void leavingWithoutEditsAsksNothing() {
        QFETCH(Leave, how);
        QFETCH(bool, afterSave);
        // other.tbl gives the Open rows a real file to load.
        makeOtherTable(path("other.tbl"));
        MainWindow& w = open();
        if (afterSave) {
            editOneMessageOnly();
            QVERIFY(w.isWindowModified());
            // Saving must clear the modified flag and drop the caption's '*', so that leaving
            // afterwards asks nothing.
            w.actionSave();
            QVERIFY(!w.isWindowModified());
            QVERIFY(!caption().endsWith(QLatin1Char('*')));
        }
        QSignalSpy closed(&w, &MainWindow::closed);
        const int dialogs = leave(how, path("other.tbl"));
        // saveQuestions records the text of each save question shown; an empty list means the
        // window never asked.
        QVERIFY(sink_.saveQuestions.isEmpty());
        // Open replaces the document inside the same window, so the check is the new table path;
        // Close and Exit must emit closed exactly once and hide the window.
        if (how == Leave::Open) {
            QCOMPARE(dialogs, 1);
            QCOMPARE(QString::fromStdString(w.state().tablePath), path("other.tbl"));
        } else {
            QCOMPARE(closed.count(), 1);
            QVERIFY(!w.isVisible());
        }
    }

    // Builds all nine combinations of way and answer, with rows named like "close, save" or "open,
    // cancel".
    void eachAnswer_data() {
        QTest::addColumn<Leave>("how");
        QTest::addColumn<SaveChoice>("answer");
        const std::pair<const char*, Leave> ways[] = {{"close", Leave::Close}, {"exit", Leave::Exit}, {"open", Leave::Open}};
        const std::pair<const char*, SaveChoice> answers[] = {
            {"save", SaveChoice::Save}, {"discard", SaveChoice::Discard}, {"cancel", SaveChoice::Cancel}};
        for (const auto& [way, how] : ways)
            for (const auto& [said, answer] : answers)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(way), QLatin1String(said))))
                    << how << answer;
    }
    void eachAnswer() {
        QFETCH(Leave, how);
        QFETCH(SaveChoice, answer);
        makeOtherTable(path("other.tbl"));
        MainWindow& w = open();
        editOneMessageOnly();
        QVERIFY(w.isWindowModified());
        QVERIFY(caption().endsWith(QLatin1Char('*')));
        // The edited image is kept so it can be compared with what Save writes and with what
        // Cancel leaves in place.
        const PagerImage edited = w.state().image;

        QSignalSpy closed(&w, &MainWindow::closed);
        // Queues the single answer the sink gives to the next save question.
        sink_.saveAnswers = {answer};
        const int dialogs = leave(how, path("other.tbl"));
        // The question names default.tbl, the table the window started with, and not other.tbl,
        // which the Open dialog would return only later.
        QCOMPARE(sink_.saveQuestions, QStringList{QStringLiteral("Save changes to %1?").arg(path("default.tbl"))});
        QVERIFY(sink_.messages.empty());

        // Save writes the edits where File > Save writes; the other answers write nothing.
        const QByteArray saved = readAll(path("default.tbl"));
        if (answer == SaveChoice::Save) {
            // Save writes a 2048-byte table to default.tbl; reopening it and comparing byte 0x31
            // with the edited image shows that the toggled setting reached the file.
            QCOMPARE(saved.size(), 2048);
            ProgramState check{model::ql480Model()};
            QVERIFY(openTableFile(check, path("default.tbl").toStdString(), platform::systemFileSystem()).ok);
            QCOMPARE(check.image[0x31], edited[0x31]);
        } else {
            // Discard and Cancel create no default.tbl, so readAll returns empty.
            QVERIFY(saved.isEmpty());
        }

        if (answer == SaveChoice::Cancel) {
            // Nothing ends and nothing opens: the window keeps the edits and its marker.
            QCOMPARE(closed.count(), 0);
            QCOMPARE(dialogs, 0);
            QVERIFY(w.isVisible());
            QVERIFY(w.state().image == edited);
            QVERIFY(w.isWindowModified());
            return;
        }
        // After Save or Discard, Open loads other.tbl: the band box shows that file's band, and
        // the freshly loaded document starts unmodified.
        if (how == Leave::Open) {
            QCOMPARE(dialogs, 1);
            QCOMPARE(QString::fromStdString(w.state().tablePath), path("other.tbl"));
            QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("929-932MHz"));
            QVERIFY(!w.isWindowModified());
            QCOMPARE(closed.count(), 0);
        } else {
            QCOMPARE(closed.count(), 1);
            QVERIFY(!w.isVisible());
        }
    }

    void refusedSaveKeepsTheWindowOpen() {
        MainWindow& w = open();
        editOneMessageOnly();
        // Points the table path into a folder that does not exist, so the Save answer fails.
        w.state().tablePath = path("no such folder/default.tbl").toStdString();
        QSignalSpy closed(&w, &MainWindow::closed);
        sink_.saveAnswers = {SaveChoice::Save};
        // close() returns false because a failed save must refuse the close.
        QVERIFY(!w.close());
        QCOMPARE(sink_.saveQuestions.size(), 1);
        QCOMPARE(sink_.messages.size(), std::size_t{1});  // why the save failed
        QCOMPARE(closed.count(), 0);
        QVERIFY(w.isVisible());
        QVERIFY(w.isWindowModified());
    }

    // A frequency still being typed (its box has the focus) is stored on the way out and asked
    // about; one the rules refuse keeps the window open without a question.
    void textStillBeingTypedCounts_data() {
        // The text is typed into txtFreq while the box keeps focus, so the value reaches the image
        // only when closing makes the window store it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The second row is a value the frequency rules refuse.
        QTest::newRow("valid frequency") << QStringLiteral("1625000") << true;
        QTest::newRow("frequency out of the band") << QStringLiteral("9999999") << false;
    }
    void textStillBeingTypedCounts() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        MainWindow& w = open();
        auto* box = c<QLineEdit>("txtFreq");
        box->setFocus();
        // Typing is sent only once the box really holds focus; QTRY_VERIFY waits until the focus
        // change has been delivered.
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, typed);
        QVERIFY(!w.isWindowModified());  // nothing stored yet
        QSignalSpy closed(&w, &MainWindow::closed);
        sink_.saveAnswers = {SaveChoice::Save};
        w.close();
        if (accepted) {
            QCOMPARE(sink_.saveQuestions.size(), 1);
            QCOMPARE(closed.count(), 1);
            ProgramState check{model::ql480Model()};
            QVERIFY(openTableFile(check, path("default.tbl").toStdString(), platform::systemFileSystem()).ok);
            // The stored frequency is read back as the 4-byte big-endian value at 0x68 and must
            // equal the typed digits as a number, e.g. 1625000.
            QCOMPARE(check.image.getBE(0x68, 4), typed.toUInt());
        } else {
            QVERIFY(sink_.saveQuestions.isEmpty());
            QCOMPARE(sink_.messages.size(), std::size_t{1});  // the rule's refusal
            QCOMPARE(closed.count(), 0);
            QVERIFY(w.isVisible());
            // With the value refused, no save took place, so default.tbl was never created.
            QVERIFY(!QFile::exists(path("default.tbl")));
        }
    }

    // The marker follows the image: each kind of control marks it, and an edit taken back
    // clears it again.
    void editsOfEachKindMarkTheCaption_data() {
        // Eight rows, one per kind of control, each handled by its own branch below.
        QTest::addColumn<QString>("kind");
        for (const char* k : {"check box", "selector", "band", "capcode entry", "prompt box", "password", "contrast",
                              "pager menu"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void editsOfEachKindMarkTheCaption() {
        QFETCH(QString, kind);
        MainWindow& w = open();
        // Replaces the whole text of the box and then moves focus to the tab strip, waiting until
        // the box has really lost focus before the marker is checked.
        auto typeInto = [&](QLineEdit* box, const QString& text) {
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            box->selectAll();
            QTest::keyClicks(box, text);
            w.tabStrip()->setFocus();  // leaving the box stores it
            QTRY_VERIFY(!box->hasFocus());
        };
        // undo stays empty for the band and for the typed boxes, so those rows only check that the
        // marker appears.
        std::function<void()> undo;
        if (kind == QLatin1String("check box")) {
            editOneMessageOnly();
            undo = [&] { editOneMessageOnly(); };
        } else if (kind == QLatin1String("selector")) {
            auto* box = c<QComboBox>("baud");
            const int was = box->currentIndex();
            // Picks index 2 unless it is already selected, in which case 1, so the index always
            // changes; undo restores the saved index.
            box->setCurrentIndex(was == 2 ? 1 : 2);
            undo = [box, was] { box->setCurrentIndex(was); };
        } else if (kind == QLatin1String("band")) {
            c<QComboBox>("cboDft")->setCurrentIndex(0);
        } else if (kind == QLatin1String("capcode entry")) {
            w.showPage(WindowPage::FrequencyCodes);
            typeInto(c<QLineEdit>("txtAddr_1"), QStringLiteral("2000"));
        } else if (kind == QLatin1String("prompt box")) {
            w.showPage(WindowPage::Prompts);
            typeInto(c<QLineEdit>("txtPrompt_3"), QStringLiteral("HELLO"));
        } else if (kind == QLatin1String("password")) {
            w.showPage(WindowPage::AlertStatus);
            typeInto(c<QLineEdit>("txtPass"), QStringLiteral("4321"));
        } else if (kind == QLatin1String("contrast")) {
            const int was = w.statusPage()->contrastSlider()->value();
            // Uses the same trick with values 6 and 5, so the slider always moves.
            w.statusPage()->contrastSlider()->setValue(was == 6 ? 5 : 6);
            undo = [&w, was] { w.statusPage()->contrastSlider()->setValue(was); };
        } else if (kind == QLatin1String("pager menu")) {
            auto* box = c<QCheckBox>("chkMenu_2");
            box->setChecked(!box->isChecked());
            undo = [box] { box->setChecked(!box->isChecked()); };
        }
        // QVERIFY2 puts the kind's name into the failure message.
        QVERIFY2(w.isWindowModified(), qPrintable(kind));
        QVERIFY(caption().endsWith(QLatin1Char('*')));
        // Putting the old value back must clear the marker, not just leave it set.
        if (undo) {
            undo();
            QVERIFY(!w.isWindowModified());
            QVERIFY(!caption().endsWith(QLatin1Char('*')));
        }
    }

    // File > New: after the unsaved-edits question, the configuration the window starts with
    // when there is no default.tbl, in no file yet (Save asks for a name).
    void newGivesTheStartConfiguration() {
        makeOtherTable(path("other.tbl"));
        const QByteArray other = readAll(path("other.tbl"));
        MainWindow& w = open();
        // The start image and caption are taken before any file is loaded, so they can be compared
        // with what New produces later.
        const PagerImage start = w.state().image;
        const QString startCaption = caption();
        w.chooseOpenFile = [&] { return path("other.tbl"); };
        // Opens other.tbl and edits it, so New meets unsaved edits in a named file.
        w.actionOpen();
        editOneMessageOnly();
        const PagerImage edited = w.state().image;
        QAction* newAction = w.action(QStringLiteral("actionNew"));
        QVERIFY(newAction);
        // New must be bound to Ctrl+N.
        QCOMPARE(newAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        // Cancel must leave both the edited image and the other.tbl path untouched.
        sink_.saveAnswers = {SaveChoice::Cancel};
        newAction->trigger();
        QCOMPARE(sink_.saveQuestions.size(), 1);
        QVERIFY(w.state().image == edited);
        QCOMPARE(QString::fromStdString(w.state().tablePath), path("other.tbl"));

        // Discard gives the start image: band 130-180MHz, frequency box 1530000, no modified flag,
        // and the caption from start-up without a file name.
        sink_.saveAnswers = {SaveChoice::Discard};
        newAction->trigger();
        QCOMPARE(sink_.saveQuestions.size(), 2);
        QVERIFY(w.state().image == start);
        QCOMPARE(c<QComboBox>("cboDft")->currentText(), QStringLiteral("130-180MHz"));
        QCOMPARE(c<QLineEdit>("txtFreq")->text(), QStringLiteral("1530000"));
        QVERIFY(!w.isWindowModified());
        QCOMPARE(caption(), startCaption);
        QVERIFY(sink_.messages.empty());
        // With no file set, Save must ask for a name. The lambda returns an empty string, and the
        // test then checks that nothing was written: other.tbl keeps its bytes and default.tbl is
        // not created.
        int asked = 0;
        w.chooseSaveFile = [&] {
            ++asked;
            return QString();
        };
        w.actionSave();
        QCOMPARE(asked, 1);
        QCOMPARE(readAll(path("other.tbl")), other);
        QVERIFY(!QFile::exists(path("default.tbl")));
    }

    void captionKeepsItsTextAfterOpenAndSave() {
        makeOtherTable(path("other.tbl"));
        MainWindow& w = open();
        const QString start = caption();
        QVERIFY(!start.isEmpty());
        w.chooseOpenFile = [&] { return path("other.tbl"); };
        w.actionOpen();
        // The caption is the start text plus " - [path]", with a '*' added after the bracket while
        // edits are unsaved.
        QCOMPARE(caption(), start + QStringLiteral(" - [") + path("other.tbl") + QStringLiteral("]"));
        editOneMessageOnly();
        QCOMPARE(caption(), start + QStringLiteral(" - [") + path("other.tbl") + QStringLiteral("]*"));
        w.actionSave();
        QCOMPARE(caption(), start + QStringLiteral(" - [") + path("other.tbl") + QStringLiteral("]"));
    }
};

QTEST_MAIN(UnsavedEditsTest)
#include "tst_unsaved_edits.moc"
#include "core/model/pager_model.h"
