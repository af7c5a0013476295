/*
 * Gives the application its desktop identity: its name, display name, desktop file name and window
 * icon, built from bundled PNGs at four sizes.
 */
#include "gui/app/desktop_identity.h"

#include <QApplication>
#include <QGuiApplication>

#include "core/messages.h"

namespace ql480::gui {

QString desktopFileName() { return QStringLiteral(QL480_APP_ID); }

QIcon applicationIcon() {
    QIcon icon;
    // Each file is added with its own QSize so Qt can pick the closest size for each use.
    for (int size : {32, 48, 64, 128}) icon.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

void nameApplication() {
    QGuiApplication::setApplicationName(QStringLiteral("ql480-programmer"));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(msg::kProgramDisplayName));
}

void setDesktopIdentity() {
    QGuiApplication::setDesktopFileName(desktopFileName());
    QApplication::setWindowIcon(applicationIcon());
}

}  // namespace ql480::gui
