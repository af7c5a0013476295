#pragma once
// Form6, "Personal and Mail Drop Status Control": the alert length of personal and group
// messages and of the fifteen mail drops. Every change is stored at once and the main
// window's status table follows through `changed`.
#include <QDialog>
#include <array>
#include <functional>

#include "image/pager_image.h"
#include "outcome.h"

class QComboBox;

namespace ql480::gui {

class Ncommand;

class Form6 : public QDialog {
    Q_OBJECT
public:
    Form6(PagerImage& image, std::function<void(const Outcome&)> changed, QWidget* parent = nullptr);

    void cboPersonal_Click();
    void cboMailAler_Click(int index);

    QComboBox* cboPersonal = nullptr;
    std::array<QComboBox*, 15> cboMailAler{};
    Ncommand* Command1 = nullptr;

private:
    void Form_Load();

    PagerImage& image_;
    std::function<void(const Outcome&)> changed_;
    bool loading_ = false;
};

}  // namespace ql480::gui
