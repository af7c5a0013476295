/*
 * Turns the window's messages and questions into modal Qt message boxes titled with the
 * application name, queues messages while held, and adapts the core's std::string Operator calls
 * onto a sink. HeldMessageSink sits in front of another sink and forwards to it, and
 * WindowOperator forwards to any sink plus optional progress and status callbacks. A question on
 * the held sink first flushes the queued messages, so the operator sees them before the question.
 */
#include "gui/app/message_sink.h"

#include <QApplication>
#include <QMessageBox>

namespace ql480::gui {

namespace {
// Icon::None, and any value the switch does not list, gives a box with no icon.
QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
        case Icon::Information: return QMessageBox::Information;
        case Icon::Exclamation: return QMessageBox::Warning;
        case Icon::Critical: return QMessageBox::Critical;
        case Icon::Question: return QMessageBox::Question;
        case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// An application with no display name set gets "QL480" as the box title.
QString title() {
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("QL480") : name;
}
}  // namespace

void BoxMessageSink::message(const QString& text, Icon icon) {
    QMessageBox box(boxIcon(icon), title(), text, QMessageBox::Ok, parent_);
    box.exec();
}

bool BoxMessageSink::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Yes | QMessageBox::No, parent_);
    // No is the default, so pressing Enter answers No.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

SaveChoice BoxMessageSink::askSaveChanges(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title(), text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    parent_);
    box.setDefaultButton(QMessageBox::Save);
    // Escape maps to Cancel, and so does any result other than Save or Discard, such as closing
    // the box.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save: return SaveChoice::Save;
        case QMessageBox::Discard: return SaveChoice::Discard;
        default: return SaveChoice::Cancel;
    }
}

void HeldMessageSink::release() {
    held_ = false;
    // held_ is cleared first, so later messages go straight through. releasing_ makes a nested
    // release return at once, for example a question asked while a held message is showing; the
    // outer loop then drains the queue.
    if (releasing_ || messages_.empty()) return;
    releasing_ = true;
    if (beforeFirst) beforeFirst();
    // A message given while a held one is up waits for its turn.
    while (!messages_.empty()) {
        // The entry is copied before erasing because erase invalidates it. Messages added while it
        // shows are appended and shown by this same loop, in order.
        const Held next = messages_.front();
        messages_.erase(messages_.begin());
        target_->message(next.text, next.icon);
    }
    releasing_ = false;
}

void HeldMessageSink::message(const QString& text, Icon icon) {
    // While releasing, a new message queues behind the held ones instead of opening on top of
    // them.
    if (held_ || releasing_) messages_.push_back({text, icon});
    else target_->message(text, icon);
}

bool HeldMessageSink::askYesNo(const QString& text) {
    release();
    return target_->askYesNo(text);
}

SaveChoice HeldMessageSink::askSaveChanges(const QString& text) {
    release();
    return target_->askSaveChanges(text);
}

void WindowOperator::message(const std::string& text, Icon icon) {
    sink_->message(QString::fromStdString(text), icon);
}

bool WindowOperator::askYesNo(const std::string& text) { return sink_->askYesNo(QString::fromStdString(text)); }

void WindowOperator::progress(int maximum, int position, ProgressColour colour) {
    if (onProgress) onProgress(maximum, position, colour);
}

void WindowOperator::status(const std::string& text) {
    if (onStatus) onStatus(QString::fromStdString(text));
}

// Runs pending events for at most 50 ms, so long core work keeps the window responsive.
void WindowOperator::pumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

}  // namespace ql480::gui
