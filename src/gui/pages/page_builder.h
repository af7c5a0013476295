#pragma once
// Helpers a page uses to place its controls: each control is registered with the window as it
// is made, labels show "&&" as one ampersand.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStringList>

#include "core/editor/settings.h"
#include "gui/pages/page_controls.h"
#include "gui/widgets/std_text.h"

namespace ql480::gui {

// A label shows "&&" as one ampersand, as buttons and frames do.
inline QString labelText(QString s) { return s.replace(QStringLiteral("&&"), QStringLiteral("&")); }

template <class Array>
QStringList itemList(const Array& items) {
    QStringList l;
    for (const auto& i : items) l << qs(i);
    return l;
}

struct PageBuilder {
    PageControls& controls;

    template <class T>
    T* place(T* control, const QString& name) const {
        controls.placeControl(control, name);
        return control;
    }
    template <class T>
    T* editing(T* control) const {
        controls.editingControl(control);
        return control;
    }
    QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) const {
        auto* l = place(new QLabel(labelText(text), parent), name);
        l->setGeometry(x, y, w, h);
        return l;
    }
    // The label beside a bound selector: its caption from the table, named after its setting.
    QLabel* selectorLabel(QWidget* parent, const Setting& row, int x, int y, int w) const {
        return label(parent, qs(row.name) + QStringLiteral("_label"), qs(row.caption), x, y, w);
    }
};

}  // namespace ql480::gui
