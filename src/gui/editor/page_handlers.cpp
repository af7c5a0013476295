// Handlers of the "Prompts Edit" controls: prompt boxes, alignment, default prompts, language
// and logo. Each stores through the document, which reports the refusal the rule returns and
// has the page repainted; what else is here is only about focus.
#include <QSignalBlocker>

#include "gui/app/main_window.h"
#include "core/editor/settings.h"
#include "gui/widgets/std_text.h"
#include "core/editor/capcodes.h"
#include "gui/editor/entry_pattern.h"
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
void alignPromptBox(ProgramState& s, const std::array<QLineEdit*, 66>& entries, int buttonIndex, PromptAlign align,
                    QRadioButton* button) {
    const int box = alignButtonTarget(s, buttonIndex);
    QLineEdit* edit = entries[static_cast<std::size_t>(box)];
    edit->setText(qs(alignPrompt(text(edit), align, promptBoxWidth(s, box))));
    // The buttons act once per click; none stays selected.
    button->setChecked(false);
    if (alignFocusesBox(s, align)) edit->setFocus(Qt::OtherFocusReason);
}
}  // namespace

void MainWindow::alignPromptLeft(int index) { alignPromptBox(state_, promptEntries, index, PromptAlign::Left, alignLeftButtons[index]); }
void MainWindow::alignPromptCentre(int index) { alignPromptBox(state_, promptEntries, index, PromptAlign::Centre, alignCentreButtons[index]); }
void MainWindow::alignPromptRight(int index) { alignPromptBox(state_, promptEntries, index, PromptAlign::Right, alignRightButtons[index]); }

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
