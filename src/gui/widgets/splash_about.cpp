/*
 * Builds the splash window and the about box: frameless windows laid out in fixed pixel positions
 * over one shared painted backdrop, with white labels on a transparent background so the picture
 * shows behind the text. The splash pushes a wait cursor when built, calls showMainWindow after
 * 500 ms, and closes 5 s after enableCloseTimer; closing or destroying it pops the cursor once.
 */
#include "gui/widgets/splash_about.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "gui/widgets/face_button.h"

namespace ql480::gui {

// Fills r with a diagonal three-stop gradient, then draws a translucent white circle (alpha 28 of
// 255). Its center is 15% of the width in from the right and 20% of the height down, and its
// radius is 35% of the width; for the about box's 420x300 rect that is center (356, 60), radius
// 147, so the circle is clipped at the top and right edges.
void paintBackdrop(QPainter& p, const QRect& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x1b, 0x3c, 0x73));
    g.setColorAt(0.55, QColor(0x2f, 0x62, 0xa8));
    g.setColorAt(1, QColor(0x0f, 0x25, 0x4d));
    p.fillRect(r, g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 28));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.15, r.top() + r.height() * 0.2), r.width() * 0.35,
                  r.width() * 0.35);
}

namespace {
// Made as a child of parent, so Qt deletes it with the window.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QString& family, int size,
              bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f(family, size);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

// The first chars characters of the tag: with the tag in the header, 5 gives "QL480" and 6 also
// keeps the space after it.
QString modelName(int chars) { return QString::fromLatin1(kVersionTag).left(chars); }
}  // namespace

SplashWindow::SplashWindow(const QString& companyName, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashWindow"));
    setFixedSize(480, 300);
    // Created on top of everything, with the company name.
    companyName_ = label(this, "lblCompany", companyName, QStringLiteral("Tahoma"), 20, true);
    companyName_->setGeometry(28, 30, 420, 40);
    // On load: busy cursor, product name.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor_ = true;
    productName_ = label(this, "lblProductName", modelName(5) + QStringLiteral("(USB) Programmer"),
                            QStringLiteral("Verdana"), 22, true);
    productName_->setGeometry(28, 100, 420, 44);
    auto* platform = label(this, "lblPlatformAndVersion", QStringLiteral("for Win 95/98/Me/NT/2000/XP Version 5.5"),
                           QStringLiteral("Arial"), 10);
    platform->setGeometry(28, 150, 420, 22);
    auto* warning = label(this, "lblWarning",
                          QStringLiteral("Keep the pager in the programmer board until a transfer has ended."),
                          QStringLiteral("Tahoma"), 8);
    warning->setGeometry(28, 255, 430, 20);

    showTimer_.setObjectName(QStringLiteral("Timer1"));
    showTimer_.setInterval(500);
    showTimer_.setSingleShot(true);
    // showMainWindow is read only when the timer fires, so a caller may assign it after
    // construction; if it is left empty, only raise runs.
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        showTimer_.stop();
        if (showMainWindow) showMainWindow();
        raise();  // stays above the main window until it closes, with or without a window manager
    });
    closeTimer_.setObjectName(QStringLiteral("Timer2"));
    closeTimer_.setInterval(5000);
    closeTimer_.setSingleShot(true);
    connect(&closeTimer_, &QTimer::timeout, this, [this] {
        closeTimer_.stop();
        close();
    });
    showTimer_.start();
    // For an available area of 1920x1040 at the origin, its center (959, 519) minus the rect
    // center (239, 149) gives the top-left (720, 370).
    if (auto* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

// Covers a splash that is destroyed without being closed; the flag stops a second pop when
// closeEvent has already run.
SplashWindow::~SplashWindow() { restoreCursor(); }

void SplashWindow::enableCloseTimer() { closeTimer_.start(); }

void SplashWindow::restoreCursor() {
    if (busyCursor_) {
        QGuiApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

void SplashWindow::closeEvent(QCloseEvent* event) {
    restoreCursor();
    event->accept();
}

// The backdrop is inset one pixel on each side, leaving a one-pixel black border around a 478x298
// picture.
void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    paintBackdrop(p, rect().adjusted(1, 1, -1, -1));
}

AboutBox::AboutBox(const QString& companyName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setModal(true);
    setFixedSize(420, 300);
    auto* heading = label(this, "Label2_0", QStringLiteral("About"), QStringLiteral("Courier New"), 14, true);
    heading->setGeometry(16, 10, 200, 26);
    auto* text = label(this, "Label2_1", QStringLiteral(" This program can be used for\n  model QL480"),
                       QStringLiteral("Courier New"), 9);
    text->setGeometry(16, 44, 380, 40);
    auto* title = label(this, "lblTitle", modelName(6) + QStringLiteral("(USB) Pager Programmer"),
                        QStringLiteral("Tahoma"), 14, true);
    title->setGeometry(16, 92, 390, 28);
    auto* version = label(this, "lblVersion", QStringLiteral("Version 5.5(2012.03.12)"), QStringLiteral("Courier New"), 9);
    version->setGeometry(16, 124, 390, 20);
    auto* line1 = new QFrame(this);
    line1->setObjectName(QStringLiteral("Line1_0"));
    line1->setFrameShape(QFrame::HLine);
    line1->setStyleSheet(QStringLiteral("color: white;"));
    line1->setGeometry(16, 150, 388, 2);
    auto* description = label(this, "lblDescription", companyName, QStringLiteral("Verdana"), 12, true);
    description->setGeometry(16, 158, 390, 24);
    auto* contact = label(this, "Label1",
                          QStringLiteral("Worldwide:\nE-mail: service@kestrovane.example\nWeb: www.kestrovane.example"),
                          QStringLiteral("Verdana"), 8);
    contact->setGeometry(16, 186, 390, 54);
    auto* line2 = new QFrame(this);
    line2->setObjectName(QStringLiteral("Line1_1"));
    line2->setFrameShape(QFrame::HLine);
    line2->setStyleSheet(QStringLiteral("color: white;"));
    line2->setGeometry(16, 244, 388, 2);

    okButton_ = new FaceButton(this);
    okButton_->setObjectName(QStringLiteral("cmdOK"));
    okButton_->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    okButton_->setCaption(QStringLiteral("OK"));
    okButton_->setGeometry(310, 256, 90, 28);
    closeBox_ = new CloseBox(this);
    closeBox_->setObjectName(QStringLiteral("Close1"));
    // Sets 6 px in from the top and right edges once the fixed width is known; resizeEvent repeats
    // this placement.
    closeBox_->move(width() - closeBox_->width() - 6, 6);
    connect(okButton_, &FaceButton::clicked, this, &QDialog::accept);
    connect(closeBox_, &CloseBox::clicked, this, &QDialog::accept);
}

void AboutBox::resizeEvent(QResizeEvent*) { closeBox_->move(width() - closeBox_->width() - 6, 6); }

void AboutBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBackdrop(p, rect());  // stretched over the whole window
}

}  // namespace ql480::gui
