#pragma once
// Operator input for the window tests: typing into entry boxes, choosing list items through
// the open list, clicking check and option buttons where a person would, and running a modal
// dialog's part of a test while its own event loop runs.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace ql480::gui::testing {

// Clicks into the box (which empties or marks it as its pattern says), clears what is left
// and types `text`. Enter is not pressed.
inline void typeInto(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

// Opens the list, moves to `text` with the arrow keys and takes it with Enter. False when the
// item does not exist or the choice did not reach the box.
[[nodiscard]] inline bool choose(QComboBox* combo, const QString& text) {
    const int target = combo->findText(text);
    if (target < 0) return false;
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    if (!QTest::qWaitFor([&] { return view->isVisible(); }, 2000)) return false;
    int row = view->currentIndex().row();
    if (row < 0) {
        QTest::keyClick(view, Qt::Key_Home);
        row = view->currentIndex().row();
    }
    const Qt::Key key = target > row ? Qt::Key_Down : Qt::Key_Up;
    for (int n = 0; n < std::abs(target - row); ++n) QTest::keyClick(view, key);
    QTest::keyClick(view, Qt::Key_Return);
    const bool closed = QTest::qWaitFor([&] { return !view->isVisible(); }, 2000);
    return closed && combo->currentIndex() == target;
}

// A click on the button's indicator (a check box's label may end well before its width).
inline void clickButton(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
}

// Runs `act` once the modal dialog of type D is open (from a click that opens it), then
// closes the dialog if `act` left it open. Returns whether the dialog appeared.
template <class D>
bool whileModal(const std::function<void()>& open, const std::function<void(D&)>& act) {
    bool seen = false;
    QObject guard;  // a timer still pending when this returns is dropped with it
    QTimer::singleShot(0, &guard, [&] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        act(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    open();
    return seen;
}

}  // namespace ql480::gui::testing
