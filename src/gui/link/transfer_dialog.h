#pragma once
// TransferDialog, the transfer window of the Pager menu: a progress bar, a status line and, for
// series writing, the "Write" and "Exit" buttons with the capcodes about to be written.
// It runs its operation as soon as it is shown and closes itself when done, except in
// series writing. It cannot be closed while a transfer runs. In series writing Write is the
// default button (Enter, or Space on it, writes the next pager; Escape closes the window), and
// it is enabled only while the board is connected.
#include <QColor>
#include <QDialog>
#include <QProgressBar>

#include "core/operator.h"
#include "core/production/capcode_source.h"

class QLabel;

namespace ql480::gui {

class FaceButton;
class CloseBox;
class TransferRunner;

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

class TransferDialog : public QDialog {
    Q_OBJECT
public:
    TransferDialog(TransferRunner& runner, TransferMode mode, QWidget* parent = nullptr);

    // The operation of the mode, run once when the window has come up.
    void startOperation();
    // Series writing: writes the next pager.
    void writeNextPager();
    // Closes the window (also the close box); refused while a transfer runs.
    void endRun();
    // The connection poll's finding: Write follows it as the Pager menu does.
    void setBoardConnected(bool connected);
    // Series writing: the capcodes the pager being written gets.
    void announceCapcodes(const PagerCapcodes& capcodes);

    TransferMode mode() const { return mode_; }
    bool running() const { return running_; }
    // True while the window stays open for series writing.

    ProgressBar* progressBar = nullptr;
    QLabel* statusLabel = nullptr;  // status line
    QLabel* titleLabel = nullptr;  // "Pager Program"
    QLabel* capcode1Label = nullptr;
    QLabel* capcode2Label = nullptr;
    FaceButton* writeButton = nullptr;
    FaceButton* exitButton = nullptr;
    CloseBox* closeBox = nullptr;

signals:
    // The operation of startOperation (or one series write) has finished.
    void operationDone();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void unload();
    bool writeAllowed() const;
    // The captions show the capcodes in the window's entries.
    void showEntryCapcodes();

    TransferRunner& link_;
    TransferMode mode_;
    bool activated_ = false;
    bool running_ = false;
    bool series_ = false;
    bool connected_ = true;
};

}  // namespace ql480::gui
