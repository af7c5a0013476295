/*
 * Builds the "Prompts Edit" page. The power-up group holds the power-up prompt box, its alignment
 * and default buttons, and the language and logo selectors. The Prompts group holds prompts 1 to
 * 32 and the flash-only box in two columns, beside an Alignment group that acts on the current
 * prompt. Each box is registered with the shared PromptBoxes, which shows and stores the texts and
 * sizes the boxes with the hidden measuring label. This page keeps only the language and logo
 * selectors in step with the editor session. Language and default changes go through document
 * edits of the Prompts part, whose imageChanged signal repaints the selectors.
 */
#include "gui/pages/prompts_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "core/editor/language_logo.h"
#include "core/editor/prompts.h"
#include "core/editor/settings.h"
#include "gui/document/configuration_document.h"
#include "gui/pages/bound_controls.h"
#include "gui/pages/page_builder.h"
#include "gui/pages/prompt_boxes.h"
#include "gui/widgets/std_text.h"

namespace ql480::gui {

namespace {
// Indexed by the button position 0..2, in the same order as alignCaptions and alignNames, so
// button `a` applies kAlignments[a].
constexpr PromptAlign kAlignments[] = {PromptAlign::Left, PromptAlign::Centre, PromptAlign::Right};
}  // namespace

PromptsPage::PromptsPage(ConfigurationDocument& document, PromptBoxes& boxes, QWidget* parent)
    : QWidget(parent), document_(document), boxes_(boxes), bound_(new BoundControls(document, ImagePart::PowerUpSize, this)) {
    connect(&document_, &ConfigurationDocument::imageChanged, this, [this](ImageParts parts) {
        // Only a Prompts change repaints the selectors here; PromptBoxes listens to the same
        // signal on its own to refresh the box texts.
        if (parts & ImagePart::Prompts) showImage();
    });
}

void PromptsPage::build(PageControls& controls) {
    const model::PagerModel& pager = document_.state().model();
    const auto& records = promptBoxes();
    const QFont promptFont(QStringLiteral("DejaVu Sans Mono"), 9);
    const PageBuilder page{controls};
    auto place = [&](auto* control, const QString& name) { return page.place(control, name); };
    auto editing = [&](auto* control) { return page.editing(control); };
    auto label = [&](QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 18) {
        return page.label(parent, name, text, x, y, w, h);
    };
    auto promptBox = [&](QWidget* parent, QLabel* boxLabel, int i, int x, int y, int w) {
        auto* box = editing(place(new QLineEdit(parent), QStringLiteral("txtPrompt_%1").arg(i)));
        box->setFont(promptFont);
        // This is only the starting length. PromptBoxes::setLimit later sets it from the box width
        // or the session's power-up limit, and never below the length of the stored text.
        box->setMaxLength(i == kPowerUpBox ? 14 : kPromptBoxWidth);
        box->setGeometry(x, y, w, 22);
        boxes_.add(i, box, boxLabel);
    };
    const char* alignCaptions[] = {"Left", "Center", "Right"};
    const char* alignNames[] = {"optLeft", "optCenter", "optRight"};

    // Power-up prompt, its alignment, language and logo.
    auto* powerUpGroup = place(new QGroupBox(QStringLiteral("Power Up"), this), QStringLiteral("fraPowerUp"));
    powerUpGroup->setGeometry(8, 4, 768, 58);
    QLabel* powerUpLabel = label(powerUpGroup, QStringLiteral("lblPrompt_0"), qs(records[0].label), 12, 25, 110);
    promptBox(powerUpGroup, powerUpLabel, 0, 124, 22, 190);
    for (int a = 0; a < 3; ++a) {
        // Column 1 of alignButtons_ holds the power-up group's buttons and column 0 the Alignment
        // group's; this column is the `group` later passed to align and loadDefault.
        auto*& b = alignButtons_[a][1];
        b = editing(place(new QRadioButton(QString::fromLatin1(alignCaptions[a]), powerUpGroup),
                          QStringLiteral("%1_1").arg(QString::fromLatin1(alignNames[a]))));
        // Not auto-exclusive, so align can uncheck the clicked button and each button behaves as a
        // one-shot action.
        b->setAutoExclusive(false);
        const int alignX[] = {318, 374, 438};
        const int alignW[] = {54, 62, 56};
        b->setGeometry(alignX[a], 23, alignW[a], 20);
    }
    defaultButtons_[1] = editing(place(new QRadioButton(QStringLiteral("D"), powerUpGroup), QStringLiteral("optDefault_1")));
    defaultButtons_[1]->setAutoExclusive(false);
    defaultButtons_[1]->setToolTip(QStringLiteral("Load Default"));
    defaultButtons_[1]->setGeometry(496, 23, 36, 20);
    // The result is dereferenced without a check, so the pager model must define a "language"
    // setting.
    const Setting& language = *findSetting(pager, "language");
    label(powerUpGroup, QStringLiteral("lblLng"), qs(language.label), 536, 11, 104, 16);
    languageChoice_ = editing(place(new QComboBox(powerUpGroup), QStringLiteral("cboLng")));
    languageChoice_->addItems(itemList(language.choices));
    languageChoice_->setGeometry(536, 28, 104, 22);
    // Each PowerUp row group gets its caption and selector at the same position, and logoChoice_
    // keeps the last selector made.
    for (const auto& [_, rows] : bound_->rowsIn(ControlArea::PowerUp)) {
        label(powerUpGroup, QStringLiteral("lblLogo"), qs(rows.front()->caption), 648, 11, 110, 16);
        logoChoice_ = bound_->makeSelector(powerUpGroup, rows, controls);
        logoChoice_->setGeometry(648, 28, 112, 22);
    }

    // Menu, history and flash-only prompts in two columns.
    auto* promptsGroup = place(new QGroupBox(QStringLiteral("Prompts"), this), QStringLiteral("fraPrompts"));
    promptsGroup->setGeometry(8, 66, 620, 476);
    QList<int> order;
    for (int i = 1; i <= 32; ++i) order << i;
    // The flash-only box follows prompt 32, giving 33 entries whose position `n` decides the
    // layout.
    order << kFlashOnlyBox;
    for (int n = 0; n < order.size(); ++n) {
        const int i = order[n];
        // The first 17 entries (prompts 1..17) fill the left column and the other 16 fill the
        // right. For example, n = 20 (prompt 21) gives column 1 and row 3, so x = 316 and top =
        // 101.
        const int col = n < 17 ? 0 : 1;
        const int r = n < 17 ? n : n - 17;
        const int x = 10 + col * 306;
        const int top = 20 + r * 27;
        QLabel* boxLabel = label(promptsGroup, QStringLiteral("lblPrompt_%1").arg(i), qs(records[i].label), x, top + 3, 128);
        boxLabel->setToolTip(qs(records[i].toolTip));
        promptBox(promptsGroup, boxLabel, i, x + 130, top, 168);
    }

    // Alignment of the current prompt and "Load Default".
    auto* alignGroup = place(new QGroupBox(QStringLiteral("Alignment"), this), QStringLiteral("fraAlign"));
    alignGroup->setGeometry(634, 66, 142, 160);
    for (int a = 0; a < 3; ++a) {
        auto*& b = alignButtons_[a][0];
        b = editing(place(new QRadioButton(QString::fromLatin1(alignCaptions[a]), alignGroup),
                          QStringLiteral("%1_0").arg(QString::fromLatin1(alignNames[a]))));
        b->setAutoExclusive(false);
        b->setGeometry(12, 24 + a * 26, 120, 20);
    }
    defaultButtons_[0] = editing(place(new QRadioButton(QStringLiteral("Load Default"), alignGroup), QStringLiteral("optDefault")));
    defaultButtons_[0]->setAutoExclusive(false);
    defaultButtons_[0]->setToolTip(QStringLiteral("Load Default"));
    defaultButtons_[0]->setGeometry(12, 24 + 3 * 26 + 8, 120, 20);

    // Hidden measuring label for the prompt box widths.
    auto* measure = place(new QLabel(this), QStringLiteral("lblEdLen"));
    measure->setFont(promptFont);
    measure->setGeometry(634, 240, 140, 18);
    // Never shown. PromptBoxes only sets its font and text to measure how wide the boxes must be.
    measure->hide();
    boxes_.setMeasure(measure);

    // Handlers.
    for (int group = 0; group < 2; ++group) {
        for (int a = 0; a < 3; ++a)
            connect(alignButtons_[a][group], &QRadioButton::clicked, this, [this, group, a] { align(group, a); });
        connect(defaultButtons_[group], &QRadioButton::clicked, this, [this, group] { loadDefault(group); });
    }
    // showImage blocks this signal, so only the operator's choice reaches applyLanguage.
    connect(languageChoice_, &QComboBox::currentIndexChanged, this, &PromptsPage::applyLanguage);
}

void PromptsPage::align(int group, int alignment) {
    ProgramState& s = document_.state();
    const PromptAlign how = kAlignments[alignment];
    // The box a group acts on comes from alignButtonTarget. Its text is re-padded to that box's
    // width from promptBoxWidth.
    const int box = alignButtonTarget(s, group);
    QLineEdit* edit = boxes_.box(box);
    // The aligned text is only put in the box here; PromptBoxes stores it when the box loses
    // focus.
    edit->setText(qs(alignPrompt(edit->text().toStdString(), how, promptBoxWidth(s, box))));
    // The buttons act once per click; none stays selected.
    alignButtons_[alignment][group]->setChecked(false);
    if (alignFocusesBox(s, how)) edit->setFocus(Qt::OtherFocusReason);
}

void PromptsPage::loadDefault(int group) {
    defaultButtons_[group]->setChecked(false);
    // The Prompts change repaints the boxes through PromptBoxes. Focus then returns to the current
    // prompt, but only when its index lies within 0..kPromptBoxCount-1.
    document_.edit(ImagePart::Prompts, [&](Editing e) { return ql480::loadDefaultPrompt(e, group); });
    const int box = document_.session().currentPrompt;
    if (box >= 0 && box < kPromptBoxCount) boxes_.box(box)->setFocus(Qt::OtherFocusReason);
}

void PromptsPage::applyLanguage() {
    const int item = languageChoice_->currentIndex();
    // The index is -1 when the list has no current item; in that case nothing is edited.
    if (item < 0) return;
    document_.edit(ImagePart::Prompts, [&](Editing e) { return ql480::applyLanguageChoice(e, item); });
}

void PromptsPage::showImage() {
    const EditorSession& editor = document_.session();
    // Without the blockers, setting the language index would fire applyLanguage and edit the image
    // again from a repaint.
    const QSignalBlocker a(logoChoice_), b(languageChoice_);
    // A session index outside a selector's items leaves that selector unchanged.
    if (editor.logoIndex >= 0 && editor.logoIndex < logoChoice_->count()) logoChoice_->setCurrentIndex(editor.logoIndex);
    if (editor.languageIndex >= 0 && editor.languageIndex < languageChoice_->count())
        languageChoice_->setCurrentIndex(editor.languageIndex);
}

}  // namespace ql480::gui
