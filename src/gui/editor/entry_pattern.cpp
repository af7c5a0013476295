/*
 * Filters one entry box's events to call the hooks a page sets, and turns Enter into a focus move
 * so that the box's focus-out hook stores the text.
 */
#include "gui/editor/entry_pattern.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ql480::gui {

namespace {
bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }
// A window switch (message box) or a pop-up (menu, list) takes the focus only for a moment.
bool realFocusChange(const QFocusEvent* focus) {
    return focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason;
}
}  // namespace

EntryPattern::EntryPattern(QLineEdit* box, QWidget* commitTarget)
    : QObject(box), box_(box), commitTarget_(commitTarget) {
    box->installEventFilter(this);
}

bool EntryPattern::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other object, or events after the box is gone, pass through untouched.
    if (watched != box_) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            if (gotFocus && realFocusChange(static_cast<QFocusEvent*>(event))) gotFocus();
            break;
        case QEvent::FocusOut:
            if (lostFocus && realFocusChange(static_cast<QFocusEvent*>(event))) lostFocus();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (keyPress) keyPress();
            if (isEnter(key)) {
                // Moving the focus away sends the box a FocusOut with OtherFocusReason, which
                // counts as a real change, so lostFocus stores the entry.
                if (commitTarget_) commitTarget_->setFocus(Qt::OtherFocusReason);
                return true;  // the box never sees Enter
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter's release is swallowed too, pairing with its press. Auto-repeated releases
            // call no keyUp, so a held key is checked once when it is let go.
            if (isEnter(key)) return true;
            if (!key->isAutoRepeat() && keyUp) keyUp();
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace ql480::gui
