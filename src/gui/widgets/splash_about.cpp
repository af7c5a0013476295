#include "gui/widgets/splash_about.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "gui/widgets/ncommand.h"

namespace ql480::gui {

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

QString modelName(int chars) { return QString::fromLatin1(kVersionTag).left(chars); }
}  // namespace

frmSplash::frmSplash(const QString& companyName, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(480, 300);
    // Created on top of everything, with the company name.
    lblCompany_ = label(this, "lblCompany", companyName, QStringLiteral("Tahoma"), 20, true);
    lblCompany_->setGeometry(28, 30, 420, 40);
    // On load: busy cursor, product name.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    busyCursor_ = true;
    lblProductName_ = label(this, "lblProductName", modelName(5) + QStringLiteral("(USB) Programmer"),
                            QStringLiteral("Verdana"), 22, true);
    lblProductName_->setGeometry(28, 100, 420, 44);
    auto* platform = label(this, "lblPlatformAndVersion", QStringLiteral("for Win 95/98/Me/NT/2000/XP Version 5.5"),
                           QStringLiteral("Arial"), 10);
    platform->setGeometry(28, 150, 420, 22);
    auto* warning = label(this, "lblWarning",
                          QStringLiteral("Keep the pager in the programmer board until a transfer has ended."),
                          QStringLiteral("Tahoma"), 8);
    warning->setGeometry(28, 255, 430, 20);

    timer1_.setObjectName(QStringLiteral("Timer1"));
    timer1_.setInterval(500);
    timer1_.setSingleShot(true);
    connect(&timer1_, &QTimer::timeout, this, [this] {
        timer1_.stop();
        if (showMainWindow) showMainWindow();
        raise();  // stays above the main window until it closes, with or without a window manager
    });
    timer2_.setObjectName(QStringLiteral("Timer2"));
    timer2_.setInterval(5000);
    timer2_.setSingleShot(true);
    connect(&timer2_, &QTimer::timeout, this, [this] {
        timer2_.stop();
        close();
    });
    timer1_.start();
    if (auto* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

frmSplash::~frmSplash() { restoreCursor(); }

void frmSplash::enableCloseTimer() { timer2_.start(); }

void frmSplash::restoreCursor() {
    if (busyCursor_) {
        QGuiApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
}

void frmSplash::closeEvent(QCloseEvent* event) {
    restoreCursor();
    event->accept();
}

void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    paintBackdrop(p, rect().adjusted(1, 1, -1, -1));
}

frmAbout::frmAbout(const QString& companyName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAbout"));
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

    cmdOK_ = new Ncommand(this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    cmdOK_->setCaption(QStringLiteral("OK"));
    cmdOK_->setGeometry(310, 256, 90, 28);
    close1_ = new Close(this);
    close1_->setObjectName(QStringLiteral("Close1"));
    close1_->move(width() - close1_->width() - 6, 6);
    connect(cmdOK_, &Ncommand::Click, this, &QDialog::accept);
    connect(close1_, &Close::Click, this, &QDialog::accept);
}

void frmAbout::resizeEvent(QResizeEvent*) { close1_->move(width() - close1_->width() - 6, 6); }

void frmAbout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBackdrop(p, rect());  // stretched over the whole window
}

}  // namespace ql480::gui
