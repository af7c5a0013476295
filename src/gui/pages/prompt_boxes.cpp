#include "gui/pages/prompt_boxes.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>

#include "core/editor/language_logo.h"
#include "gui/document/configuration_document.h"
#include "gui/editor/entry_pattern.h"
#include "gui/widgets/std_text.h"

namespace ql480::gui {

namespace {

// What the line edit needs around its text: frame and inner margins.
int entryChrome(const QLineEdit* box) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    constexpr int kInnerMargin = 2;  // the line edit's own margin on each side of the text
    return 2 * (frame + kInnerMargin) + m.left() + m.right();
}

constexpr const char* kPromptToolTip = " Small Font ( Less than 19 characters ) ";

}  // namespace

PromptBoxes::PromptBoxes(ConfigurationDocument& document, QObject* parent) : QObject(parent), document_(document) {
    connect(&document_, &ConfigurationDocument::imageChanged, this, [this](ImageParts parts) {
        if (parts & ImagePart::Prompts) showImage();
        if (parts & ImagePart::PowerUpSize) sizePowerUpBox();
    });
}

void PromptBoxes::add(int index, QLineEdit* box, QLabel* label) {
    boxes_.at(static_cast<std::size_t>(index)) = box;
    labels_.at(static_cast<std::size_t>(index)) = label;
}

void PromptBoxes::connectEntries(QWidget* commitTarget) {
    for (int i = 0; i < kPromptBoxCount; ++i) {
        auto* p = new EntryPattern(boxes_[i], commitTarget);
        p->gotFocus = [this, i] { document_.editSession([i](EditorSession& e) { e.currentPrompt = i; }); };
        p->lostFocus = [this, i] { storeText(i); };
    }
}

void PromptBoxes::storeText(int index) {
    const std::string typed = boxes_[index]->text().toStdString();
    const Outcome o = document_.edit(ImagePart::Prompts, [&](Editing e) { return ql480::storePrompt(e.image, index, typed); }, {});
    // A refused text stays as typed, and the box keeps the focus.
    if (!o) boxes_[index]->setFocus(Qt::OtherFocusReason);
}

void PromptBoxes::setLimit(int index, int limit) {
    // What the operator may type (21, or the power-up width), but never less than the text the
    // record already holds, so that showing a record does not cut it.
    QLineEdit* box = boxes_[index];
    int stored = 0;
    if (auto t = promptText(document_.image(), index)) stored = static_cast<int>(qs(*t).size());
    box->setMaxLength(std::max(limit, stored));
}

void PromptBoxes::showImage() {
    sizeBoxes();
    std::array<std::string, kPromptBoxCount> texts;
    for (int i = 0; i < kPromptBoxCount; ++i) texts[i] = boxes_[i]->text().toStdString();
    promptTexts(document_.image(), texts);
    for (int i = 0; i < kPromptBoxCount; ++i) {
        const QSignalBlocker block(boxes_[i]);
        boxes_[i]->setText(qs(texts[i]));
    }
}

void PromptBoxes::sizeBoxes() {
    // Boxes 1..65 hold 21 characters in the regular prompt font; their text area is as wide
    // as 22 blanks of that font, measured at its current (possibly scaled) size.
    QFont measure = boxes_[kPowerUpBox]->font();
    measure.setBold(false);
    measure_->setFont(measure);
    measure_->setText(QString(22, QLatin1Char(' ')));
    measure_->resize(QFontMetrics(measure).horizontalAdvance(measure_->text()), measure_->height());
    for (int i = 1; i < kPromptBoxCount; ++i) {
        QLineEdit* box = boxes_[i];
        setLimit(i, kPromptBoxWidth);
        QFont f = box->font();
        f.setBold(false);
        box->setFont(f);
        box->resize(measure_->width() + entryChrome(box), box->height());
        labels_[i]->setToolTip(QString::fromLatin1(kPromptToolTip));
    }
    // The power-up box follows the logo.
    sizePowerUpBox();
}

void PromptBoxes::sizePowerUpBox() {
    // Bold 16 characters for the large logo, else regular 21, as wide as that many blanks (plus
    // one) in its font.
    QLineEdit* box = boxes_[kPowerUpBox];
    const bool bold = powerUpBold(document_.state());
    QFont f = box->font();
    f.setBold(bold);
    box->setFont(f);
    setLimit(kPowerUpBox, document_.session().powerUpMaxLength);
    QFont measure = measure_->font();
    measure.setPointSizeF(f.pointSizeF());
    measure.setBold(bold);
    measure_->setFont(measure);
    const int blanks = document_.session().powerUpMaxLength + 1;
    measure_->setText(QString(blanks, QLatin1Char(' ')));
    measure_->resize(QFontMetrics(measure).horizontalAdvance(measure_->text()), measure_->height());
    box->resize(measure_->width() + entryChrome(box), box->height());
}

}  // namespace ql480::gui
