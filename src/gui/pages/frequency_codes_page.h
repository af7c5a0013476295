#pragma once
// The "Freq. & Codes" page: band, frequency entry, channel-step selectors and the PLL values;
// the signal selectors; the auto increase after a write; the eight capcodes with their
// switches, function-bit buttons and summaries. It stores through the document and repaints
// on its signals.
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

class FrequencyCodesPage : public QWidget {
    Q_OBJECT
public:
    FrequencyCodesPage(ConfigurationDocument& document, QWidget* parent = nullptr);
    // Places the controls; the window registers each as it is placed. Enter in an entry box
    // gives the focus to `commitTarget`, which stores the entry.
    void build(PageControls& controls, QWidget* commitTarget);

    // The switches and selectors the settings table binds to image fields.
    BoundControls& bound() { return *bound_; }

    QLineEdit* capcodeEntry(int index) const { return capcodeEntries_.at(static_cast<std::size_t>(index)); }
    QLineEdit* frequencyEntry() const { return frequencyEntry_; }
    QComboBox* bandChoice() const { return bandChoice_; }
    QComboBox* channelStepChoice() const { return channelStepChoice_; }  // band "130-180MHz"
    QComboBox* rohsStepChoice() const { return rohsStepChoice_; }        // band "130-180MHz-GP(RoHS)"
    QCheckBox* autoIncrease1Box() const { return autoIncrease1Box_; }
    QCheckBox* autoIncrease2Box() const { return autoIncrease2Box_; }

    // Capcodes, band, frequency (not while it is typed), PLL values, step selectors, baud rate
    // and the function-bit summaries, from the image and the editor session.
    void showImage();
    // The capcode entries alone (a series' increase changes nothing else).
    void showCapcodes();

private:
    void showStepSelectors();
    void capcodeEntryTyped(int index);
    void frequencyEntryFocused();
    void frequencyEntryTyped();
    void applyFrequencyEntry();
    void openFunctionBits(int index);

    ConfigurationDocument& document_;
    BoundControls* bound_ = nullptr;
    QComboBox* baudChoice_ = nullptr;
    QComboBox *bandChoice_ = nullptr, *channelStepChoice_ = nullptr, *rohsStepChoice_ = nullptr;
    QLineEdit* frequencyEntry_ = nullptr;
    QLabel* channelStepLabel_ = nullptr;  // "Channel Step", shown with a step selector
    QLabel *baseFrequencyValue_ = nullptr, *pllRValue_ = nullptr, *pllNValue_ = nullptr, *incrementValue_ = nullptr,
           *channelValue_ = nullptr;
    QCheckBox *autoIncrease1Box_ = nullptr, *autoIncrease2Box_ = nullptr;
    std::array<QLineEdit*, 8> capcodeEntries_{};
    std::array<QPushButton*, 8> functionBitButtons_{};
    std::array<QLabel*, 8> displaySummaries_{}, typeSummaries_{}, prioritySummaries_{};
};

}  // namespace ql480::gui
