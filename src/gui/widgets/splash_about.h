#pragma once
// SplashWindow: the window the program opens with, kept on top while the main window loads.
// AboutBox: the modal about box of Help > About.
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;

namespace ql480::gui {

class FaceButton;
class CloseBox;

// The program's version tag; the model name is its first five characters.
inline constexpr const char* kVersionTag = "QL480 V05.5";

// A picture for the splash and about windows: a blue field with a light band.
void paintBackdrop(QPainter& painter, const QRect& rect);

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QString& companyName, QWidget* parent = nullptr);
    ~SplashWindow() override;

    // Runs once, 500 ms after the splash was shown: shows the main window.
    std::function<void()> showMainWindow;
    // Called by the main window early in its load: the splash closes 5 s later.
    void enableCloseTimer();

    QTimer* showTimer() { return &showTimer_; }
    QTimer* closeTimer() { return &closeTimer_; }
    bool busyCursorShown() const { return busyCursor_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void restoreCursor();

    QTimer showTimer_, closeTimer_;
    QLabel* productName_;
    QLabel* companyName_;
    bool busyCursor_ = false;
};

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const QString& companyName, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    FaceButton* okButton_;
    CloseBox* closeBox_;
};

}  // namespace ql480::gui
