// The window's repaint from the image and the editor session: the whole image (every bound
// control in window order, then each page) and the "Prompts Edit" page, which shares its prompt
// boxes with the source page. The other pages repaint themselves on the document's signals.
// Nothing here stores into the image.
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

#include "gui/app/main_window.h"
#include "core/editor/settings.h"
#include "gui/widgets/std_text.h"
#include "core/editor/capcodes.h"
#include "core/editor/frequency_pll.h"
#include "core/editor/image_check.h"
#include "core/editor/language_logo.h"
#include "core/editor/options.h"
#include "core/editor/prompts.h"
#include "core/model/fields.h"

namespace ql480::gui {

namespace {


// What the line edit needs around its text: frame and inner margins.
int entryChrome(const QLineEdit* box) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    constexpr int kInnerMargin = 2;  // the line edit's own margin on each side of the text
    return 2 * (frame + kInnerMargin) + m.left() + m.right();
}

// The box's maximum length: what the operator may type (21, or the power-up width), but never
// less than the text the record already holds, so that showing a record does not cut it.
void setPromptLimit(QLineEdit* box, const PagerImage& image, int index, int limit) {
    int stored = 0;
    if (auto t = promptText(image, index)) stored = static_cast<int>(qs(*t).size());
    box->setMaxLength(std::max(limit, stored));
}

constexpr const char* kPromptToolTip = " Small Font ( Less than 19 characters ) ";

}  // namespace

void MainWindow::refreshFromImage() { document_.refreshFromImage(); }

void MainWindow::showParts(ImageParts parts) {
    if (parts & ImagePart::Prompts) refreshPromptsPage();
    if (parts & ImagePart::PowerUpSize) sizePowerUpBox();
    if (parts & ImagePart::OptionVisibility) applyBoundVisibility();
}

void MainWindow::showWholeImage(bool controlsFail) {
    // Capcodes first: they show even when the refresh stops at a control below.
    showCapcodes();

    // Every bound control in window order.
    bool failed = false;
    for (const BoundWidget& bound : boundWidgets_) {
        QWidget* w = bound.widget;
        const FieldTag* tag = &bound.binding.tag;
        try {
            const int v = shownValue(state_.image, *tag);
            if (auto* box = qobject_cast<QCheckBox*>(w)) {
                if (tag->kind != FieldKind::Chk && tag->kind != FieldKind::ChkN && tag->kind != FieldKind::ChkSource)
                    continue;
                const QSignalBlocker block(box);
                box->setChecked(v == 1);
                if (tag->kind == FieldKind::ChkSource) {
                    const int index = bound.binding.index;
                    if (promptEntries[index]) promptEntries[index]->setEnabled(v == 1 && !writeMode());
                }
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                if (tag->kind != FieldKind::Cbo && tag->kind != FieldKind::CboBaud) continue;
                if (v < 0 || v >= combo->count()) {
                    failed = true;  // a field value with no item: the refresh stops here
                    break;
                }
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(v);
            }
        } catch (const ImageError&) {
            failed = true;  // a field outside the image
            break;
        }
    }
    if (failed || controlsFail) return;
    applyBoundVisibility();
    statusPage_->showImage();
    refreshPromptsPage();
    codesPage_->showImage();
    sourcePage_->showImage();
}

void MainWindow::applyBoundVisibility() {
    for (const auto& b : boundControls(state_.settings)) {
        if (b.control != "chkCtl" || !optionChecks.count(b.index)) continue;
        optionChecks[b.index]->setVisible(boundControlVisible(state_, b));
    }
}

void MainWindow::showCapcodes() { codesPage_->showCapcodes(); }

// ---- "Prompts Edit" ----

void MainWindow::refreshPromptsPage() {
    // Logo and language as the rules left them.
    {
        const QSignalBlocker a(logoChoice), b(languageChoice);
        if (state_.editor.logoIndex >= 0 && state_.editor.logoIndex < logoChoice->count())
            logoChoice->setCurrentIndex(state_.editor.logoIndex);
        if (state_.editor.languageIndex >= 0 && state_.editor.languageIndex < languageChoice->count())
            languageChoice->setCurrentIndex(state_.editor.languageIndex);
    }
    // Sizes and lengths first, so that no text is cut; then every box's text from its record,
    // the source page's boxes too (one record table).
    sizePromptBoxes();
    std::array<std::string, kPromptBoxCount> boxes;
    for (int i = 0; i < kPromptBoxCount; ++i) boxes[i] = promptEntries[i]->text().toStdString();
    promptTexts(state_.image, boxes);
    for (int i = 0; i < kPromptBoxCount; ++i) {
        const QSignalBlocker block(promptEntries[i]);
        promptEntries[i]->setText(qs(boxes[i]));
    }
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
        setPromptLimit(promptEntries[i], state_.image, i, kPromptBoxWidth);
        QFont f = box->font();
        f.setBold(false);
        box->setFont(f);
        box->resize(promptMeasure->width() + entryChrome(box), box->height());
        promptLabels[i]->setToolTip(QString::fromLatin1(kPromptToolTip));
    }
    // The power-up box follows the logo.
    sizePowerUpBox();
}

void MainWindow::sizePowerUpBox() {
    // Bold 16 characters for the large logo, else regular 21, as wide as that many blanks (plus
    // one) in its font.
    QLineEdit* box = promptEntries[kPowerUpBox];
    const bool bold = powerUpBold(state_);
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
    setPromptLimit(promptEntries[kPowerUpBox], state_.image, kPowerUpBox, state_.editor.powerUpMaxLength);
    QFont measure = promptMeasure->font();
    measure.setPointSizeF(f.pointSizeF());
    measure.setBold(bold);
    promptMeasure->setFont(measure);
    const int blanks = state_.editor.powerUpMaxLength + 1;
    promptMeasure->setText(QString(blanks, QLatin1Char(' ')));
    promptMeasure->resize(QFontMetrics(measure).horizontalAdvance(promptMeasure->text()), promptMeasure->height());
    box->resize(promptMeasure->width() + entryChrome(box), box->height());
}

}  // namespace ql480::gui
