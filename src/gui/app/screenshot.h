#pragma once
// Renders the main window's four pages, its two dialogs and the about box to PNG files, for the
// documentation and for checking the look without a person at the screen.
#include <QString>
#include <QStringList>

#include "gui/app/main_window.h"

namespace ql480::gui {

// Shows each page in turn and saves "page-<n>-<name>.png", the function-bit and alert-length
// dialogs ("dialog-function-bits.png", "dialog-alert-lengths.png"), "about.png" and
// "splash.png" in `folder`.
// Returns the files written; empty when the folder cannot be written.
QStringList saveScreenshots(MainWindow& window, const QString& folder);

// What `--screenshot DIR` does: the window opened and shown as start-up opens it with
// `config`, then every picture saved in `folder`.
QStringList renderScreenshots(const MainWindowConfig& config, const QString& folder);

}  // namespace ql480::gui
