// The "Prompts Edit" page of the main window with every control placed: object name, caption, list
// items and tag. Bound controls take their binding, caption and items from the core table.
#include <QGroupBox>
#include <QLabel>

#include "gui/app/main_window.h"
#include "gui/widgets/std_text.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/editor/settings.h"
#include "core/messages.h"

namespace ql480::gui {

namespace {
// A label shows "&&" as one ampersand, as buttons and frames do.
QString labelText(QString s) { return s.replace(QStringLiteral("&&"), QStringLiteral("&")); }
// Builds a QStringList from any iterable of strings, converting each item through qs in order;
// used for the language combo's items.
template <class Array>
QStringList itemList(const Array& items) {
    QStringList l;
    for (const auto& i : items) l << qs(i);
    return l;
}
}  // namespace

// Makes a combo registered under the binding's object name, editable and bound to `b`. Its items
// are the table's, in table order, and its height is fixed at 22.
QComboBox* MainWindow::boundCombo(QWidget* parent, const BoundControl& b, int x, int y, int w) {
    auto* c = bind(editable(reg(new QComboBox(parent), qs(b.objectName()))), b);
    for (const auto& item : b.items) c->addItem(qs(item));
    c->setGeometry(x, y, w, 22);
    return c;
}

// Builds the page's Power Up, Prompts and Alignment groups and the hidden measuring label. The
// prompt boxes, their labels, the alignment and default buttons, and the language and logo combos
// go into members, which refreshPromptsPage, sizePromptBoxes and sizePowerUpBox use later.
void MainWindow::buildPromptsPage(QWidget* page) {
    const auto& boxes = promptBoxes();
    const QFont promptFont(QStringLiteral("DejaVu Sans Mono"), 9);
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        auto* l = reg(new QLabel(labelText(text), parent), name);
        l->setGeometry(x, y, w, h);
        return l;
    };
    auto promptBox = [&](QWidget* parent, int i, int x, int y, int w) {
        promptEntries[i] = editable(reg(new QLineEdit(parent), QStringLiteral("txtPrompt_%1").arg(i)));
        promptEntries[i]->setFont(promptFont);
        // Starting lengths only: sizePromptBoxes and sizePowerUpBox later set each box's maximum
        // length from its limit and the text its record holds.
        promptEntries[i]->setMaxLength(i == kPowerUpBox ? 14 : kPromptBoxWidth);
        promptEntries[i]->setGeometry(x, y, w, 22);
    };

    // Power-up prompt, its alignment, language and logo.
    auto* powerUpGroup = reg(new QGroupBox(QStringLiteral("Power Up"), page), QStringLiteral("fraPowerUp"));
    powerUpGroup->setGeometry(8, 4, 768, 58);
    promptLabels[0] = label(powerUpGroup, QStringLiteral("lblPrompt_0"), qs(boxes[0].label), 12, 25, 110);
    promptBox(powerUpGroup, 0, 124, 22, 190);
    const char* alignCaptions[] = {"Left", "Center", "Right"};
    // Each of the three members holds two buttons of one alignment: index 1 is the Power Up
    // group's button and index 0 is the Alignment group's.
    std::array<QRadioButton*, 2>* aligns[] = {&alignLeftButtons, &alignCentreButtons, &alignRightButtons};
    const char* alignNames[] = {"optLeft", "optCenter", "optRight"};
    for (int a = 0; a < 3; ++a) {
        // A reference into the member array, so the assignment below stores the new button in the
        // member.
        auto*& b = (*aligns[a])[1];
        b = editable(reg(new QRadioButton(QString::fromLatin1(alignCaptions[a]), powerUpGroup),
                QStringLiteral("%1_1").arg(QString::fromLatin1(alignNames[a]))));
        // With auto-exclusivity off, checking one of these buttons does not uncheck the others in
        // the group.
        b->setAutoExclusive(false);
        const int alignX[] = {318, 374, 438};
        const int alignW[] = {54, 62, 56};
        b->setGeometry(alignX[a], 23, alignW[a], 20);
    }
    defaultGreetingButton = editable(reg(new QRadioButton(QStringLiteral("D"), powerUpGroup), QStringLiteral("optDefault_1")));
    defaultGreetingButton->setAutoExclusive(false);
    defaultGreetingButton->setToolTip(QStringLiteral("Load Default"));
    defaultGreetingButton->setGeometry(496, 23, 36, 20);
    label(powerUpGroup, QStringLiteral("lblLng"), QStringLiteral("Language"), 536, 11, 104, 16);
    languageChoice = editable(reg(new QComboBox(powerUpGroup), QStringLiteral("cboLng")));
    languageChoice->addItems(itemList(languageItems()));
    languageChoice->setGeometry(536, 28, 104, 22);
    label(powerUpGroup, QStringLiteral("lblLogo"), QStringLiteral("Logo"), 648, 11, 110, 16);
    // The logo combo is made only when the settings' table has a "cboLogo" control, and then takes
    // its items from that table.
    if (auto b = findBoundControl(state_.settings, "cboLogo")) {
        logoChoice = boundCombo(powerUpGroup, *b, 648, 28, 112);
    }

    // Menu, history and flash-only prompts in two columns.
    auto* promptsGroup = reg(new QGroupBox(QStringLiteral("Prompts"), page), QStringLiteral("fraPrompts"));
    promptsGroup->setGeometry(8, 66, 620, 476);
    // 33 boxes: 1 to 32, then the flash-only box. Entries 0 to 16 fill the left column and the
    // other 16 the right. For example, n = 17 gives column 1, row 0, x = 316, top = 20; n = 16
    // (box 17) gives column 0, top = 20 + 16 * 27 = 452.
    QList<int> order;
    for (int i = 1; i <= 32; ++i) order << i;
    order << kFlashOnlyBox;
    for (int n = 0; n < order.size(); ++n) {
        const int i = order[n];
        const int col = n < 17 ? 0 : 1;
        const int r = n < 17 ? n : n - 17;
        const int x = 10 + col * 306;
        const int top = 20 + r * 27;
        // The label sits 3 pixels lower than its box, and the box starts 130 pixels to the right
        // of the label.
        promptLabels[i] = label(promptsGroup, QStringLiteral("lblPrompt_%1").arg(i), qs(boxes[i].label), x, top + 3, 128);
        promptLabels[i]->setToolTip(qs(boxes[i].toolTip));
        promptBox(promptsGroup, i, x + 130, top, 168);
    }

    // Alignment of the current prompt and "Load Default".
    auto* alignGroup = reg(new QGroupBox(QStringLiteral("Alignment"), page), QStringLiteral("fraAlign"));
    alignGroup->setGeometry(634, 66, 142, 160);
    for (int a = 0; a < 3; ++a) {
        auto*& b = (*aligns[a])[0];
        b = editable(reg(new QRadioButton(QString::fromLatin1(alignCaptions[a]), alignGroup),
                QStringLiteral("%1_0").arg(QString::fromLatin1(alignNames[a]))));
        b->setAutoExclusive(false);
        b->setGeometry(12, 24 + a * 26, 120, 20);
    }
    defaultPromptButton = editable(reg(new QRadioButton(QStringLiteral("Load Default"), alignGroup), QStringLiteral("optDefault")));
    defaultPromptButton->setAutoExclusive(false);
    defaultPromptButton->setToolTip(QStringLiteral("Load Default"));
    // Placed below the three alignment buttons, which take rows at 24, 50 and 76, with an 8-pixel
    // gap: 24 + 78 + 8 = 110.
    defaultPromptButton->setGeometry(12, 24 + 3 * 26 + 8, 120, 20);

    // Hidden measuring label for the prompt box widths.
    promptMeasure = reg(new QLabel(page), QStringLiteral("lblEdLen"));
    promptMeasure->setFont(promptFont);
    promptMeasure->setGeometry(634, 240, 140, 18);
    promptMeasure->hide();
}

}  // namespace ql480::gui
