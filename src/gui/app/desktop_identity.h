#pragma once
// How the desktop knows the window: the name of its menu entry and its icon.
#include <QIcon>
#include <QString>

namespace ql480::gui {

// The menu entry's file name without ".desktop"; also the icon's and the metadata's name.
QString desktopFileName();

// The program's icon at 32, 48, 64 and 128 pixels, drawn from the menu entry's SVG.
QIcon applicationIcon();

// Names the running application: "ql480-programmer" (settings, the command) and the display
// name that titles its windows and message boxes, as the menu entry names it.
void nameApplication();

// Gives the running application the menu entry's name and the icon, so that the window and
// its launcher match. Call once the application object exists.
void setDesktopIdentity();

}  // namespace ql480::gui
