#pragma once
// The prompt boxes of the "Prompts Edit" and "Source Prompts" pages: one record table in the
// image, one view. Each page places its boxes and registers them here; this view shows their
// texts, lengths and sizes from the document and stores a box's text when it is left.
#include <QObject>
#include <array>

#include "core/editor/prompts.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace ql480::gui {

class ConfigurationDocument;

class PromptBoxes : public QObject {
    Q_OBJECT
public:
    PromptBoxes(ConfigurationDocument& document, QObject* parent = nullptr);

    // Box `index` (0..65) and the label beside it, as a page placed them.
    void add(int index, QLineEdit* box, QLabel* label);
    // The hidden label the box widths are measured with.
    void setMeasure(QLabel* measure) { measure_ = measure; }
    // Connects every box: entering notes the current prompt, leaving stores the text; Enter
    // gives the focus to `commitTarget`, which stores the entry.
    void connectEntries(QWidget* commitTarget);

    QLineEdit* box(int index) const { return boxes_.at(static_cast<std::size_t>(index)); }
    QLabel* label(int index) const { return labels_.at(static_cast<std::size_t>(index)); }
    const std::array<QLineEdit*, kPromptBoxCount>& boxes() const { return boxes_; }

    // Sizes and lengths first, so that no text is cut; then every box's text from its record.
    void showImage();
    // Sizes the boxes from the prompt font (on the refresh and on a resize of the window).
    void sizeBoxes();
    // The power-up box for the logo: bold 16 or regular 21 characters.
    void sizePowerUpBox();

private:
    void setLimit(int index, int limit);
    void storeText(int index);

    ConfigurationDocument& document_;
    std::array<QLineEdit*, kPromptBoxCount> boxes_{};
    std::array<QLabel*, kPromptBoxCount> labels_{};
    QLabel* measure_ = nullptr;
};

}  // namespace ql480::gui
