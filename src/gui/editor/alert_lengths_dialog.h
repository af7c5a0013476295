#pragma once
// AlertLengthsDialog, "Personal and Mail Drop Status Control": the alert length of personal and group
// messages and of the fifteen mail drops. Every change is stored at once and the main
// window's status table follows through `changed`.
#include <QDialog>
#include <array>
#include <functional>

#include "core/image/pager_image.h"
#include "core/outcome.h"

class QComboBox;

namespace ql480::gui {

class FaceButton;

class AlertLengthsDialog : public QDialog {
    Q_OBJECT
public:
    AlertLengthsDialog(PagerImage& image, std::function<void(const Outcome&)> changed, QWidget* parent = nullptr);

    void applyPersonalAlertLength();
    void applyMailDropAlert(int index);

    QComboBox* personalAlertChoice = nullptr;
    std::array<QComboBox*, 15> mailDropChoices{};
    FaceButton* okButton = nullptr;

private:
    void loadFromImage();

    PagerImage& image_;
    std::function<void(const Outcome&)> changed_;
    bool loading_ = false;
};

}  // namespace ql480::gui
