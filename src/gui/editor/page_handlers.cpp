// Handlers of the page controls that are more than a plain bound field: the frequency
// editor, capcode entries, prompts, language and logo, options and the two dialogs. Each
// stores through the core rules, shows the refusal the rule returns and has its page
// repainted (editor/page_refresh.cpp); what else is here is only about focus and visibility.
#include <QSignalBlocker>

#include "gui/app/main_window.h"
#include "core/editor/settings.h"
#include "gui/widgets/std_text.h"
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

std::string text(const QLineEdit* box) { return box->text().toStdString(); }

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
    refreshCodesPage();
    capcodeEntries[index]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::capcodeEntryLeft(int) { refreshCodesPage(); }

void MainWindow::openFunctionBits(int index) {
    FunctionBitsDialog dialog(state_.image, index, [this](const Outcome& o) {
        showMessage(o);
        refreshCodesPage();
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
        refreshCodesPage();
        refreshStatusPage();
        // Back into the entry, emptied as any return of the focus does; a message box may have
        // left the window inactive, so the focus-in is not waited for.
        frequencyEntry->setFocus(Qt::OtherFocusReason);
        frequencyEntryFocused();
        return;
    }
    frequencyEntry->setText(qs(state_.editor.freqEntry));
    // The frequency rules may set the frequency-lock bit, whose switch is on the status page.
    refreshCodesPage();
    refreshStatusPage();
    noteEdits();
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
    refreshPromptsPage();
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
    refreshPromptsPage();
    const int box = state_.editor.currentPrompt;
    if (box >= 0 && box < kPromptBoxCount) promptEntries[box]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::applySourceChoice() {
    if (sourceChoice->currentIndex() < 0) return;
    showMessage(ql480::applySourceChoice(state_.image, sourceChoice->currentIndex()));
    refreshSourcePage();
}

void MainWindow::applyLanguageChoice() {
    if (languageChoice->currentIndex() < 0) return;
    showMessage(ql480::applyLanguageChoice(state_, languageChoice->currentIndex()));
    refreshPromptsPage();
}

void MainWindow::applyLogoChoice() {
    if (logoChoice->currentIndex() < 0) return;
    showMessage(ql480::applyLogoChoice(state_, logoChoice->currentIndex()));
    // Only the power-up box's size: a text refused in a box keeps its typing until stored.
    sizePowerUpBox();
}

// ---- Options ----

void MainWindow::openAlertLengths() {
    AlertLengthsDialog dialog(state_.image, [this](const Outcome& o) {
        showMessage(o);
        refreshStatusPage();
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
    refreshStatusPage();
    // The zoom selector follows its switch here only, not on a refresh.
    zoomChoice->setVisible(findSetting("zoom")->offered(state_));  // the settings table decides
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

void MainWindow::passwordEntryLeft() { refreshStatusPage(); }

}  // namespace ql480::gui
