#pragma once
// FunctionBitsDialog, the function-bit dialog of one capcode: per function bit A..D its display type,
// message type and priority alert. Every change is stored at once and the main window's
// summaries follow through `changed`, which also receives the rule's outcome.
#include <QDialog>
#include <array>
#include <functional>

#include "core/image/pager_image.h"
#include "core/outcome.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace ql480::gui {

class FaceButton;
class CloseBox;

class FunctionBitsDialog : public QDialog {
    Q_OBJECT
public:
    // `capcode` 0..7 (FunctionBitCapcode); `image` must outlive the dialog.
    FunctionBitsDialog(PagerImage& image, int capcode, std::function<void(const Outcome&)> changed, QWidget* parent = nullptr);

    int capcode() const { return capcode_; }

    void applyDisplay(int index);
    void applyAlertType(int index);
    void applyPriority(int index);

    QLabel* captionLabel = nullptr;
    std::array<QComboBox*, 4> displayChoices{};
    std::array<QComboBox*, 4> typeChoices{};
    std::array<QCheckBox*, 4> priorityChecks{};
    FaceButton* okButton = nullptr;
    CloseBox* closeBox = nullptr;

private:
    void loadFromImage();

    PagerImage& image_;
    int capcode_;
    std::function<void(const Outcome&)> changed_;
    bool loading_ = false;
};

}  // namespace ql480::gui
