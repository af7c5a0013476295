#pragma once
// The "Source Prompts" page: the source selector, the 32 source switches and their prompt
// boxes. It stores through the document and repaints on its signals.
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ql480::gui {

class BoundControls;
class ConfigurationDocument;
class PageControls;
class PromptBoxes;

class SourcePromptsPage : public QWidget {
    Q_OBJECT
public:
    SourcePromptsPage(ConfigurationDocument& document, PromptBoxes& boxes, QWidget* parent = nullptr);
    // Places the controls; the window registers each as it is placed, the prompt-box view
    // each prompt box.
    void build(PageControls& controls);

    // The source switches the settings table binds to image fields.
    BoundControls& bound() { return *bound_; }

    // The source selector, switches and which boxes may be edited, from the image.
    void showImage();
    // Write Mode: nothing may be edited; back in Modify Mode the image says which may.
    void setWritable(bool writable);

private:
    ConfigurationDocument& document_;
    PromptBoxes& promptBoxes_;
    BoundControls* bound_ = nullptr;
    QComboBox* sourceChoice_ = nullptr;
    std::array<QCheckBox*, 32> switches_{};
    std::array<QLineEdit*, 32> boxes_{};
    std::array<QLabel*, 32> labels_{};
    bool writable_ = true;
};

}  // namespace ql480::gui
