#pragma once
// What a page tells the window about each control it places: its name and place in window
// order (for the layout), whether Write Mode disables it, and the image field it is bound to.
#include <QString>

#include "core/editor/binding.h"

class QWidget;

namespace ql480::gui {

class PageControls {
public:
    virtual ~PageControls() = default;
    virtual void placeControl(QWidget* control, const QString& name) = 0;
    virtual void editingControl(QWidget* control) = 0;
    virtual void boundControl(QWidget* control, const BoundControl& binding) = 0;
};

}  // namespace ql480::gui
