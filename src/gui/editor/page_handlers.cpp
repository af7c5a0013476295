// Handlers of the page controls that are more than a plain bound field: the frequency
// editor, capcode entries, prompts, language and logo, options and the two dialogs. Each
// stores through the core rules and shows the refusal the rule returns; what is here is
// only about widgets: focus, visibility, widths and the texts shown.
#include <QFontMetrics>
#include <algorithm>
#include <QSignalBlocker>
#include <QStyle>

#include "gui/app/main_window.h"
#include "core/editor/capcodes.h"
#include "gui/editor/entry_pattern.h"
#include "gui/editor/alert_lengths_dialog.h"
#include "gui/editor/function_bits_dialog.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/language_logo.h"
#include "gui/editor/layout.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"

namespace ql480::gui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// What the line edit needs around its text: frame and inner margins.
int entryChrome(const QLineEdit* box) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    constexpr int kInnerMargin = 2;  // the line edit's own margin on each side of the text
    return 2 * (frame + kInnerMargin) + m.left() + m.right();
}

// The band selector, frequency entry, PLL box and channel-step selectors as the state holds them.
void showFrequency(MainWindow& w) {
    ProgramState& s = w.state();
    const QSignalBlocker a(w.bandChoice), b(w.channelStepChoice), c(w.rohsStepChoice);
    w.bandChoice->setCurrentIndex(s.editor.band);
    if (!w.frequencyEntry->hasFocus()) w.frequencyEntry->setText(qs(s.editor.freqEntry));
    w.showStepSelectors();
    const PllDisplay pll = pllDisplay(s);
    w.baseFrequencyValue->setText(qs(pll.bfreq));
    w.pllRValue->setText(qs(pll.pllR));
    w.pllNValue->setText(qs(pll.pllN));
    w.incrementValue->setText(qs(pll.incd));
    w.channelValue->setText(qs(pll.channel));
    // "Frequency Modification Enable" follows the frequency-lock bit the rules may have set.
    if (auto lock = findBoundControl(s.settings, "chkCtl", 4); lock && w.optionChecks.count(4)) {
        const QSignalBlocker d(w.optionChecks[4]);
        w.optionChecks[4]->setChecked(shownValue(s.image, lock->tag) == 1);
        w.optionChecks[4]->setVisible(boundControlVisible(s, *lock));
    }
}

// The box's maximum length: what the operator may type (21, or the power-up width), but never
// less than the text the record already holds, so that showing a record does not cut it.
void setPromptLimit(MainWindow& w, int index, int limit, qsizetype shownLength) {
    QLineEdit* box = w.promptEntries[index];
    int stored = 0;
    if (auto t = promptText(w.state().image, index)) stored = static_cast<int>(qs(*t).size());
    box->setMaxLength(std::max({limit, stored, static_cast<int>(shownLength)}));
}

// promptTexts: every prompt box from its record.
void showPrompts(MainWindow& w) {
    std::array<std::string, kPromptBoxCount> boxes;
    for (int i = 0; i < kPromptBoxCount; ++i) boxes[i] = text(w.promptEntries[i]);
    promptTexts(w.state().image, boxes);
    for (int i = 0; i < kPromptBoxCount; ++i) {
        const QSignalBlocker block(w.promptEntries[i]);
        const QString shown = qs(boxes[i]);
        setPromptLimit(w, i, promptBoxWidth(w.state(), i), shown.size());
        w.promptEntries[i]->setText(shown);
    }
}

// sourcePromptView: the source switch, the 32 check boxes and which boxes may be edited.
void showSourcePrompts(MainWindow& w) {
    try {
        const SourcePromptView view = sourcePromptView(w.state().image);
        const bool editable = !w.writeMode();
        const QSignalBlocker block(w.sourceChoice);
        w.sourceChoice->setCurrentIndex(view.sourceIndex);
        for (int k = 0; k < 32; ++k) {
            const int i = kFirstSourceBox + k;
            const QSignalBlocker b(w.sourceSwitches[i]);
            w.sourceSwitches[i]->setChecked(view.checked[k]);
            w.sourceSwitches[i]->setEnabled(view.switchesEnabled && editable);
            w.promptEntries[i]->setEnabled(view.boxEnabled[k] && editable);
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
}

// displaySummary, typeSummary, prioritySummary: the four-character summaries beside each capcode.
void showSummaries(MainWindow& w) {
    const PagerImage& image = w.state().image;
    for (int i = 0; i < kCapcodeCount; ++i) {
        w.displaySummaries[i]->setText(qs(displaySummary(image, i)));
        w.typeSummaries[i]->setText(qs(typeSummary(image, i)));
        w.prioritySummaries[i]->setText(qs(prioritySummary(image, i)));
    }
}

// alertStatus: alert lengths and memory of the status table.
void showAlertStatus(MainWindow& w) {
    const AlertStatus alert = alertStatus(w.state().image);
    for (int k = 0; k < 16; ++k) {
        if (alert.length[k]) w.alertLengthLabels[k]->setText(qs(*alert.length[k]));
        if (alert.memory[k]) w.alertMemoryLabels[k]->setText(qs(*alert.memory[k]));
    }
}

// The power-up box after a logo choice: bold 16 characters for the large logo, else regular 21,
// as wide as that many blanks (plus one) in its font.
void sizePowerUpBox(MainWindow& w) {
    QLineEdit* box = w.promptEntries[kPowerUpBox];
    const bool bold = powerUpBold(w.state());
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
    setPromptLimit(w, kPowerUpBox, w.state().editor.powerUpMaxLength, 0);
    QFont measure = w.promptMeasure->font();
    measure.setPointSizeF(f.pointSizeF());
    measure.setBold(bold);
    w.promptMeasure->setFont(measure);
    const int blanks = w.state().editor.powerUpMaxLength + 1;
    w.promptMeasure->setText(QString(blanks, QLatin1Char(' ')));
    w.promptMeasure->resize(QFontMetrics(measure).horizontalAdvance(w.promptMeasure->text()), w.promptMeasure->height());
    box->resize(w.promptMeasure->width() + entryChrome(box), box->height());
}

constexpr const char* kPromptToolTip = " Small Font ( Less than 19 characters ) ";

}  // namespace

void MainWindow::connectPageHandlers() {
    QWidget* strip = tabStrip();

    // Capcodes.
    for (int i = 0; i < kCapcodeCount; ++i) {
        auto* p = new EntryPattern(capcodeEntries[i], strip);
        p->gotFocus = [this, i] { capcodeEntryFocused(i); };
        p->keyUp = [this, i] { capcodeEntryTyped(i); };
        p->lostFocus = [this, i] { capcodeEntryLeft(i); };
        connect(functionBitButtons[i], &QPushButton::clicked, this, [this, i] { openFunctionBits(i); });
    }
    connect(autoIncrease1Box, &QCheckBox::toggled, this, &MainWindow::applyAutoIncrease1);
    connect(autoIncrease2Box, &QCheckBox::toggled, this, &MainWindow::applyAutoIncrease2);

    // Frequency.
    {
        auto* p = new EntryPattern(frequencyEntry, strip);
        p->gotFocus = [this] { frequencyEntryFocused(); };
        p->keyPress = [this] { frequencyEntryKeyPressed(); };
        p->keyUp = [this] { frequencyEntryTyped(); };
        p->lostFocus = [this] { applyFrequencyEntry(); };
    }
    connect(bandChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyBandChoice);
    connect(channelStepChoice, &QComboBox::currentIndexChanged, this, [this] { applyChannelStep(0); });
    connect(rohsStepChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyRohsStep);

    // Prompts.
    for (int i = 0; i < kPromptBoxCount; ++i) {
        auto* p = new EntryPattern(promptEntries[i], strip);
        p->gotFocus = [this, i] { promptEntryFocused(i); };
        p->lostFocus = [this, i] { storePrompt(i); };
    }
    for (int index = 0; index < 2; ++index) {
        connect(alignLeftButtons[index], &QRadioButton::clicked, this, [this, index] { alignPromptLeft(index); });
        connect(alignCentreButtons[index], &QRadioButton::clicked, this, [this, index] { alignPromptCentre(index); });
        connect(alignRightButtons[index], &QRadioButton::clicked, this, [this, index] { alignPromptRight(index); });
    }
    connect(defaultPromptButton, &QRadioButton::clicked, this, [this] { loadDefaultPrompt(0); });
    connect(defaultGreetingButton, &QRadioButton::clicked, this, [this] { loadDefaultPrompt(1); });
    connect(sourceChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applySourceChoice);
    connect(languageChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyLanguageChoice);
    connect(logoChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyLogoChoice);

    // Options.
    connect(alertLengthsButton, &QPushButton::clicked, this, &MainWindow::openAlertLengths);
    for (int k = 0; k < 3; ++k)
        connect(batteryLevelChoices[k], &QComboBox::currentIndexChanged, this, [this, k] { applyBatteryLevel(k); });
    for (int k = 0; k < 7; ++k) connect(menuChecks[k], &QCheckBox::toggled, this, [this, k] { applyMenuCheck(k); });
    connect(toneChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyToneChoice);
    connect(zoomChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyZoomChoice);
    connect(lockoutChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyLockoutChoice);
    connect(outOfServiceChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyOutOfServiceChoice);
    {
        auto* p = new EntryPattern(passwordEntry, strip);
        p->gotFocus = [this] { passwordEntryFocused(); };
        p->keyUp = [this] { passwordEntryTyped(); };
        p->lostFocus = [this] { passwordEntryLeft(); };
    }
}

// ---- Capcodes ----

void MainWindow::capcodeEntryFocused(int index) { capcodeEntries[index]->clear(); }

void MainWindow::capcodeEntryTyped(int index) {
    const Outcome o = ql480::capcodeEntryTyped(state_.image, index, text(capcodeEntries[index]));
    if (o) {
        noteEdits();
        return;
    }
    showMessage(o);
    showCapcodes();
    capcodeEntries[index]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::capcodeEntryLeft(int) { showCapcodes(); }

void MainWindow::showCapcodes() {
    try {
        const auto codes = ql480::capcodeTexts(state_.image);
        for (int i = 0; i < kCapcodeCount; ++i) {
            const QSignalBlocker block(capcodeEntries[i]);
            capcodeEntries[i]->setText(qs(codes[i]));
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
}

void MainWindow::openFunctionBits(int index) {
    FunctionBitsDialog dialog(state_.image, index, [this](const Outcome& o) {
        showMessage(o);
        showSummaries(*this);
    }, this);
    dialog.exec();
}

void MainWindow::applyAutoIncrease1() { state_.link.autoIncrease1 = autoIncrease1Box->isChecked(); }
void MainWindow::applyAutoIncrease2() { state_.link.autoIncrease2 = autoIncrease2Box->isChecked(); }

// ---- Frequency ----

void MainWindow::frequencyEntryFocused() {
    frequencyEntry->clear();
    state_.editor.freqEntry.clear();
}

void MainWindow::frequencyEntryKeyPressed() { state_.editor.entryRejected = false; }

void MainWindow::frequencyEntryTyped() {
    state_.editor.freqEntry = text(frequencyEntry);
    const Outcome o = ql480::frequencyEntryTyped(state_);
    if (o) return;
    showMessage(o);
    frequencyEntry->setText(qs(state_.editor.freqEntry));  // the stored frequency again
    frequencyEntry->setFocus(Qt::OtherFocusReason);
}

void MainWindow::applyFrequencyEntry() {
    state_.editor.freqEntry = text(frequencyEntry);
    const Outcome o = ql480::applyFrequencyEntry(state_);
    if (!o) {
        showMessage(o);
        showFrequency(*this);
        // Back into the entry, emptied as any return of the focus does; a message box may have
        // left the window inactive, so the focus-in is not waited for.
        frequencyEntry->setFocus(Qt::OtherFocusReason);
        frequencyEntryFocused();
        return;
    }
    frequencyEntry->setText(qs(state_.editor.freqEntry));
    showFrequency(*this);
    noteEdits();
}

void MainWindow::showStepSelectors() {
    const QSignalBlocker a(channelStepChoice), b(rohsStepChoice);
    channelStepChoice->setCurrentIndex(state_.editor.channelStep);
    rohsStepChoice->setCurrentIndex(state_.editor.rohsStep);
    // Both sit at one place: only the front one, the selector of the band, is shown, so the
    // one behind it takes no Tab stop and no key.
    channelStepChoice->setVisible(state_.editor.channelStepVisible && !state_.editor.rohsInFront);
    rohsStepChoice->setVisible(state_.editor.rohsVisible && state_.editor.rohsInFront);
    if (state_.editor.rohsInFront) rohsStepChoice->raise();
    else channelStepChoice->raise();
}

void MainWindow::applyBandChoice() {
    if (state_.editor.suppressEvents || bandChoice->currentIndex() < 0) return;
    state_.editor.band = bandChoice->currentIndex();
    showMessage(ql480::applyBandChoice(state_));
    refreshFromImage();
}

void MainWindow::applyChannelStep(int) {
    if (state_.editor.suppressEvents || channelStepChoice->currentIndex() < 0) return;
    state_.editor.channelStep = channelStepChoice->currentIndex();
    showMessage(ql480::applyChannelStep(state_));
    refreshFromImage();
}

void MainWindow::applyRohsStep() {
    if (state_.editor.suppressEvents || rohsStepChoice->currentIndex() < 0) return;
    state_.editor.rohsStep = rohsStepChoice->currentIndex();
    showMessage(ql480::applyRohsStep(state_));
    refreshFromImage();
}

// ---- Prompts ----

void MainWindow::promptEntryFocused(int index) { state_.editor.currentPrompt = index; }

void MainWindow::storePrompt(int index) {
    const Outcome o = ql480::storePrompt(state_.image, index, text(promptEntries[index]));
    if (!o) {
        showMessage(o);
        promptEntries[index]->setFocus(Qt::OtherFocusReason);  // the text stays as typed
        return;
    }
    showPrompts(*this);
    noteEdits();
}

namespace {
void alignPromptBox(MainWindow& w, int buttonIndex, PromptAlign align, QRadioButton* button) {
    ProgramState& s = w.state();
    const int box = alignButtonTarget(s, buttonIndex);
    QLineEdit* edit = w.promptEntries[box];
    edit->setText(qs(alignPrompt(text(edit), align, promptBoxWidth(s, box))));
    // The buttons act once per click; none stays selected.
    button->setChecked(false);
    if (alignFocusesBox(s, align)) edit->setFocus(Qt::OtherFocusReason);
}
}  // namespace

void MainWindow::alignPromptLeft(int index) { alignPromptBox(*this, index, PromptAlign::Left, alignLeftButtons[index]); }
void MainWindow::alignPromptCentre(int index) { alignPromptBox(*this, index, PromptAlign::Centre, alignCentreButtons[index]); }
void MainWindow::alignPromptRight(int index) { alignPromptBox(*this, index, PromptAlign::Right, alignRightButtons[index]); }

void MainWindow::loadDefaultPrompt(int index) {
    (index == 0 ? defaultPromptButton : defaultGreetingButton)->setChecked(false);
    showMessage(ql480::loadDefaultPrompt(state_, index));
    showPrompts(*this);
    const int box = state_.editor.currentPrompt;
    if (box >= 0 && box < kPromptBoxCount) promptEntries[box]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::applySourceChoice() {
    if (sourceChoice->currentIndex() < 0) return;
    showMessage(ql480::applySourceChoice(state_.image, sourceChoice->currentIndex()));
    showSourcePrompts(*this);
}

void MainWindow::applyLanguageChoice() {
    if (languageChoice->currentIndex() < 0) return;
    showMessage(ql480::applyLanguageChoice(state_, languageChoice->currentIndex()));
    sizePromptBoxes();
    showPrompts(*this);
}

void MainWindow::applyLogoChoice() {
    if (logoChoice->currentIndex() < 0) return;
    showMessage(ql480::applyLogoChoice(state_, logoChoice->currentIndex()));
    sizePowerUpBox(*this);
}

void MainWindow::sizePromptBoxes() {
    // Boxes 1..65 hold 21 characters in the regular prompt font; their text area is as wide
    // as 22 blanks of that font, measured at its current (possibly scaled) size.
    QFont measure = promptEntries[kPowerUpBox]->font();
    measure.setBold(false);
    promptMeasure->setFont(measure);
    promptMeasure->setText(QString(22, QLatin1Char(' ')));
    promptMeasure->resize(QFontMetrics(measure).horizontalAdvance(promptMeasure->text()), promptMeasure->height());
    for (int i = 1; i < kPromptBoxCount; ++i) {
        QLineEdit* box = promptEntries[i];
        setPromptLimit(*this, i, kPromptBoxWidth, 0);
        QFont f = box->font();
        f.setBold(false);
        box->setFont(f);
        box->resize(promptMeasure->width() + entryChrome(box), box->height());
        promptLabels[i]->setToolTip(QString::fromLatin1(kPromptToolTip));
    }
    // The power-up box follows the logo.
    sizePowerUpBox(*this);
}

// ---- Options ----

void MainWindow::openAlertLengths() {
    AlertLengthsDialog dialog(state_.image, [this](const Outcome& o) {
        showMessage(o);
        showAlertStatus(*this);
    }, this);
    dialog.exec();
}

void MainWindow::applyBatteryLevel(int index) {
    if (batteryLevelChoices[index]->currentIndex() < 0) return;
    // A level out of order is stored all the same; the warning comes with the outcome.
    showMessage(ql480::applyBatteryLevel(state_.image, index, batteryLevelChoices[index]->currentIndex()));
}

void MainWindow::applyMenuCheck(int) {
    std::array<bool, 7> disabled{};
    for (int k = 0; k < 7; ++k) disabled[k] = menuChecks[k]->isChecked();
    const auto result = ql480::applyMenuCheck(state_, disabled);
    if (!result) return;  // events suppressed
    noteEdits();
    toneChoice->setVisible(result->toneVisible);
    zoomChoice->setVisible(result->zoomVisible);
    if (!result->toneVisible) {
        const QSignalBlocker block(toneChoice);
        if (auto tone = toneItem(state_.image)) toneChoice->setCurrentIndex(*tone);
    }
}

void MainWindow::applyToneChoice() {
    if (toneChoice->currentIndex() >= 0) showMessage(ql480::applyToneChoice(state_.image, toneChoice->currentIndex()));
}

void MainWindow::applyZoomChoice() {
    if (zoomChoice->currentIndex() >= 0) showMessage(ql480::applyZoomChoice(state_.image, zoomChoice->currentIndex()));
}

void MainWindow::applyLockoutChoice() {
    if (lockoutChoice->currentIndex() >= 0) showMessage(ql480::applyLockoutChoice(state_.image, lockoutChoice->currentIndex()));
}

void MainWindow::applyOutOfServiceChoice() {
    if (outOfServiceChoice->currentIndex() >= 0) showMessage(ql480::applyOutOfServiceChoice(state_.image, outOfServiceChoice->currentIndex()));
}

void MainWindow::passwordEntryFocused() { passwordEntry->clear(); }

void MainWindow::passwordEntryTyped() {
    const Outcome o = ql480::passwordEntryTyped(state_.image, text(passwordEntry));
    if (o) {
        noteEdits();
        return;
    }
    showMessage(o);
    passwordEntry->setText(qs(passwordText(state_.image)));
    passwordEntry->setFocus(Qt::OtherFocusReason);
}

void MainWindow::passwordEntryLeft() { passwordEntry->setText(qs(passwordText(state_.image))); }

}  // namespace ql480::gui
