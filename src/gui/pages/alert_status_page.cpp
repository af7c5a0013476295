/*
 * Builds the "Alert & Status" page's controls and keeps them in step with the document's image.
 * build places every control and wires handlers that store each change through document_.edit or
 * editShowing. showImage runs on the document's imageChanged signal when the Options part is
 * named, and copies the image back into the controls under QSignalBlocker, so a refresh does not
 * store the same values again. BoundControls makes and refreshes the switches and selectors the
 * settings table binds. The constructor connects the repaint, but showImage uses controls that
 * only build creates, so build must run before any imageChanged that names Options.
 */
#include "gui/pages/alert_status_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/editor/options.h"
#include "core/editor/settings.h"
#include "core/model/fields.h"
#include "gui/document/configuration_document.h"
#include "gui/editor/alert_lengths_dialog.h"
#include "gui/editor/entry_pattern.h"
#include "gui/pages/bound_controls.h"
#include "gui/pages/page_builder.h"
#include "gui/widgets/snap_slider.h"
#include "gui/widgets/std_text.h"

namespace ql480::gui {

// bound_ is parented to this page, so it lives as long as the page. Edits made through its
// controls report OptionVisibility as touched.
AlertStatusPage::AlertStatusPage(ConfigurationDocument& document, QWidget* parent)
    : QWidget(parent), document_(document), bound_(new BoundControls(document, ImagePart::OptionVisibility, this)) {
    // The two parts are tested separately. A change naming both runs showImage, which calls
    // showVisibility itself, and then runs showVisibility once more.
    connect(&document_, &ConfigurationDocument::imageChanged, this, [this](ImageParts parts) {
        if (parts & ImagePart::Options) showImage();
        if (parts & ImagePart::OptionVisibility) bound_->showVisibility();
    });
}

// Every control goes through place, which registers it with the window by name. Controls the user
// can change also go through editing. The lambdas only shorten the PageBuilder calls. All geometry
// is in fixed pixels relative to the group box.
void AlertStatusPage::build(PageControls& controls, QWidget* commitTarget) {
    const model::PagerModel& pager = document_.state().model();
    const PageBuilder page{controls};
    auto place = [&](auto* control, const QString& name) { return page.place(control, name); };
    auto editing = [&](auto* control) { return page.editing(control); };
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        return page.label(parent, name, text, x, y, w, h);
    };

    // Plain options: the bound check boxes of this page, in the table's order.
    auto* optionsGroup = place(new QGroupBox(QStringLiteral("Pager Options"), this), QStringLiteral("fraOptions"));
    optionsGroup->setGeometry(8, 6, 252, 424);
    // rowsIn returns a std::map keyed by table row, so the switches go down in row order, 22
    // pixels apart. For example, row 3 gets y = 22 + 3 * 22 = 88. Rows that share a row number
    // share one switch.
    for (const auto& [row, rows] : bound_->rowsIn(ControlArea::PagerOptions))
        bound_->makeSwitch(optionsGroup, rows, controls)->setGeometry(12, 22 + row * 22, 232, 20);

    // Selectors.
    auto* selectGroup = place(new QGroupBox(QStringLiteral("Display and Timing"), this), QStringLiteral("fraSelect"));
    selectGroup->setGeometry(266, 6, 252, 424);
    // y is the running top inside the selector group. Each caption adds 18 and each selector adds
    // 27. The first bound caption sits at 20 with its selector at 38, and the next caption sits at
    // 65.
    int y = 20;
    auto row = [&](const QString& labelName, const QString& caption) {
        label(selectGroup, labelName, caption, 12, y, 228);
        y += 18;
    };
    // Each place in the Display and Timing area takes its caption from its first row. The selector
    // is bound to all the rows sharing that place.
    for (const auto& [_, rows] : bound_->rowsIn(ControlArea::DisplayTiming)) {
        page.selectorLabel(selectGroup, *rows.front(), 12, y, 228);
        y += 18;
        bound_->makeSelector(selectGroup, rows, controls)->setGeometry(12, y, 228, 22);
        y += 27;
    }
    row(QStringLiteral("lblSLC"), qs(settingLabel(pager, "slc")));
    lockoutChoice_ = editing(place(new QComboBox(selectGroup), QStringLiteral("cboSLC")));
    // The lockout items come from the table's "slc" row. The pointer findSetting returns is used
    // unchecked, so the row has to exist. The same holds for "orc", "tone" and "zoom" below.
    lockoutChoice_->addItems(itemList(findSetting(pager, "slc")->choices));
    lockoutChoice_->setGeometry(12, y, 228, 22);
    y += 27;
    row(QStringLiteral("lblORC"), qs(settingLabel(pager, "orc")));
    outOfServiceChoice_ = editing(place(new QComboBox(selectGroup), QStringLiteral("cboORC")));
    outOfServiceChoice_->addItems(itemList(findSetting(pager, "orc")->choices));
    outOfServiceChoice_->setGeometry(12, y, 228, 22);
    y += 27;
    row(QStringLiteral("lblPass"), qs(settingLabel(pager, "password")));
    passwordEntry_ = editing(place(new QLineEdit(selectGroup), QStringLiteral("txtPass")));
    passwordEntry_->setGeometry(12, y, 80, 22);
    y += 27;
    // Pager menu, tone and zoom.
    auto* menuGroup = place(new QGroupBox(QStringLiteral("Menu Of Pager"), this), QStringLiteral("fraMenu"));
    menuGroup->setGeometry(524, 6, 252, 216);
    // There are seven menu check boxes, named chkMenu_0 to chkMenu_6 and placed 23 pixels apart. A
    // checked box means the menu item is disabled, as applyMenuCheck reads it.
    for (int k = 0; k < 7; ++k) {
        menuChecks_[k] = editing(place(new QCheckBox(qs(menuItems()[k]), menuGroup), QStringLiteral("chkMenu_%1").arg(k)));
        menuChecks_[k]->setGeometry(12, 22 + k * 23, 232, 20);
    }
    toneChoice_ = editing(place(new QComboBox(menuGroup), QStringLiteral("cboTone")));
    const auto& tones = findSetting(pager, "tone")->choices;
    // Each tone item carries the matching entry of toneItemData as its data. The handler below
    // stores the item index, not that data.
    for (std::size_t n = 0; n < tones.size(); ++n) toneChoice_->addItem(qs(tones[n]), toneItemData()[n]);
    toneChoice_->setGeometry(12, 186, 110, 22);
    // Tone and zoom start hidden. showImage and applyMenuCheck show them when the table's offered
    // rule says so.
    toneChoice_->hide();
    zoomChoice_ = editing(place(new QComboBox(menuGroup), QStringLiteral("cboZoom")));
    const auto& zooms = findSetting(pager, "zoom")->choices;
    for (std::size_t n = 0; n < zooms.size(); ++n) zoomChoice_->addItem(qs(zooms[n]), static_cast<int>(n));
    zoomChoice_->setGeometry(130, 186, 110, 22);
    zoomChoice_->hide();

    // Screen contrast.
    auto* contrastGroup = place(new QGroupBox(qs(settingLabel(pager, "contrast")), this), QStringLiteral("fraContrast"));
    contrastGroup->setGeometry(524, 228, 252, 62);
    contrastSlider_ = place(new SnapSlider(contrastGroup), QStringLiteral("Slider1"));
    contrastSlider_->setGeometry(12, 26, 136, 22);
    // The slider starts at 4 and the value label at "4" until showImage reads the contrast from
    // the image.
    contrastSlider_->setMin(kContrastMin);
    contrastSlider_->setMax(kContrastMax);
    contrastSlider_->setValue(4);
    contrastSlider_->setSliderWidth(150);
    contrastValue_ = label(contrastGroup, QStringLiteral("lblValue"), QStringLiteral("4"), 158, 28, 22);
    contrastLabel_ = label(contrastGroup, QStringLiteral("lblContrast"), QStringLiteral("Screen"), 184, 24, 60, 24);
    {
        // The "Screen" caption is bold. Its text colour is the grey level the contrast handler
        // gets back from the document.
        QFont f = contrastLabel_->font();
        f.setBold(true);
        contrastLabel_->setFont(f);
    }

    // Battery gauge levels, high first.
    auto* batteryGroup = place(new QGroupBox(QStringLiteral("Battery Gauge"), this), QStringLiteral("fraBattery"));
    batteryGroup->setGeometry(524, 296, 252, 98);
    // The captions are indexed by level: 0 is low, 1 is medium, 2 is high.
    const char* batteryLabels[] = {"Battery Gauge Level-Low", "Battery Gauge Level-Med", "Battery Gauge Level-High"};
    y = 20;
    // The loop runs 2, 1, 0 so that High is placed on top. With y starting at 20 and stepping 25,
    // High sits at 20, Medium at 45 and Low at 70. Each selector keeps its level index k, which
    // the handler passes to applyBatteryLevel.
    for (int k : {2, 1, 0}) {
        label(batteryGroup, QStringLiteral("lblBatLev_%1").arg(k), QString::fromLatin1(batteryLabels[k]), 12, y + 3, 150);
        batteryLevelChoices_[k] = editing(place(new QComboBox(batteryGroup), QStringLiteral("cboBatLev_%1").arg(k)));
        const auto& items = batteryItems();
        const auto& data = batteryItemData();
        for (std::size_t n = 0; n < items.size(); ++n) batteryLevelChoices_[k]->addItem(qs(items[n]), data[n]);
        batteryLevelChoices_[k]->setGeometry(166, y, 76, 22);
        y += 25;
    }

    alertLengthsButton_ = editing(place(new QPushButton(QStringLiteral("Alert Length Select"), this), QStringLiteral("cmdAlert")));
    alertLengthsButton_->setGeometry(524, 400, 252, 30);

    // Status table.
    auto* statusGroup = place(new QGroupBox(QStringLiteral("Message Type Status( PG:Personal && Group     M:Mail Drop )"), this),
                              QStringLiteral("fraStatus"));
    statusGroup->setGeometry(8, 436, 768, 100);
    label(statusGroup, QStringLiteral("lblLengthRow"), QStringLiteral("Alert Length"), 10, 46, 100);
    label(statusGroup, QStringLiteral("lblMemoryRow"), QStringLiteral("Memory(KB)"), 10, 72, 100);
    // Column c starts at x = 112 + 40 * c and is 36 wide. Column 0 is PG, and mail drop F in
    // column 15 starts at 112 + 600 = 712.
    const int colW = 40;
    auto cell = [&](const QString& name, const QString& text, int col, int top) {
        auto* l = label(statusGroup, name, text, 112 + col * colW, top, colW - 4, 20);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    cell(QStringLiteral("lblPersonal"), QStringLiteral("PG"), 0, 20);
    for (int m = 0; m < 15; ++m) {
        // The mail drop number is written in upper-case hexadecimal. m = 9 gives "MA" and m = 14
        // gives "MF".
        const QString text = QStringLiteral("M") + QString::number(m + 1, 16).toUpper();
        cell(QStringLiteral("lblMail_%1").arg(m), text, m + 1, 20);
    }
    // There are 16 value cells per row. Index 0 is personal and group, and 1 to 15 are the mail
    // drops, lined up under the headers above.
    for (int k = 0; k < 16; ++k) {
        alertLengthLabels_[k] = cell(QStringLiteral("lblLength_%1").arg(k), QString(), k, 46);
        alertMemoryLabels_[k] = cell(QStringLiteral("lblMemory_%1").arg(k), QString(), k, 72);
        alertLengthLabels_[k]->setStyleSheet(QStringLiteral("background: white;"));
        alertMemoryLabels_[k]->setStyleSheet(QStringLiteral("background: white;"));
    }
    // showImage only writes a memory cell when alertStatus supplies a value for it. This text
    // therefore stays unless memory[15] is filled.
    alertMemoryLabels_[15]->setText(QStringLiteral("02"));  // no image byte feeds mail drop F's memory

    // Handlers. The selectors below show what they stored: the edit changes nothing else on the pages.
    connect(alertLengthsButton_, &QPushButton::clicked, this, &AlertStatusPage::openAlertLengths);
    for (int k = 0; k < 3; ++k) {
        // k is captured by value, so each selector stores its own level.
        connect(batteryLevelChoices_[k], &QComboBox::currentIndexChanged, this, [this, k] {
            const int item = batteryLevelChoices_[k]->currentIndex();
            // The index is -1 when the selector has no current item, and then nothing is stored.
            if (item < 0) return;
            // A level out of order is stored all the same; the warning comes with the outcome.
            document_.edit({}, [&](Editing e) { return ql480::applyBatteryLevel(e.image, k, item); });
        });
    }
    // A toggle of any box runs one handler, which reads all seven boxes again. The rule always
    // gets the whole disabled set.
    for (int k = 0; k < 7; ++k) connect(menuChecks_[k], &QCheckBox::toggled, this, &AlertStatusPage::applyMenuCheck);
    // Connects a selector to one apply rule that takes the image and the item index. The edit
    // names no touched parts, and an index of -1 stores nothing.
    auto selector = [this](QComboBox* choice, Outcome (*rule)(PagerImage&, int)) {
        connect(choice, &QComboBox::currentIndexChanged, this, [this, choice, rule] {
            const int item = choice->currentIndex();
            if (item >= 0) document_.edit({}, [&](Editing e) { return rule(e.image, item); });
        });
    };
    selector(toneChoice_, &ql480::applyToneChoice);
    selector(zoomChoice_, &ql480::applyZoomChoice);
    selector(lockoutChoice_, &ql480::applyLockoutChoice);
    selector(outOfServiceChoice_, &ql480::applyOutOfServiceChoice);
    {
        // Taking the focus empties the entry, so typing starts blank. Each key release stores the
        // text. Leaving the entry shows Options again, and showImage then writes the stored
        // password back into the now unfocused entry.
        auto* p = new EntryPattern(passwordEntry_, commitTarget);
        p->gotFocus = [this] { passwordEntry_->clear(); };
        p->keyUp = [this] { storePassword(); };
        p->lostFocus = [this] { document_.showAgain(ImagePart::Options); };
    }
    connect(contrastSlider_, &SnapSlider::valueChanged, this, [this] {
        // setContrast returns the grey level for the "Screen" caption. The value label is built
        // from the slider, not from the image.
        const int grey = document_.setContrast(contrastSlider_->value());
        contrastValue_->setText(qs(contrastText(contrastSlider_->value())));
        contrastLabel_->setStyleSheet(QStringLiteral("color: rgb(%1,%1,%1);").arg(grey));
    });
}

void AlertStatusPage::openAlertLengths() {
    // The dialog edits the document's image modally. Each change it reports goes to dialogEdited
    // with the Options part, which brings this page's refresh.
    AlertLengthsDialog dialog(document_.state().image, [this](const Outcome& o) { document_.dialogEdited(o, ImagePart::Options); },
                              window());
    dialog.exec();
}

void AlertStatusPage::applyMenuCheck() {
    // A checked box means the item is disabled, so the array is the boxes' checked states in menu
    // order.
    std::array<bool, 7> disabled{};
    for (int k = 0; k < 7; ++k) disabled[k] = menuChecks_[k]->isChecked();
    // editShowing gets back the parts to show again. An empty set means the rule refused the
    // change, and then the zoom selector is left as it is.
    const ImageParts changed = document_.editShowing([&](Editing e) -> ImageParts {
        if (!ql480::applyMenuCheck(e, disabled)) return {};  // events suppressed
        return ImagePart::Options;
    });
    if (!changed) return;
    // The zoom selector follows its switch here only, not on a refresh.
    zoomChoice_->setVisible(findSetting(document_.state().model(), "zoom")->offered(document_.state()));  // the settings table decides
}

// Runs on every key release. When the outcome refuses the text, the entry is given the stored
// password again and keeps the focus, so the user stays in it.
void AlertStatusPage::storePassword() {
    const std::string typed = passwordEntry_->text().toStdString();
    const Outcome o = document_.edit({}, [&](Editing e) { return ql480::passwordEntryTyped(e.image, typed); });
    if (o) return;
    passwordEntry_->setText(qs(passwordText(document_.image())));
    passwordEntry_->setFocus(Qt::OtherFocusReason);
}

void AlertStatusPage::showImage() {
    const PagerImage& image = document_.image();
    // Sequential lockout and out-of-service control.
    {
        // The blockers keep setCurrentIndex from running the selectors' handlers, which would
        // store the shown value back as a new edit.
        const QSignalBlocker a(lockoutChoice_), b(outOfServiceChoice_);
        lockoutChoice_->setCurrentIndex(lockoutItem(image));
        outOfServiceChoice_->setCurrentIndex(outOfServiceItem(image));
    }
    // The switches: "Frequency Modification Enable" follows the frequency-lock bit the
    // frequency rules set.
    bound_->showSwitchValues();
    bound_->showVisibility();
    // Contrast.
    {
        // The slider's valueChanged handler stores the (range-limited) value, as for a move.
        contrastSlider_->setValue(fields::contrast.get(document_.image()));
        const int grey = contrastGreyRefresh(fields::contrast.get(document_.image()));  // as the handler left it
        contrastLabel_->setStyleSheet(QStringLiteral("color: rgb(%1,%1,%1);").arg(grey));
        // The label reads the slider rather than the image, so it shows the value the slider holds
        // after its range limit.
        contrastValue_->setText(qs(contrastText(contrastSlider_->value())));
    }
    // Pager menu; the tone selector is offered while "Set Alert Disable" is checked. The zoom
    // selector follows its switch only when that is clicked.
    if (auto menu = disabledMenuItems(image)) {
        for (int k = 0; k < 7; ++k) {
            const QSignalBlocker block(menuChecks_[k]);
            menuChecks_[k]->setChecked((*menu)[k]);
        }
        toneChoice_->setVisible(findSetting(document_.state().model(), "tone")->offered(document_.state()));  // the settings table decides
    }
    // Password (not while it is being typed), battery levels, alert lengths, tone and zoom.
    try {
        // The entry is skipped while it has the focus, so a refresh caused by a stored key does
        // not overwrite the text being typed.
        if (!passwordEntry_->hasFocus()) passwordEntry_->setText(qs(passwordText(image)));
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
    try {
        for (int k = 0; k < 3; ++k) {
            const QSignalBlocker block(batteryLevelChoices_[k]);
            // A level with no matching item leaves that selector's current index as it was.
            if (auto item = batteryLevelItem(image, k)) batteryLevelChoices_[k]->setCurrentIndex(*item);
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
    try {
        const AlertStatus alert = alertStatus(image);
        for (int k = 0; k < 16; ++k) {
            // Cells with no value keep their previous text. This includes the blank text the cells
            // start with in build.
            if (alert.length[k]) alertLengthLabels_[k]->setText(qs(*alert.length[k]));
            if (alert.memory[k]) alertMemoryLabels_[k]->setText(qs(*alert.memory[k]));
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
    {
        const QSignalBlocker a(toneChoice_), b(zoomChoice_);
        // The tone selector is set only when toneItem finds an item, while the zoom selector is
        // always set.
        if (auto tone = toneItem(image)) toneChoice_->setCurrentIndex(*tone);
        zoomChoice_->setCurrentIndex(zoomItem(image));
    }
}

}  // namespace ql480::gui
