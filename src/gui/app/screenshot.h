#pragma once
// Renders the main window's four pages, its two dialogs and the about box to PNG files, for the
// documentation and for checking the look without a person at the screen.
#include <QString>
#include <QStringList>

namespace ql480::gui {

class MainWindow;

// Shows each page in turn and saves "page-<n>-<name>.png", the function-bit and alert-length
// dialogs ("dialog-function-bits.png", "dialog-alert-lengths.png"), "about.png" and
// "splash.png" in `folder`.
// Returns the files written; empty when the folder cannot be written.
QStringList saveScreenshots(MainWindow& window, const QString& folder);

}  // namespace ql480::gui
