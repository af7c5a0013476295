/*
 * Modal transfer window Form2 and its progress bar. On first show it queues Form_Activate on a
 * zero-delay timer, which asks the ProgrammerLink to read, verify or write and then closes with
 * Accepted. A Write with an auto-increase flag keeps the window open with Write and Exit buttons.
 * Each cmdWrite_Click then writes one pager, and the captions show the capcodes from the main
 * window's txtAddr entries before and after the write. running_ brackets every link call, and
 * closing, Escape, Exit and Write all do nothing while it is set.
 */
#include "gui/link/transfer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "gui/app/main_window.h"
#include "gui/link/programmer_link.h"
#include "gui/widgets/ncommand.h"
#include "gui/widgets/splash_about.h"

namespace ql480::gui {

// ---- progress bar ----

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setRange(0, maximum_);
    setValue(0);
    colour_ = colourOf(ProgressColour::Highlight);
}

QColor ProgressBar::colourOf(ProgressColour colour) {
    // Writing shows the system's highlight colour, reading and verifying purple.
    if (colour == ProgressColour::Purple) return QColor(128, 0, 128);
    return QApplication::palette().color(QPalette::Highlight);
}

void ProgressBar::setBar(int maximum, int position, ProgressColour colour) {
    // A maximum below 1 becomes 1: setBar(0, 5, ...) gives the range 0..1 and a full bar.
    maximum_ = std::max(maximum, 1);
    colour_ = colourOf(colour);
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, colour_);
    setPalette(pal);
    setRange(0, maximum_);
    // Set after the range, so the clamp uses the new maximum.
    setPosition(position);
}

void ProgressBar::setPosition(int position) {
    // The raw value is kept while the shown value is clamped: with a maximum of 200, 250 is stored
    // and 200 is shown.
    position_ = position;
    setValue(std::clamp(position, 0, maximum_));
}

// ---- transfer window ----

Form2::Form2(ProgrammerLink& link, TransferMode mode, QWidget* parent)
    : QDialog(parent), link_(link), mode_(mode) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QApplication::applicationDisplayName());
    setModal(true);
    setFixedSize(400, 196);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    auto label = [this](const QString& name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(geometry);
        l->setStyleSheet(QStringLiteral("color: white;"));
        return l;
    };
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Pager Program"), {20, 10, 300, 24});
    QFont big = Label2->font();
    big.setPointSize(12);
    big.setBold(true);
    Label2->setFont(big);
    lblAuto1 = label(QStringLiteral("lblAuto1"), QStringLiteral(" 1st capcode : "), {20, 40, 360, 20});
    lblAuto2 = label(QStringLiteral("lblAuto2"), QStringLiteral(" 2nd capcode : "), {20, 62, 360, 20});
    lblAuto1->hide();
    lblAuto2->hide();
    PB1 = new ProgressBar(this);
    PB1->setObjectName(QStringLiteral("PB1"));
    PB1->setGeometry(20, 92, 360, 20);
    Label1 = label(QStringLiteral("Label1"), QString(), {20, 118, 360, 20});

    auto button = [this](const QString& name, const QString& caption, int x) {
        auto* b = new Ncommand(this);
        b->setObjectName(name);
        b->setCaption(caption);
        b->setGeometry(x, 152, 90, 28);
        b->hide();
        return b;
    };
    cmdWrite = button(QStringLiteral("cmdWrite"), QStringLiteral("Write"), 90);
    cmdExit = button(QStringLiteral("cmdExit"), QStringLiteral("Exit"), 220);
    // The close box sits 6 px from the top-right corner of the fixed 400-wide window.
    Close1 = new Close(this);
    Close1->setObjectName(QStringLiteral("Close1"));
    Close1->move(width() - Close1->width() - 6, 6);

    connect(cmdWrite, &Ncommand::Click, this, &Form2::cmdWrite_Click);
    connect(cmdExit, &Ncommand::Click, this, &Form2::cmdExit_Click);
    connect(Close1, &Close::Click, this, &Form2::cmdExit_Click);
}

void Form2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The operation runs only on the first show.
    if (activated_) return;
    activated_ = true;
    // The operation starts once the window is up and its event loop runs.
    QTimer::singleShot(0, this, &Form2::Form_Activate);
}

void Form2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBackdrop(p, rect());
}

void Form2::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Ignoring the close event keeps the window up during a transfer.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Form2::reject() {
    // Escape and the window's close button: as "Exit", never in the middle of a transfer.
    if (running_) return;
    QDialog::reject();
}

// Ends the exec() loop of the caller.
void Form2::unload() { done(QDialog::Accepted); }

void Form2::Form_Activate() {
    Form1& w = link_.window();
    // The state belongs to the main window that the link reports to.
    ProgramState& s = w.state();
    running_ = true;
    switch (mode_) {
        case TransferMode::Read:
            link_.readPager();
            break;
        case TransferMode::Verify:
            if (!link_.verifyWrittenPager()) s.link.transferFailed = true;
            break;
        case TransferMode::Write:
            // A null ModifyOpt is treated as Write Mode.
            if (w.ModifyOpt && w.ModifyOpt->isChecked()) {
                link_.op().message("Modify Mode can not write! Please check!", Icon::Exclamation);
                break;
            }
            // Captions are shown per flag before the series check, so a plain write leaves both
            // hidden.
            lblAuto1->setVisible(s.link.autoIncrease1);
            lblAuto2->setVisible(s.link.autoIncrease2);
            if (s.link.autoIncrease1 || s.link.autoIncrease2) {
                // Series writing: the operator writes each pager with "Write".
                series_ = true;
                // The caption text comes from the entry fields, not from the image.
                lblAuto1->setText(QStringLiteral(" 1st capcode : ") + w.txtAddr[0]->text());
                lblAuto2->setText(QStringLiteral(" 2nd capcode : ") + w.txtAddr[1]->text());
                cmdWrite->show();
                cmdExit->show();
                // Returning before unload keeps the window open for the Write button.
                running_ = false;
                emit operationDone();
                return;
            }
            link_.writeOnePager();
            break;
    }
    running_ = false;
    emit operationDone();
    // Every non-series outcome closes the window, including the Modify Mode refusal.
    unload();
}

void Form2::cmdWrite_Click() {
    // A probe of a new adapter has the port for a moment: the click is not taken.
    if (running_ || !series_ || link_.probing()) return;
    Form1& w = link_.window();
    running_ = true;
    // Both buttons stay off for the whole synchronous write.
    cmdWrite->setEnabled(false);
    cmdExit->setEnabled(false);
    lblAuto1->setText(QStringLiteral(" 1st capcode : ") + w.txtAddr[0]->text());
    lblAuto2->setText(QStringLiteral(" 2nd capcode : ") + w.txtAddr[1]->text());
    link_.writeOnePager();
    // The capcodes the next pager gets.
    lblAuto1->setText(QStringLiteral(" 1st capcode : ") + w.txtAddr[0]->text());
    lblAuto2->setText(QStringLiteral(" 2nd capcode : ") + w.txtAddr[1]->text());
    cmdWrite->setEnabled(true);
    cmdExit->setEnabled(true);
    // The bar and status line are reset for the next pager.
    PB1->setPosition(0);
    Label1->setText(QString());
    running_ = false;
    emit operationDone();
}

void Form2::cmdExit_Click() {
    if (running_) return;
    // Exit and the close box both end the run, but never during a transfer.
    unload();
}

}  // namespace ql480::gui
