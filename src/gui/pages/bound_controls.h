#pragma once
// The switches and selectors a page makes from the settings table's rows bound to one image
// field: each control shows its row's field, stores through its row's rule and is shown as its
// row's visibility rule says. Two rows on one place share a control, the one the site's
// settings offer being in effect.
#include <QObject>
#include <map>
#include <vector>

#include "core/editor/settings.h"
#include "gui/document/configuration_document.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace ql480::gui {

class PageControls;

class BoundControls : public QObject {
    Q_OBJECT
public:
    // Edits made through the controls report `touched` as changed.
    BoundControls(ConfigurationDocument& document, ImageParts touched, QObject* parent);

    // The table's rows in `area`, by their row in it; rows sharing a row in table order.
    std::map<int, std::vector<const Setting*>> rowsIn(ControlArea area) const;

    // The control of the rows sharing one place: a check box (caption from the row) or a
    // selector (items from the row), named after the row in effect, registered with the window
    // as an editing control and connected to the rows' store.
    QCheckBox* makeSwitch(QWidget* parent, const std::vector<const Setting*>& rows, PageControls& controls);
    QComboBox* makeSelector(QWidget* parent, const std::vector<const Setting*>& rows, PageControls& controls);

    // The row in effect for a control of this page; nullptr for another control.
    const Setting* rowOf(const QWidget* control) const;
    // The controls in the order they were made.
    std::vector<QWidget*> controls() const;

    // Each control's value from its field, in the order they were made. False at a field
    // outside the image or a selector value with no item: the later controls keep theirs.
    bool showValues();
    // The check boxes' values alone.
    void showSwitchValues();
    // Shows or hides each control whose row has a visibility rule.
    void showVisibility();
    // Captions and names from the rows in effect under the site's settings.
    void showCaptions();

private:
    struct Bound {
        QWidget* control;
        std::vector<const Setting*> rows;
    };
    const Setting* inEffect(const Bound& b) const;
    void store(const Bound& b, int value);

    ConfigurationDocument& document_;
    ImageParts touched_;
    std::vector<Bound> bound_;
};

}  // namespace ql480::gui
