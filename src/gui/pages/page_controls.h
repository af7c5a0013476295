#pragma once
// What a page tells the window about each control it places: its name and place in window
// order (for the layout), and whether Write Mode disables it.
#include <QString>

class QWidget;

namespace ql480::gui {

class PageControls {
public:
    virtual ~PageControls() = default;
    virtual void placeControl(QWidget* control, const QString& name) = 0;
    virtual void editingControl(QWidget* control) = 0;
};

}  // namespace ql480::gui
