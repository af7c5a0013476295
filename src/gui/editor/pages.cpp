// The four pages of the main window with every control placed: object name, caption, list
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
template <class Array>
QStringList itemList(const Array& items) {
    QStringList l;
    for (const auto& i : items) l << qs(i);
    return l;
}
}  // namespace

QCheckBox* MainWindow::boundCheck(QWidget* parent, const BoundControl& b, int x, int y, int w) {
    auto* c = bind(editable(reg(new QCheckBox(qs(b.caption), parent), qs(b.objectName()))), b);
    c->setGeometry(x, y, w, 20);
    return c;
}

QComboBox* MainWindow::boundCombo(QWidget* parent, const BoundControl& b, int x, int y, int w) {
    auto* c = bind(editable(reg(new QComboBox(parent), qs(b.objectName()))), b);
    for (const auto& item : b.items) c->addItem(qs(item));
    c->setGeometry(x, y, w, 22);
    return c;
}

void MainWindow::buildFreqCodesPage(QWidget* page) {
    const SiteSettings& site = state_.settings;
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        auto* l = reg(new QLabel(labelText(text), parent), name);
        l->setGeometry(x, y, w, h);
        return l;
    };

    // Frequency.
    auto* frequencyGroup = reg(new QGroupBox(QStringLiteral("Frequency"), page), QStringLiteral("fraFreq"));
    frequencyGroup->setGeometry(8, 6, 372, 264);
    label(frequencyGroup, QStringLiteral("lblBand"), QStringLiteral("Band"), 12, 28, 100);
    bandChoice = editable(reg(new QComboBox(frequencyGroup), QStringLiteral("cboDft")));
    bandChoice->addItems(itemList(bandItems()));
    bandChoice->setGeometry(140, 25, 200, 22);
    label(frequencyGroup, QStringLiteral("lblFreq"), QStringLiteral("Frequency"), 12, 60, 100);
    frequencyEntry = editable(reg(new QLineEdit(frequencyGroup), QStringLiteral("txtFreq")));
    frequencyEntry->setMaxLength(kFreqEntryMaxLength);
    frequencyEntry->setGeometry(140, 57, 90, 22);
    label(frequencyGroup, QStringLiteral("lblHz"), QStringLiteral("00Hz"), 234, 60, 40);
    channelStepLabel = label(frequencyGroup, QStringLiteral("lblStep"), QStringLiteral("Channel Step"), 12, 92, 120);
    // channelStepChoice (band 2) and rohsStepChoice (band 3) share one place.
    channelStepChoice = editable(reg(new QComboBox(frequencyGroup), QStringLiteral("cboChannel_0")));
    channelStepChoice->addItems(itemList(stepItems()));
    channelStepChoice->setGeometry(140, 89, 110, 22);
    rohsStepChoice = editable(reg(new QComboBox(frequencyGroup), QStringLiteral("cboRoHS")));
    rohsStepChoice->addItems(itemList(stepItems()));
    rohsStepChoice->setGeometry(140, 89, 110, 22);
    rohsStepChoice->hide();

    auto* pllGroup = reg(new QGroupBox(QStringLiteral("PLL"), frequencyGroup), QStringLiteral("picPLL"));
    pllGroup->setGeometry(12, 126, 348, 126);
    const char* captions[] = {"BFreq:", "PLL-R:", "PLL-N:", "Incd:", "Channel:"};
    const char* names[] = {"lblBfreq", "lblPLLR", "lblPLLN", "lblINCD", "lblCHANNEL"};
    QLabel** values[] = {&baseFrequencyValue, &pllRValue, &pllNValue, &incrementValue, &channelValue};
    for (int i = 0; i < 5; ++i) {
        const int col = i < 3 ? 0 : 1;
        const int row = i < 3 ? i : i - 3;
        const int x = 12 + col * 172;
        const int y = 24 + row * 30;
        label(pllGroup, QStringLiteral("lblPllCaption_%1").arg(i), QString::fromLatin1(captions[i]), x, y, 62);
        *values[i] = label(pllGroup, QString::fromLatin1(names[i]), QString(), x + 64, y, 96);
        (*values[i])->setFrameShape(QFrame::StyledPanel);
        (*values[i])->setStyleSheet(QStringLiteral("background: white;"));
    }

    // Signal.
    auto* signalGroup = reg(new QGroupBox(QStringLiteral("Signal"), page), QStringLiteral("fraSignal"));
    signalGroup->setGeometry(8, 278, 372, 118);
    int y = 24;
    for (int index : {kBaudControlIndex, 0, 5}) {
        auto b = findBoundControl(site, "cboCtl", index);
        if (!b) continue;
        label(signalGroup, QStringLiteral("lblCboCtl_%1").arg(index), qs(b->label), 12, y + 3, 180);
        optionChoices[index] = boundCombo(signalGroup, *b, 200, y, 140);
        y += 30;
    }

    // Auto increase.
    auto* autoIncreaseGroup = reg(new QGroupBox(QStringLiteral("Auto Increase 1 After Write"), page), QStringLiteral("fraAuto"));
    autoIncreaseGroup->setGeometry(8, 404, 372, 80);
    autoIncrease1Box = editable(reg(new QCheckBox(QStringLiteral("1st Capcode Auto Increase"), autoIncreaseGroup), QStringLiteral("optAuto1")));
    autoIncrease1Box->setGeometry(12, 24, 340, 20);
    autoIncrease2Box = editable(reg(new QCheckBox(QStringLiteral("2nd Capcode Auto Increase"), autoIncreaseGroup), QStringLiteral("optAuto2")));
    autoIncrease2Box->setGeometry(12, 50, 340, 20);
    autoIncrease1Box->setToolTip(QString::fromUtf8(msg::kAutoIncrease1Tip));
    autoIncrease2Box->setToolTip(QString::fromUtf8(msg::kAutoIncrease2Tip));

    // Capcodes.
    auto* capcodeGroup = reg(new QGroupBox(QStringLiteral("Capcode( Decimal Address )"), page), QStringLiteral("fraCapcode"));
    capcodeGroup->setGeometry(388, 6, 388, 500);
    for (int i = 0; i < kCapcodeCount; ++i) {
        const int top = 24 + i * 59;
        label(capcodeGroup, QStringLiteral("lblCap_%1").arg(i), QStringLiteral("%1.").arg(i + 1), 12, top + 3, 22);
        capcodeEntries[i] = editable(reg(new QLineEdit(capcodeGroup), QStringLiteral("txtAddr_%1").arg(i)));
        capcodeEntries[i]->setMaxLength(kCapcodeEntryMaxLength);
        capcodeEntries[i]->setGeometry(36, top, 90, 22);
        if (auto b = findBoundControl(site, "chkCtl", 30 + i)) optionChecks[30 + i] = boundCheck(capcodeGroup, *b, 140, top + 1, 60);
        functionBitButtons[i] = editable(reg(new QPushButton(QStringLiteral("Fun. Bit"), capcodeGroup), QStringLiteral("cmdFunc_%1").arg(i)));
        functionBitButtons[i]->setGeometry(212, top - 1, 90, 24);
        const int sy = top + 27;
        label(capcodeGroup, QStringLiteral("lblDisp_%1").arg(i), QStringLiteral("Disable && Disp:"), 36, sy, 100);
        displaySummaries[i] = label(capcodeGroup, QStringLiteral("tlblDisp_%1").arg(i), QString(), 138, sy, 40);
        label(capcodeGroup, QStringLiteral("lblType_%1").arg(i), QStringLiteral("Type:"), 188, sy, 38);
        typeSummaries[i] = label(capcodeGroup, QStringLiteral("tlblType_%1").arg(i), QString(), 228, sy, 40);
        label(capcodeGroup, QStringLiteral("lblPri_%1").arg(i), QStringLiteral("Priority:"), 276, sy, 56);
        prioritySummaries[i] = label(capcodeGroup, QStringLiteral("tlblPri_%1").arg(i), QString(), 334, sy, 40);
        for (QLabel* l : {displaySummaries[i], typeSummaries[i], prioritySummaries[i]}) {
            l->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
            l->setStyleSheet(QStringLiteral("color: #102448; font-weight: bold;"));
        }
    }
}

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
        promptEntries[i]->setMaxLength(i == kPowerUpBox ? 14 : kPromptBoxWidth);
        promptEntries[i]->setGeometry(x, y, w, 22);
    };

    // Power-up prompt, its alignment, language and logo.
    auto* powerUpGroup = reg(new QGroupBox(QStringLiteral("Power Up"), page), QStringLiteral("fraPowerUp"));
    powerUpGroup->setGeometry(8, 4, 768, 58);
    promptLabels[0] = label(powerUpGroup, QStringLiteral("lblPrompt_0"), qs(boxes[0].label), 12, 25, 110);
    promptBox(powerUpGroup, 0, 124, 22, 190);
    const char* alignCaptions[] = {"Left", "Center", "Right"};
    std::array<QRadioButton*, 2>* aligns[] = {&alignLeftButtons, &alignCentreButtons, &alignRightButtons};
    const char* alignNames[] = {"optLeft", "optCenter", "optRight"};
    for (int a = 0; a < 3; ++a) {
        auto*& b = (*aligns[a])[1];
        b = editable(reg(new QRadioButton(QString::fromLatin1(alignCaptions[a]), powerUpGroup),
                QStringLiteral("%1_1").arg(QString::fromLatin1(alignNames[a]))));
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
    if (auto b = findBoundControl(state_.settings, "cboLogo")) {
        logoChoice = boundCombo(powerUpGroup, *b, 648, 28, 112);
    }

    // Menu, history and flash-only prompts in two columns.
    auto* promptsGroup = reg(new QGroupBox(QStringLiteral("Prompts"), page), QStringLiteral("fraPrompts"));
    promptsGroup->setGeometry(8, 66, 620, 476);
    QList<int> order;
    for (int i = 1; i <= 32; ++i) order << i;
    order << kFlashOnlyBox;
    for (int n = 0; n < order.size(); ++n) {
        const int i = order[n];
        const int col = n < 17 ? 0 : 1;
        const int r = n < 17 ? n : n - 17;
        const int x = 10 + col * 306;
        const int top = 20 + r * 27;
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
    defaultPromptButton->setGeometry(12, 24 + 3 * 26 + 8, 120, 20);

    // Hidden measuring label for the prompt box widths.
    promptMeasure = reg(new QLabel(page), QStringLiteral("lblEdLen"));
    promptMeasure->setFont(promptFont);
    promptMeasure->setGeometry(634, 240, 140, 18);
    promptMeasure->hide();
}

}  // namespace ql480::gui
