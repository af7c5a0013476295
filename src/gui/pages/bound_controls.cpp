/*
 * Holds the page's table-bound controls, each paired with the one or more settings rows that share
 * its place. inEffect picks the row that applies now: the first row the site's settings offer, or
 * else the first row. Making a control appends it to bound_ and captures its index for the
 * handler. store edits through the row in effect, reporting touched_ as the changed parts. The
 * show methods walk bound_ in the order the controls were made and set values under signal
 * blockers.
 */
#include "gui/pages/bound_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include "core/editor/binding.h"
#include "gui/pages/page_controls.h"
#include "gui/widgets/std_text.h"

namespace ql480::gui {

BoundControls::BoundControls(ConfigurationDocument& document, ImageParts touched, QObject* parent)
    : QObject(parent), document_(document), touched_(touched) {}

// Only rows that have a control kind and whose place is in area are kept. They are grouped by
// place.row, the std::map sorts the groups by row, and each vector keeps table order.
std::map<int, std::vector<const Setting*>> BoundControls::rowsIn(ControlArea area) const {
    std::map<int, std::vector<const Setting*>> rows;
    for (const Setting& s : settingsTable(document_.state().model()))
        if (s.control != ControlKind::None && s.place.area == area) rows[s.place.row].push_back(&s);
    return rows;
}

// Returns the first offered row, or falls back to the first row, so every Bound needs at least one
// row.
const Setting* BoundControls::inEffect(const Bound& b) const {
    for (const Setting* s : b.rows)
        if (offeredIn(*s, document_.state())) return s;
    return b.rows.front();
}

void BoundControls::store(const Bound& b, int value) {
    // The row is chosen when the value is stored, not when the control is made. A change in the
    // site's settings after build therefore stores through the new row.
    const Setting* row = inEffect(b);
    document_.edit(touched_, [&](Editing e) { return row->store(e, value); });
}

QCheckBox* BoundControls::makeSwitch(QWidget* parent, const std::vector<const Setting*>& rows, PageControls& controls) {
    auto* box = new QCheckBox(parent);
    bound_.push_back({box, rows});
    const Setting* row = inEffect(bound_.back());
    box->setText(qs(row->caption));
    controls.placeControl(box, qs(row->name));
    controls.editingControl(box);
    // The index is captured rather than a reference because a later push_back may reallocate
    // bound_. The index stays valid, and the stored value is 1 for checked and 0 for unchecked.
    const std::size_t at = bound_.size() - 1;
    connect(box, &QCheckBox::toggled, this, [this, at, box] { store(bound_[at], box->isChecked() ? 1 : 0); });
    return box;
}

QComboBox* BoundControls::makeSelector(QWidget* parent, const std::vector<const Setting*>& rows, PageControls& controls) {
    auto* choice = new QComboBox(parent);
    bound_.push_back({choice, rows});
    const Setting* row = inEffect(bound_.back());
    controls.placeControl(choice, qs(row->name));
    controls.editingControl(choice);
    // The items come from the row in effect at build time. showCaptions renames the control later
    // but does not refill these items.
    for (const auto& item : row->choices) choice->addItem(qs(item));
    const std::size_t at = bound_.size() - 1;
    connect(choice, &QComboBox::currentIndexChanged, this, [this, at, choice] {
        const int item = choice->currentIndex();
        if (item >= 0) store(bound_[at], item);
    });
    return choice;
}

const Setting* BoundControls::rowOf(const QWidget* control) const {
    for (const Bound& b : bound_)
        if (b.control == control) return inEffect(b);
    return nullptr;
}

std::vector<QWidget*> BoundControls::controls() const {
    std::vector<QWidget*> out;
    for (const Bound& b : bound_) out.push_back(b.control);
    return out;
}

// Check boxes are updated only for check field kinds and selectors only for combo kinds; other
// kinds are skipped. A value with no item stops the walk: a value of 5 in a four-item selector
// returns false and leaves the later controls as they were.
bool BoundControls::showValues() {
    for (const Bound& b : bound_) {
        const FieldTag& field = inEffect(b)->field;
        try {
            const int v = shownValue(document_.image(), field);
            if (auto* box = qobject_cast<QCheckBox*>(b.control)) {
                if (field.kind != FieldKind::Chk && field.kind != FieldKind::ChkN && field.kind != FieldKind::ChkSource)
                    continue;
                const QSignalBlocker block(box);
                box->setChecked(v == 1);
            } else if (auto* choice = qobject_cast<QComboBox*>(b.control)) {
                // The logo selector shows what the language and logo rules left (its page shows it).
                if (field.kind != FieldKind::Cbo && field.kind != FieldKind::CboBaud) continue;
                if (v < 0 || v >= choice->count()) return false;  // a value with no item: the refresh stops here
                const QSignalBlocker block(choice);
                choice->setCurrentIndex(v);
            }
        } catch (const ImageError&) {
            return false;  // a field outside the image
        }
    }
    return true;
}

// Unlike showValues, this does not check the field kind of each box. The first ImageError ends the
// walk.
void BoundControls::showSwitchValues() {
    for (const Bound& b : bound_) {
        auto* box = qobject_cast<QCheckBox*>(b.control);
        if (!box) continue;
        try {
            const int v = shownValue(document_.image(), inEffect(b)->field);
            const QSignalBlocker block(box);
            box->setChecked(v == 1);
        } catch (const ImageError&) {
            // A field outside the image ends this step; the image's check code tells.
            return;
        }
    }
}

void BoundControls::showVisibility() {
    for (const Bound& b : bound_) {
        const Setting* row = inEffect(b);
        // A control whose row has no visibility rule keeps whatever visibility it has.
        if (row->visible) b.control->setVisible(row->visible(document_.state()));
    }
}

void BoundControls::showCaptions() {
    for (const Bound& b : bound_) {
        const Setting* row = inEffect(b);
        // The object name follows the row in effect, so looking a control up by name finds the
        // current row's name.
        b.control->setObjectName(qs(row->name));
        if (auto* box = qobject_cast<QCheckBox*>(b.control)) box->setText(qs(row->caption));
    }
}

}  // namespace ql480::gui
