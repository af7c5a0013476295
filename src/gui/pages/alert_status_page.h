#pragma once
// The "Alert & Status" page: the pager's option switches and selectors, lockout, out of
// service, password, the pager menu with tone and zoom, the screen contrast, the battery gauge
// levels and the message types' alert status. It stores through the document and repaints on
// its signals.
#include <QWidget>
#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ql480::gui {

class ConfigurationDocument;
class PageControls;
class SnapSlider;

class AlertStatusPage : public QWidget {
    Q_OBJECT
public:
    AlertStatusPage(ConfigurationDocument& document, QWidget* parent = nullptr);
    // Places the controls; the window registers each as it is placed. Enter in an entry box
    // gives the focus to `commitTarget`, which stores the entry.
    void build(PageControls& controls, QWidget* commitTarget);

    // The switches and selectors bound to image fields by the settings table, by their index
    // there; the window stores them and offers them as the table says.
    const std::map<int, QCheckBox*>& optionSwitches() const { return optionSwitches_; }
    const std::map<int, QComboBox*>& optionSelectors() const { return optionSelectors_; }
    SnapSlider* contrastSlider() const { return contrastSlider_; }
    QLabel* contrastValue() const { return contrastValue_; }

    // Everything but the bound controls from the image: lockout, out of service, frequency
    // lock, contrast, menu, password, battery, alert status, tone and zoom.
    void showImage();

private:
    void openAlertLengths();
    void applyMenuCheck();
    void storePassword();

    ConfigurationDocument& document_;
    std::map<int, QCheckBox*> optionSwitches_;
    std::map<int, QComboBox*> optionSelectors_;
    QComboBox *lockoutChoice_ = nullptr, *outOfServiceChoice_ = nullptr, *toneChoice_ = nullptr, *zoomChoice_ = nullptr;
    QLineEdit* passwordEntry_ = nullptr;
    std::array<QCheckBox*, 7> menuChecks_{};
    SnapSlider* contrastSlider_ = nullptr;
    QLabel *contrastValue_ = nullptr, *contrastLabel_ = nullptr;
    std::array<QComboBox*, 3> batteryLevelChoices_{};
    QPushButton* alertLengthsButton_ = nullptr;
    std::array<QLabel*, 16> alertLengthLabels_{}, alertMemoryLabels_{};
};

}  // namespace ql480::gui
