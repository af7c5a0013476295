#pragma once
// The "Alert & Status" page: the pager's option switches and selectors, lockout, out of
// service, password, the pager menu with tone and zoom, the screen contrast, the battery gauge
// levels and the message types' alert status. It stores through the document and repaints on
// its signals.
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ql480::gui {

class BoundControls;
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

    // The switches and selectors the settings table binds to image fields.
    BoundControls& bound() { return *bound_; }
    SnapSlider* contrastSlider() const { return contrastSlider_; }
    QLabel* contrastValue() const { return contrastValue_; }

    // Everything but the bound selectors from the image: the switches (the frequency rules set
    // the frequency lock) and their visibility, lockout, out of service, contrast, menu,
    // password, battery, alert status, tone and zoom.
    void showImage();

private:
    void openAlertLengths();
    void applyMenuCheck();
    void storePassword();

    ConfigurationDocument& document_;
    BoundControls* bound_ = nullptr;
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
