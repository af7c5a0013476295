/*
 * Builds and refreshes the Source Prompts page: a source selector and 32 rows, each with an
 * optional switch, a label and a prompt box. build places the widgets and registers each box with
 * the shared prompt-box view, and a change of selector goes into the document as an edit of the
 * SourcePrompts part. The document's imageChanged signal calls showImage, which reads the image
 * back into the widgets with the selector and switch signals blocked, so repainting does not feed
 * back as an edit. build must run before the image is first shown, since showImage uses the widget
 * arrays it fills.
 */
#include "gui/pages/source_prompts_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "core/editor/prompts.h"
#include "gui/document/configuration_document.h"
#include "gui/pages/bound_controls.h"
#include "gui/pages/page_controls.h"
#include "gui/pages/prompt_boxes.h"
#include "gui/widgets/std_text.h"

namespace ql480::gui {

SourcePromptsPage::SourcePromptsPage(ConfigurationDocument& document, PromptBoxes& boxes, QWidget* parent)
    : QWidget(parent),
      document_(document),
      promptBoxes_(boxes),
      bound_(new BoundControls(document, ImagePart::SourcePrompts, this)) {
    // Only changes that touch the SourcePrompts part repaint this page; edits to other parts are
    // ignored here.
    connect(&document_, &ConfigurationDocument::imageChanged, this, [this](ImageParts parts) {
        if (parts & ImagePart::SourcePrompts) showImage();
    });
}

void SourcePromptsPage::build(PageControls& controls) {
    const auto& boxes = promptBoxes();
    const QFont promptFont(QStringLiteral("DejaVu Sans Mono"), 9);
    auto* sourceLabel = new QLabel(QStringLiteral("Source Prompt"), this);
    controls.placeControl(sourceLabel, QStringLiteral("lblSource"));
    sourceLabel->setGeometry(16, 14, 100, 18);
    sourceChoice_ = new QComboBox(this);
    controls.placeControl(sourceChoice_, QStringLiteral("cboSource"));
    controls.editingControl(sourceChoice_);
    for (const auto& item : sourceItems()) sourceChoice_->addItem(qs(item));
    sourceChoice_->setGeometry(120, 11, 130, 22);

    auto* sourceGroup = new QGroupBox(QStringLiteral("Source Prompts"), this);
    controls.placeControl(sourceGroup, QStringLiteral("fraSource"));
    sourceGroup->setGeometry(8, 40, 768, 500);
    const auto sourceSwitches = bound_->rowsIn(ControlArea::SourceRow);
    // Rows 0 to 15 fill the left column and 16 to 31 the right; e.g. n = 20 gives column 1, row 4,
    // x = 392, top = 138, and box index kFirstSourceBox + 20.
    for (int n = 0; n < 32; ++n) {
        const int i = kFirstSourceBox + n;
        const int col = n < 16 ? 0 : 1;
        const int r = n < 16 ? n : n - 16;
        const int x = 12 + col * 380;
        const int top = 22 + r * 29;
        // A switch is made only for rows the bound controls list in the SourceRow area, and it
        // sits 2 px below the row top.
        if (auto on = sourceSwitches.find(n); on != sourceSwitches.end()) {
            switches_[n] = bound_->makeSwitch(sourceGroup, on->second, controls);
            switches_[n]->setGeometry(x, top + 2, 20, 20);
        }
        labels_[n] = new QLabel(qs(boxes[i].label), sourceGroup);
        controls.placeControl(labels_[n], QStringLiteral("lblPrompt_%1").arg(i));
        labels_[n]->setGeometry(x + 24, top + 3, 130, 18);
        labels_[n]->setToolTip(qs(boxes[i].toolTip));
        boxes_[n] = new QLineEdit(sourceGroup);
        controls.placeControl(boxes_[n], QStringLiteral("txtPrompt_%1").arg(i));
        controls.editingControl(boxes_[n]);
        boxes_[n]->setFont(promptFont);
        boxes_[n]->setMaxLength(kPromptBoxWidth);
        boxes_[n]->setGeometry(x + 156, top, 190, 22);
        // The box is registered under its image-wide index i, not its row n.
        promptBoxes_.add(i, boxes_[n], labels_[n]);
    }
    connect(sourceChoice_, &QComboBox::currentIndexChanged, this, [this] {
        const int item = sourceChoice_->currentIndex();
        // currentIndex is -1 when the combo box is emptied, and that case makes no edit.
        if (item < 0) return;
        document_.edit(ImagePart::SourcePrompts, [&](Editing e) { return applySourceChoice(e.image, item); });
    });
}


void SourcePromptsPage::showImage() {
    // The source switch, the 32 check boxes and which boxes may be edited (none in Write Mode).
    try {
        const SourcePromptView view = sourcePromptView(document_.image());
        // Blocks currentIndexChanged so that setting the selector from the image does not start a
        // new edit.
        const QSignalBlocker block(sourceChoice_);
        sourceChoice_->setCurrentIndex(view.sourceIndex);
        for (int k = 0; k < 32; ++k) {
            const QSignalBlocker b(switches_[k]);
            switches_[k]->setChecked(view.checked[k]);
            // Both the image and the page's writable flag must allow editing.
            switches_[k]->setEnabled(view.switchesEnabled && writable_);
            boxes_[k]->setEnabled(view.boxEnabled[k] && writable_);
        }
    } catch (const ImageError&) {
        // A field outside the image ends this step; the image's check code tells.
    }
}

void SourcePromptsPage::setWritable(bool writable) {
    writable_ = writable;
    // Only the return to editing repaints here; a false flag takes effect at the next showImage.
    if (writable) showImage();
}

}  // namespace ql480::gui
