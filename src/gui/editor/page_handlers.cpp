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
    connect(languageChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyLanguageChoice);
    connect(logoChoice, &QComboBox::currentIndexChanged, this, &MainWindow::applyLogoChoice);
}

// ---- Capcodes ----

void MainWindow::capcodeEntryFocused(int index) { capcodeEntries[index]->clear(); }

void MainWindow::capcodeEntryTyped(int index) {
    // Stored key by key; the entry shows what is typed until it is left or a key is refused.
    const std::string typed = text(capcodeEntries[index]);
    const Outcome o = document_.edit({}, [&](Editing e) { return ql480::capcodeEntryTyped(e.image, index, typed); },
                                     ImagePart::Capcodes | ImagePart::FrequencyCodes);
    if (!o) capcodeEntries[index]->setFocus(Qt::OtherFocusReason);
}

void MainWindow::capcodeEntryLeft(int) { refreshCodesPage(); }

void MainWindow::openFunctionBits(int index) {
    FunctionBitsDialog dialog(state_.image, index, [this](const Outcome& o) {
        document_.dialogEdited(o, ImagePart::Capcodes | ImagePart::FrequencyCodes);
    }, this);
    dialog.exec();
}

void MainWindow::applyAutoIncrease1() { state_.link.autoIncrease1 = autoIncrease1Box->isChecked(); }
void MainWindow::applyAutoIncrease2() { state_.link.autoIncrease2 = autoIncrease2Box->isChecked(); }

// ---- Frequency ----

void MainWindow::frequencyEntryFocused() {
    frequencyEntry->clear();
    document_.editSession([](EditorSession& e) { e.freqEntry.clear(); });
}

void MainWindow::frequencyEntryKeyPressed() {
    document_.editSession([](EditorSession& e) { e.entryRejected = false; });
}

void MainWindow::frequencyEntryTyped() {
    const std::string typed = text(frequencyEntry);
    const Outcome o = document_.edit({}, [&](Editing e) {
        e.editor.freqEntry = typed;
        return ql480::frequencyEntryTyped(e);
    });
    if (o) return;
    frequencyEntry->setText(qs(state_.editor.freqEntry));  // the stored frequency again
    frequencyEntry->setFocus(Qt::OtherFocusReason);
}

void MainWindow::applyFrequencyEntry() {
    const std::string typed = text(frequencyEntry);
    // The frequency rules may set the frequency-lock bit, whose switch is on the status page.
    const Outcome o = document_.edit(ImagePart::FrequencyCodes | ImagePart::Options, [&](Editing e) {
        e.editor.freqEntry = typed;
        return ql480::applyFrequencyEntry(e);
    });
    if (!o) {
        // Back into the entry, emptied as any return of the focus does; a message box may have
        // left the window inactive, so the focus-in is not waited for.
        frequencyEntry->setFocus(Qt::OtherFocusReason);
        frequencyEntryFocused();
        return;
    }
    frequencyEntry->setText(qs(state_.editor.freqEntry));
}

void MainWindow::applyBandChoice() {
    if (state_.editor.suppressEvents || bandChoice->currentIndex() < 0) return;
    const int band = bandChoice->currentIndex();
    document_.editAll([&](Editing e) {
        e.editor.band = band;
        return ql480::applyBandChoice(e);
    });
}

void MainWindow::applyChannelStep(int) {
    if (state_.editor.suppressEvents || channelStepChoice->currentIndex() < 0) return;
    const int step = channelStepChoice->currentIndex();
    document_.editAll([&](Editing e) {
        e.editor.channelStep = step;
        return ql480::applyChannelStep(e);
    });
}

void MainWindow::applyRohsStep() {
    if (state_.editor.suppressEvents || rohsStepChoice->currentIndex() < 0) return;
    const int step = rohsStepChoice->currentIndex();
    document_.editAll([&](Editing e) {
        e.editor.rohsStep = step;
        return ql480::applyRohsStep(e);
    });
}

// ---- Prompts ----

void MainWindow::promptEntryFocused(int index) {
    document_.editSession([index](EditorSession& e) { e.currentPrompt = index; });
}

void MainWindow::storePrompt(int index) {
    const std::string typed = text(promptEntries[index]);
    const Outcome o = document_.edit(ImagePart::Prompts, [&](Editing e) { return ql480::storePrompt(e.image, index, typed); }, {});
    // A refused text stays as typed, and the box keeps the focus.
    if (!o) promptEntries[index]->setFocus(Qt::OtherFocusReason);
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
    document_.edit(ImagePart::Prompts, [&](Editing e) { return ql480::loadDefaultPrompt(e, index); });
    const int box = state_.editor.currentPrompt;
    if (box >= 0 && box < kPromptBoxCount) promptEntries[box]->setFocus(Qt::OtherFocusReason);
}


void MainWindow::applyLanguageChoice() {
    const int item = languageChoice->currentIndex();
    if (item < 0) return;
    document_.edit(ImagePart::Prompts, [&](Editing e) { return ql480::applyLanguageChoice(e, item); });
}

void MainWindow::applyLogoChoice() {
    const int item = logoChoice->currentIndex();
    if (item < 0) return;
    // Only the power-up box's size: a text refused in a box keeps its typing until stored.
    document_.edit(ImagePart::PowerUpSize, [&](Editing e) { return ql480::applyLogoChoice(e, item); });
}

}  // namespace ql480::gui
