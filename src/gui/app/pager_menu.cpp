// Pager menu of the main window. The transfer window is opened from here; until the link is
// wired these commands commit the entry being edited and report the request.
#include <QCoreApplication>

#include "app/main_window.h"
#include "editor/layout.h"

namespace ql480::gui {

namespace {
// Moves the focus to the tab strip so that a pending entry is validated; false when the
// entry was refused (the command then does nothing).
bool commitEntry(Form1& w) {
    if (auto* strip = w.picTabBack()) strip->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (w.state().entryRejected) {
        w.state().entryRejected = false;
        return false;
    }
    return true;
}
}  // namespace

void Form1::mnuEntire_Click() {
    if (!commitEntry(*this)) return;
    emit pagerCommandRequested(QStringLiteral("Read"));
}

void Form1::mnuEB_Click() {
    if (!commitEntry(*this)) return;
    emit pagerCommandRequested(QStringLiteral("Write"));
}

void Form1::mnuEB1_Click() {
    if (!commitEntry(*this)) return;
    emit pagerCommandRequested(QStringLiteral("Verfy"));
}

void Form1::mnuFirmware_Click() { emit pagerCommandRequested(QStringLiteral("Firmware")); }

}  // namespace ql480::gui
