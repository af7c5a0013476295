#pragma once
// Form2, the transfer window of the Pager menu: a progress bar, a status line and, for
// series writing, the "Write" and "Exit" buttons with the capcodes about to be written.
// It runs its operation as soon as it is shown and closes itself when done, except in
// series writing. It cannot be closed while a transfer runs.
#include <QColor>
#include <QDialog>
#include <QProgressBar>

#include "core/operator.h"

class QLabel;

namespace ql480::gui {

class Ncommand;
class Close;
class ProgrammerLink;

enum class TransferMode { Read = 0, Write = 1, Verify = 2 };

// The progress bar with a maximum, a position and a bar colour.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    // A position beyond the maximum shows a full bar.
    void setBar(int maximum, int position, ProgressColour colour);
    void setPosition(int position);
    int maximumValue() const { return maximum_; }
    int position() const { return position_; }
    QColor barColor() const { return colour_; }

    static QColor colourOf(ProgressColour colour);

private:
    int maximum_ = 100;
    int position_ = 0;
    QColor colour_;
};

class Form2 : public QDialog {
    Q_OBJECT
public:
    Form2(ProgrammerLink& link, TransferMode mode, QWidget* parent = nullptr);

    // The operation of the mode, run once when the window has come up.
    void Form_Activate();
    // Series writing: writes the next pager.
    void cmdWrite_Click();
    // Closes the window (also the close box); refused while a transfer runs.
    void cmdExit_Click();

    TransferMode mode() const { return mode_; }
    bool running() const { return running_; }
    // True while the window stays open for series writing.
    bool seriesWriting() const { return series_; }

    ProgressBar* PB1 = nullptr;
    QLabel* Label1 = nullptr;  // status line
    QLabel* Label2 = nullptr;  // "Pager Program"
    QLabel* lblAuto1 = nullptr;
    QLabel* lblAuto2 = nullptr;
    Ncommand* cmdWrite = nullptr;
    Ncommand* cmdExit = nullptr;
    Close* Close1 = nullptr;

signals:
    // The operation of Form_Activate (or one series write) has finished.
    void operationDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    void unload();

    ProgrammerLink& link_;
    TransferMode mode_;
    bool activated_ = false;
    bool running_ = false;
    bool series_ = false;
};

}  // namespace ql480::gui
