#pragma once
// frmSplash: the window the program opens with, kept on top while the main window loads.
// frmAbout: the modal about box of Help > About.
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;

namespace ql480::gui {

class Ncommand;
class Close;

// The program's version tag; the model name is its first five characters.
inline constexpr const char* kVersionTag = "QL480 V05.5";

// A picture for the splash and about windows: a blue field with a light band.
void paintBackdrop(QPainter& painter, const QRect& rect);

class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(const QString& companyName, QWidget* parent = nullptr);
    ~frmSplash() override;

    // Runs once, 500 ms after the splash was shown: shows the main window.
    std::function<void()> showMainWindow;
    // Called by the main window early in its load: the splash closes 5 s later.
    void enableCloseTimer();

    QTimer* Timer1() { return &timer1_; }
    QTimer* Timer2() { return &timer2_; }
    bool busyCursorShown() const { return busyCursor_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    void restoreCursor();

    QTimer timer1_, timer2_;
    QLabel* lblProductName_;
    QLabel* lblCompany_;
    bool busyCursor_ = false;
};

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(const QString& companyName, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Ncommand* cmdOK_;
    Close* close1_;
};

}  // namespace ql480::gui
