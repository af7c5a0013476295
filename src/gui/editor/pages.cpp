// The four pages of the main window with every control placed: object name, caption, list
// items and tag. Bound controls take their binding, caption and items from the core table.
#include <QGroupBox>
#include <QLabel>

#include "gui/app/main_window.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "gui/widgets/ctl_eb_slider.h"

namespace ql480::gui {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
// A label shows "&&" as one ampersand, as buttons and frames do.
QString labelText(QString s) { return s.replace(QStringLiteral("&&"), QStringLiteral("&")); }
template <class Array>
QStringList itemList(const Array& items) {
    QStringList l;
    for (const auto& i : items) l << qs(i);
    return l;
}
}  // namespace

QCheckBox* Form1::boundCheck(QWidget* parent, const BoundControl& b, int x, int y, int w) {
    auto* c = reg(new QCheckBox(qs(b.caption), parent), qs(b.objectName()), qs(b.tagText));
    c->setGeometry(x, y, w, 20);
    return c;
}

QComboBox* Form1::boundCombo(QWidget* parent, const BoundControl& b, int x, int y, int w) {
    auto* c = reg(new QComboBox(parent), qs(b.objectName()), qs(b.tagText));
    for (const auto& item : b.items) c->addItem(qs(item));
    c->setGeometry(x, y, w, 22);
    return c;
}

void Form1::buildFreqCodesPage(QWidget* page) {
    const SiteSettings& site = state_.settings;
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        auto* l = reg(new QLabel(labelText(text), parent), name);
        l->setGeometry(x, y, w, h);
        return l;
    };

    // Frequency.
    auto* fraFreq = reg(new QGroupBox(QStringLiteral("Frequency"), page), QStringLiteral("fraFreq"));
    fraFreq->setGeometry(8, 6, 372, 264);
    label(fraFreq, QStringLiteral("lblBand"), QStringLiteral("Band"), 12, 28, 100);
    cboDft = reg(new QComboBox(fraFreq), QStringLiteral("cboDft"));
    cboDft->addItems(itemList(bandItems()));
    cboDft->setGeometry(140, 25, 200, 22);
    label(fraFreq, QStringLiteral("lblFreq"), QStringLiteral("Frequency"), 12, 60, 100);
    txtFreq = reg(new QLineEdit(fraFreq), QStringLiteral("txtFreq"));
    txtFreq->setMaxLength(kFreqEntryMaxLength);
    txtFreq->setGeometry(140, 57, 90, 22);
    label(fraFreq, QStringLiteral("lblHz"), QStringLiteral("00Hz"), 234, 60, 40);
    label(fraFreq, QStringLiteral("lblStep"), QStringLiteral("Channel Step"), 12, 92, 120);
    // cboChannel(0) (band 2) and cboRoHS (band 3) share one place.
    cboChannel0 = reg(new QComboBox(fraFreq), QStringLiteral("cboChannel_0"));
    cboChannel0->addItems(itemList(stepItems()));
    cboChannel0->setGeometry(140, 89, 110, 22);
    cboRoHS = reg(new QComboBox(fraFreq), QStringLiteral("cboRoHS"));
    cboRoHS->addItems(itemList(stepItems()));
    cboRoHS->setGeometry(140, 89, 110, 22);
    cboRoHS->hide();

    auto* picPLL = reg(new QGroupBox(QStringLiteral("PLL"), fraFreq), QStringLiteral("picPLL"));
    picPLL->setGeometry(12, 126, 348, 126);
    const char* captions[] = {"BFreq:", "PLL-R:", "PLL-N:", "Incd:", "Channel:"};
    const char* names[] = {"lblBfreq", "lblPLLR", "lblPLLN", "lblINCD", "lblCHANNEL"};
    QLabel** values[] = {&lblBfreq, &lblPLLR, &lblPLLN, &lblINCD, &lblCHANNEL};
    for (int i = 0; i < 5; ++i) {
        const int col = i < 3 ? 0 : 1;
        const int row = i < 3 ? i : i - 3;
        const int x = 12 + col * 172;
        const int y = 24 + row * 30;
        label(picPLL, QStringLiteral("lblPllCaption_%1").arg(i), QString::fromLatin1(captions[i]), x, y, 62);
        *values[i] = label(picPLL, QString::fromLatin1(names[i]), QString(), x + 64, y, 96);
        (*values[i])->setFrameShape(QFrame::StyledPanel);
        (*values[i])->setStyleSheet(QStringLiteral("background: white;"));
    }

    // Signal.
    auto* fraSignal = reg(new QGroupBox(QStringLiteral("Signal"), page), QStringLiteral("fraSignal"));
    fraSignal->setGeometry(8, 278, 372, 118);
    int y = 24;
    for (int index : {kBaudControlIndex, 0, 5}) {
        auto b = findBoundControl(site, "cboCtl", index);
        if (!b) continue;
        label(fraSignal, QStringLiteral("lblCboCtl_%1").arg(index), qs(b->label), 12, y + 3, 180);
        cboCtl[index] = boundCombo(fraSignal, *b, 200, y, 140);
        y += 30;
    }

    // Auto increase.
    auto* fraAuto = reg(new QGroupBox(QStringLiteral("Auto Increase 1 After Write"), page), QStringLiteral("fraAuto"));
    fraAuto->setGeometry(8, 404, 372, 80);
    optAuto1 = reg(new QCheckBox(QStringLiteral("1st Capcode Auto Increase"), fraAuto), QStringLiteral("optAuto1"));
    optAuto1->setGeometry(12, 24, 340, 20);
    optAuto2 = reg(new QCheckBox(QStringLiteral("2nd Capcode Auto Increase"), fraAuto), QStringLiteral("optAuto2"));
    optAuto2->setGeometry(12, 50, 340, 20);

    // Capcodes.
    auto* fraCap = reg(new QGroupBox(QStringLiteral("Capcode( Decimal Address )"), page), QStringLiteral("fraCapcode"));
    fraCap->setGeometry(388, 6, 388, 500);
    for (int i = 0; i < kCapcodeCount; ++i) {
        const int top = 24 + i * 59;
        label(fraCap, QStringLiteral("lblCap_%1").arg(i), QStringLiteral("%1.").arg(i + 1), 12, top + 3, 22);
        txtAddr[i] = reg(new QLineEdit(fraCap), QStringLiteral("txtAddr_%1").arg(i));
        txtAddr[i]->setMaxLength(kCapcodeEntryMaxLength);
        txtAddr[i]->setGeometry(36, top, 90, 22);
        if (auto b = findBoundControl(site, "chkCtl", 30 + i)) chkCtl[30 + i] = boundCheck(fraCap, *b, 140, top + 1, 60);
        cmdFunc[i] = reg(new QPushButton(QStringLiteral("Fun. Bit"), fraCap), QStringLiteral("cmdFunc_%1").arg(i));
        cmdFunc[i]->setGeometry(212, top - 1, 90, 24);
        const int sy = top + 27;
        label(fraCap, QStringLiteral("lblDisp_%1").arg(i), QStringLiteral("Disable && Disp:"), 36, sy, 100);
        tlblDisp[i] = label(fraCap, QStringLiteral("tlblDisp_%1").arg(i), QString(), 138, sy, 40);
        label(fraCap, QStringLiteral("lblType_%1").arg(i), QStringLiteral("Type:"), 188, sy, 38);
        tlblType[i] = label(fraCap, QStringLiteral("tlblType_%1").arg(i), QString(), 228, sy, 40);
        label(fraCap, QStringLiteral("lblPri_%1").arg(i), QStringLiteral("Priority:"), 276, sy, 56);
        tlblPri[i] = label(fraCap, QStringLiteral("tlblPri_%1").arg(i), QString(), 334, sy, 40);
        for (QLabel* l : {tlblDisp[i], tlblType[i], tlblPri[i]}) {
            l->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
            l->setStyleSheet(QStringLiteral("color: #102448; font-weight: bold;"));
        }
    }
}

void Form1::buildAlertStatusPage(QWidget* page) {
    const SiteSettings& site = state_.settings;
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        auto* l = reg(new QLabel(labelText(text), parent), name);
        l->setGeometry(x, y, w, h);
        return l;
    };

    // Plain options: the bound check boxes of this page, in the table's order.
    auto* fraOptions = reg(new QGroupBox(QStringLiteral("Pager Options"), page), QStringLiteral("fraOptions"));
    fraOptions->setGeometry(8, 6, 252, 424);
    int y = 22;
    for (const auto& b : boundControls(site)) {
        if (b.control != "chkCtl" || b.page != kPageAlertStatus) continue;
        chkCtl[b.index] = boundCheck(fraOptions, b, 12, y, 232);
        y += 22;
    }

    // Selectors.
    auto* fraSelect = reg(new QGroupBox(QStringLiteral("Display and Timing"), page), QStringLiteral("fraSelect"));
    fraSelect->setGeometry(266, 6, 252, 424);
    y = 20;
    auto row = [&](const QString& lblName, const QString& caption) {
        label(fraSelect, lblName, caption, 12, y, 228);
        y += 18;
    };
    for (int index : {2, 6, 3, 4}) {
        auto b = findBoundControl(site, "cboCtl", index);
        if (!b) continue;
        row(QStringLiteral("lblCboCtl_%1").arg(index), qs(b->label));
        cboCtl[index] = boundCombo(fraSelect, *b, 12, y, 228);
        y += 27;
    }
    row(QStringLiteral("lblSLC"), QStringLiteral("Sequential Lockout"));
    cboSLC = reg(new QComboBox(fraSelect), QStringLiteral("cboSLC"));
    cboSLC->addItems(itemList(slcItems()));
    cboSLC->setGeometry(12, y, 228, 22);
    y += 27;
    row(QStringLiteral("lblORC"), QStringLiteral("Out-of Service Control"));
    cboORC = reg(new QComboBox(fraSelect), QStringLiteral("cboORC"));
    cboORC->addItems(itemList(orcItems()));
    cboORC->setGeometry(12, y, 228, 22);
    y += 27;
    row(QStringLiteral("lblPass"), QStringLiteral("Password(4 Dec)"));
    txtPass = reg(new QLineEdit(fraSelect), QStringLiteral("txtPass"));
    txtPass->setGeometry(12, y, 80, 22);
    y += 27;
    // Pager menu, tone and zoom.
    auto* fraMenu = reg(new QGroupBox(QStringLiteral("Menu Of Pager"), page), QStringLiteral("fraMenu"));
    fraMenu->setGeometry(524, 6, 252, 216);
    for (int k = 0; k < 7; ++k) {
        chkMenu[k] = reg(new QCheckBox(qs(menuItems()[k]), fraMenu), QStringLiteral("chkMenu_%1").arg(k));
        chkMenu[k]->setGeometry(12, 22 + k * 23, 232, 20);
    }
    cboTone = reg(new QComboBox(fraMenu), QStringLiteral("cboTone"));
    for (std::size_t n = 0; n < toneItems().size(); ++n) cboTone->addItem(qs(toneItems()[n]), toneItemData()[n]);
    cboTone->setGeometry(12, 186, 110, 22);
    cboTone->hide();
    cboZoom = reg(new QComboBox(fraMenu), QStringLiteral("cboZoom"));
    for (std::size_t n = 0; n < zoomItems().size(); ++n) cboZoom->addItem(qs(zoomItems()[n]), static_cast<int>(n));
    cboZoom->setGeometry(130, 186, 110, 22);
    cboZoom->hide();

    // Screen contrast.
    auto* fraContrast = reg(new QGroupBox(QStringLiteral("Screen Contrast"), page), QStringLiteral("fraContrast"));
    fraContrast->setGeometry(524, 228, 252, 62);
    Slider1 = reg(new ctlEBSlider(fraContrast), QStringLiteral("Slider1"));
    Slider1->setGeometry(12, 26, 136, 22);
    Slider1->setMin(kContrastMin);
    Slider1->setMax(kContrastMax);
    Slider1->setValue(4);
    Slider1->setSliderWidth(150);
    lblValue = label(fraContrast, QStringLiteral("lblValue"), QStringLiteral("4"), 158, 28, 22);
    lblContrast = label(fraContrast, QStringLiteral("lblContrast"), QStringLiteral("Screen"), 184, 24, 60, 24);
    {
        QFont f = lblContrast->font();
        f.setBold(true);
        lblContrast->setFont(f);
    }

    // Battery gauge levels, high first.
    auto* fraBattery = reg(new QGroupBox(QStringLiteral("Battery Gauge"), page), QStringLiteral("fraBattery"));
    fraBattery->setGeometry(524, 296, 252, 98);
    const char* batteryLabels[] = {"Battery Gauge Level-Low", "Battery Gauge Level-Med", "Battery Gauge Level-High"};
    y = 20;
    for (int k : {2, 1, 0}) {
        label(fraBattery, QStringLiteral("lblBatLev_%1").arg(k), QString::fromLatin1(batteryLabels[k]), 12, y + 3, 150);
        cboBatLev[k] = reg(new QComboBox(fraBattery), QStringLiteral("cboBatLev_%1").arg(k));
        const auto& items = batteryItems();
        const auto& data = batteryItemData();
        for (std::size_t n = 0; n < items.size(); ++n) cboBatLev[k]->addItem(qs(items[n]), data[n]);
        cboBatLev[k]->setGeometry(166, y, 76, 22);
        y += 25;
    }

    cmdAlert = reg(new QPushButton(QStringLiteral("Alert Length Select"), page), QStringLiteral("cmdAlert"));
    cmdAlert->setGeometry(524, 400, 252, 30);

    // Status table.
    auto* fraStatus = reg(new QGroupBox(QStringLiteral("Message Type Status( PG:Personal && Group     M:Mail Drop )"), page),
                          QStringLiteral("fraStatus"));
    fraStatus->setGeometry(8, 436, 768, 100);
    label(fraStatus, QStringLiteral("lblLengthRow"), QStringLiteral("Alert Length"), 10, 46, 100);
    label(fraStatus, QStringLiteral("lblMemoryRow"), QStringLiteral("Memory(KB)"), 10, 72, 100);
    const int colW = 40;
    auto cell = [&](const QString& name, const QString& text, int col, int top) {
        auto* l = label(fraStatus, name, text, 112 + col * colW, top, colW - 4, 20);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::StyledPanel);
        return l;
    };
    lblPersonal = cell(QStringLiteral("lblPersonal"), QStringLiteral("PG"), 0, 20);
    for (int m = 0; m < 15; ++m) {
        const QString text = QStringLiteral("M") + QString::number(m + 1, 16).toUpper();
        lblMail[m] = cell(QStringLiteral("lblMail_%1").arg(m), text, m + 1, 20);
    }
    for (int k = 0; k < 16; ++k) {
        lblLength[k] = cell(QStringLiteral("lblLength_%1").arg(k), QString(), k, 46);
        lblMemory[k] = cell(QStringLiteral("lblMemory_%1").arg(k), QString(), k, 72);
        lblLength[k]->setStyleSheet(QStringLiteral("background: white;"));
        lblMemory[k]->setStyleSheet(QStringLiteral("background: white;"));
    }
    lblMemory[15]->setText(QStringLiteral("02"));  // no image byte feeds mail drop F's memory
}

void Form1::buildPromptsPage(QWidget* page) {
    const auto& boxes = promptBoxes();
    const QFont promptFont(QStringLiteral("DejaVu Sans Mono"), 9);
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        auto* l = reg(new QLabel(labelText(text), parent), name);
        l->setGeometry(x, y, w, h);
        return l;
    };
    auto promptBox = [&](QWidget* parent, int i, int x, int y, int w) {
        txtPrompt[i] = reg(new QLineEdit(parent), QStringLiteral("txtPrompt_%1").arg(i), qs(boxes[i].tag));
        txtPrompt[i]->setFont(promptFont);
        txtPrompt[i]->setMaxLength(i == kPowerUpBox ? 14 : kPromptBoxWidth);
        txtPrompt[i]->setGeometry(x, y, w, 22);
    };

    // Power-up prompt, its alignment, language and logo.
    auto* fraPower = reg(new QGroupBox(QStringLiteral("Power Up"), page), QStringLiteral("fraPowerUp"));
    fraPower->setGeometry(8, 4, 768, 58);
    lblPrompt[0] = label(fraPower, QStringLiteral("lblPrompt_0"), qs(boxes[0].label), 12, 25, 110);
    promptBox(fraPower, 0, 124, 22, 190);
    const char* alignCaptions[] = {"Left", "Center", "Right"};
    std::array<QRadioButton*, 2>* aligns[] = {&optLeft, &optCenter, &optRight};
    const char* alignNames[] = {"optLeft", "optCenter", "optRight"};
    for (int a = 0; a < 3; ++a) {
        auto*& b = (*aligns[a])[1];
        b = reg(new QRadioButton(QString::fromLatin1(alignCaptions[a]), fraPower),
                QStringLiteral("%1_1").arg(QString::fromLatin1(alignNames[a])));
        b->setAutoExclusive(false);
        const int alignX[] = {318, 374, 438};
        const int alignW[] = {54, 62, 56};
        b->setGeometry(alignX[a], 23, alignW[a], 20);
    }
    optDefault1 = reg(new QRadioButton(QStringLiteral("D"), fraPower), QStringLiteral("optDefault_1"));
    optDefault1->setAutoExclusive(false);
    optDefault1->setToolTip(QStringLiteral("Load Default"));
    optDefault1->setGeometry(496, 23, 36, 20);
    label(fraPower, QStringLiteral("lblLng"), QStringLiteral("Language"), 536, 11, 104, 16);
    cboLng = reg(new QComboBox(fraPower), QStringLiteral("cboLng"));
    cboLng->addItems(itemList(languageItems()));
    cboLng->setGeometry(536, 28, 104, 22);
    label(fraPower, QStringLiteral("lblLogo"), QStringLiteral("Logo"), 648, 11, 110, 16);
    if (auto b = findBoundControl(state_.settings, "cboLogo")) {
        cboLogo = boundCombo(fraPower, *b, 648, 28, 112);
    }

    // Menu, history and flash-only prompts in two columns.
    auto* fraPrompts = reg(new QGroupBox(QStringLiteral("Prompts"), page), QStringLiteral("fraPrompts"));
    fraPrompts->setGeometry(8, 66, 620, 476);
    QList<int> order;
    for (int i = 1; i <= 32; ++i) order << i;
    order << kFlashOnlyBox;
    for (int n = 0; n < order.size(); ++n) {
        const int i = order[n];
        const int col = n < 17 ? 0 : 1;
        const int r = n < 17 ? n : n - 17;
        const int x = 10 + col * 306;
        const int top = 20 + r * 27;
        lblPrompt[i] = label(fraPrompts, QStringLiteral("lblPrompt_%1").arg(i), qs(boxes[i].label), x, top + 3, 128);
        lblPrompt[i]->setToolTip(qs(boxes[i].toolTip));
        promptBox(fraPrompts, i, x + 130, top, 168);
    }

    // Alignment of the current prompt and "Load Default".
    auto* fraAlign = reg(new QGroupBox(QStringLiteral("Alignment"), page), QStringLiteral("fraAlign"));
    fraAlign->setGeometry(634, 66, 142, 160);
    for (int a = 0; a < 3; ++a) {
        auto*& b = (*aligns[a])[0];
        b = reg(new QRadioButton(QString::fromLatin1(alignCaptions[a]), fraAlign),
                QStringLiteral("%1_0").arg(QString::fromLatin1(alignNames[a])));
        b->setAutoExclusive(false);
        b->setGeometry(12, 24 + a * 26, 120, 20);
    }
    optDefault = reg(new QRadioButton(QStringLiteral("Load Default"), fraAlign), QStringLiteral("optDefault"));
    optDefault->setAutoExclusive(false);
    optDefault->setToolTip(QStringLiteral("Load Default"));
    optDefault->setGeometry(12, 24 + 3 * 26 + 8, 120, 20);

    // Hidden measuring label for the prompt box widths.
    lblEdLen = reg(new QLabel(page), QStringLiteral("lblEdLen"));
    lblEdLen->setFont(promptFont);
    lblEdLen->setGeometry(634, 240, 140, 18);
    lblEdLen->hide();
}

void Form1::buildSourcePage(QWidget* page) {
    const auto& boxes = promptBoxes();
    const QFont promptFont(QStringLiteral("DejaVu Sans Mono"), 9);
    auto* lbl = reg(new QLabel(QStringLiteral("Source Prompt"), page), QStringLiteral("lblSource"));
    lbl->setGeometry(16, 14, 100, 18);
    cboSource = reg(new QComboBox(page), QStringLiteral("cboSource"));
    cboSource->addItems(itemList(sourceItems()));
    cboSource->setGeometry(120, 11, 130, 22);

    auto* fraSource = reg(new QGroupBox(QStringLiteral("Source Prompts"), page), QStringLiteral("fraSource"));
    fraSource->setGeometry(8, 40, 768, 500);
    for (int n = 0; n < 32; ++n) {
        const int i = kFirstSourceBox + n;
        const int col = n < 16 ? 0 : 1;
        const int r = n < 16 ? n : n - 16;
        const int x = 12 + col * 380;
        const int top = 22 + r * 29;
        if (auto b = findBoundControl(state_.settings, "chkSource", i)) {
            chkSource[i] = reg(new QCheckBox(fraSource), qs(b->objectName()), qs(b->tagText));
            chkSource[i]->setGeometry(x, top + 2, 20, 20);
        }
        lblPrompt[i] = reg(new QLabel(qs(boxes[i].label), fraSource), QStringLiteral("lblPrompt_%1").arg(i));
        lblPrompt[i]->setGeometry(x + 24, top + 3, 130, 18);
        lblPrompt[i]->setToolTip(qs(boxes[i].toolTip));
        txtPrompt[i] = reg(new QLineEdit(fraSource), QStringLiteral("txtPrompt_%1").arg(i), qs(boxes[i].tag));
        txtPrompt[i]->setFont(promptFont);
        txtPrompt[i]->setMaxLength(kPromptBoxWidth);
        txtPrompt[i]->setGeometry(x + 156, top, 190, 22);
    }
}

}  // namespace ql480::gui
