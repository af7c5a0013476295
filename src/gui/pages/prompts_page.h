#pragma once
// The "Prompts Edit" page: the power-up prompt with its alignment, language and logo; the
// menu, history and flash-only prompts; the alignment of the current prompt and its default.
// It stores through the document and repaints on its signals; its prompt boxes are shown by
// the prompt-box view it shares with the source page.
#include <QWidget>
#include <array>

class QComboBox;
class QRadioButton;

namespace ql480::gui {

class BoundControls;
class ConfigurationDocument;
class PageControls;
class PromptBoxes;

class PromptsPage : public QWidget {
    Q_OBJECT
public:
    PromptsPage(ConfigurationDocument& document, PromptBoxes& boxes, QWidget* parent = nullptr);
    // Places the controls and registers its prompt boxes with the prompt-box view.
    void build(PageControls& controls);

    // The logo selector the settings table binds to its field.
    BoundControls& bound() { return *bound_; }
    QComboBox* languageChoice() const { return languageChoice_; }
    QComboBox* logoChoice() const { return logoChoice_; }

    // Language and logo as the rules left them.
    void showImage();

private:
    // `group` 0: the buttons of the current prompt, 1: those beside the power-up prompt.
    void align(int group, int alignment);
    void loadDefault(int group);
    void applyLanguage();

    ConfigurationDocument& document_;
    PromptBoxes& boxes_;
    BoundControls* bound_ = nullptr;
    QComboBox *languageChoice_ = nullptr, *logoChoice_ = nullptr;
    // [alignment: left, centre, right][group]
    std::array<std::array<QRadioButton*, 2>, 3> alignButtons_{};
    std::array<QRadioButton*, 2> defaultButtons_{};
};

}  // namespace ql480::gui
