#pragma once
// The entry-box pattern of the window: focus in (empty the box or note the current box),
// Enter moves the focus to the background so the entry is committed, type checks after each
// key release, storing on focus out. Focus that only leaves for a message box, a menu or a
// list's pop-up is not a focus change of the entry.
#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;
class QWidget;

namespace ql480::gui {

class EntryPattern : public QObject {
    Q_OBJECT
public:
    // Watches `box`; Enter gives the focus to `commitTarget`.
    EntryPattern(QLineEdit* box, QWidget* commitTarget);

    std::function<void()> gotFocus;
    std::function<void()> keyPress;  // every key press before the box sees it (Enter included)
    std::function<void()> keyUp;     // every key release but Enter's
    std::function<void()> lostFocus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QLineEdit> box_;
    QPointer<QWidget> commitTarget_;
};

}  // namespace ql480::gui
