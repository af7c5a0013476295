/*
 * Runs one Pager transfer in a modal window. Once the window is first shown, startOperation is
 * queued on a zero-delay timer; it asks the runner to read, verify or write, then closes the
 * window with Accepted. A Write with either auto-increase flag instead keeps the window open in
 * series mode, where each Write click or Enter calls writeNextPager for one pager until Exit, the
 * close box or Escape ends the run. The running_ flag is set around every runner call, and
 * closeEvent, reject, endRun and writeNextPager all refuse while it is set. connected_ follows the
 * board poll and gates the Write button.
 */
#include "gui/link/transfer_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "core/messages.h"
#include "core/editor/capcodes.h"
#include "core/image/pager_image.h"
#include "gui/link/transfer_runner.h"
#include "gui/widgets/face_button.h"
#include "gui/widgets/splash_about.h"

namespace ql480::gui {

// ---- progress bar ----

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    // The range starts from the header's default maximum_ of 100 until setBar gives a real one.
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
    // A maximum below 1 becomes 1, so the range is never empty: setBar(0, 5, ...) gives the range
    // 0..1 and a full bar.
    maximum_ = std::max(maximum, 1);
    colour_ = colourOf(colour);
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, colour_);
    setPalette(pal);
    setRange(0, maximum_);
    // The position is set after the range, so its clamp uses the new maximum.
    setPosition(position);
}

void ProgressBar::setPosition(int position) {
    // position_ keeps the raw value, while the bar shows it clamped. With a maximum of 200,
    // setPosition(250) stores 250 and shows 200; setPosition(-3) shows 0.
    position_ = position;
    setValue(std::clamp(position, 0, maximum_));
}

// ---- transfer window ----

TransferDialog::TransferDialog(TransferRunner& runner, TransferMode mode, QWidget* parent)
    : QDialog(parent), link_(runner), mode_(mode) {
    setObjectName(QStringLiteral("TransferDialog"));
    setWindowTitle(QApplication::applicationDisplayName());
    setModal(true);
    // The children below are placed at absolute coordinates inside this fixed 400x196 area.
    setFixedSize(400, 196);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    // White text, since paintEvent draws a backdrop under every label.
    auto label = [this](const QString& name, const QString& text, QRect geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(geometry);
        l->setStyleSheet(QStringLiteral("color: white;"));
        return l;
    };
    titleLabel = label(QStringLiteral("Label2"), QStringLiteral("Pager Program"), {20, 10, 300, 24});
    QFont big = titleLabel->font();
    big.setPointSize(12);
    big.setBold(true);
    titleLabel->setFont(big);
    capcode1Label = label(QStringLiteral("lblAuto1"), QStringLiteral(" 1st capcode : "), {20, 40, 360, 20});
    capcode2Label = label(QStringLiteral("lblAuto2"), QStringLiteral(" 2nd capcode : "), {20, 62, 360, 20});
    // The capcode captions stay hidden unless startOperation enters series mode.
    capcode1Label->hide();
    capcode2Label->hide();
    progressBar = new ProgressBar(this);
    progressBar->setObjectName(QStringLiteral("PB1"));
    progressBar->setGeometry(20, 92, 360, 20);
    statusLabel = label(QStringLiteral("Label1"), QString(), {20, 118, 360, 20});

    auto button = [this](const QString& name, const QString& caption, int x) {
        auto* b = new FaceButton(this);
        b->setObjectName(name);
        b->setCaption(caption);
        b->setGeometry(x, 152, 90, 28);
        // The buttons are created hidden; only series writing shows them.
        b->hide();
        return b;
    };
    writeButton = button(QStringLiteral("cmdWrite"), QStringLiteral("Write"), 90);
    exitButton = button(QStringLiteral("cmdExit"), QStringLiteral("Exit"), 220);
    closeBox = new CloseBox(this);
    closeBox->setObjectName(QStringLiteral("Close1"));
    // Placed 6 px from the top-right corner; width() is already 400 because setFixedSize ran
    // first.
    closeBox->move(width() - closeBox->width() - 6, 6);

    // This is the starting state; setBoardConnected keeps it current afterwards.
    connected_ = link_.boardConnected();
    connect(writeButton, &FaceButton::clicked, this, &TransferDialog::writeNextPager);
    connect(exitButton, &FaceButton::clicked, this, &TransferDialog::endRun);
    connect(closeBox, &CloseBox::clicked, this, &TransferDialog::endRun);
}

void TransferDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // activated_ makes a later re-show, for example after a minimize, leave the operation alone.
    if (activated_) return;
    activated_ = true;
    // The operation starts once the window is up and its event loop runs.
    QTimer::singleShot(0, this, &TransferDialog::startOperation);
}

void TransferDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBackdrop(p, rect());
}

void TransferDialog::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Ignoring the event keeps the window open while a transfer runs.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TransferDialog::reject() {
    // Escape and the window's close button: as "Exit", never in the middle of a transfer.
    if (running_) return;
    QDialog::reject();
}

void TransferDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter is handled only in series mode. The keypad flag is masked off so keypad Enter counts,
    // but Shift+Enter falls through to QDialog.
    if (enter && series_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Write is the default button; a held key writes one pager only.
        if (!event->isAutoRepeat() && writeAllowed()) writeNextPager();
        // The key is accepted even when no write happens, so QDialog never handles it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape: reject, as Exit
}

// Write is visible only after series mode began, so this also requires a series.
bool TransferDialog::writeAllowed() const { return connected_ && writeButton->isVisible(); }

void TransferDialog::setBoardConnected(bool connected) {
    connected_ = connected;
    // A write in progress restores the button from connected_ itself when it ends.
    if (series_ && !running_) writeButton->setEnabled(connected_);
}

// Ends the exec() loop that the runner opened the window with.
void TransferDialog::unload() { done(QDialog::Accepted); }

void TransferDialog::startOperation() {
    ProgramState& s = link_.state();
    running_ = true;
    switch (mode_) {
        case TransferMode::Read:
            link_.readPager();
            break;
        case TransferMode::Verify:
            // The failure is also recorded in the shared state for the runner's callers to see.
            if (!link_.verifyWrittenPager()) s.link.transferFailed = true;
            break;
        case TransferMode::Write:
            if (link_.modifyMode()) {
                // break leads to unload, so a refused write closes the window.
                link_.op().message(msg::kModifyModeCannotWrite, Icon::Exclamation);
                break;
            }
            if (s.link.autoIncrease1 || s.link.autoIncrease2) {
                // Series writing: the operator writes each pager with "Write", from a start the
                // ledger has not issued.
                if (!link_.prepareSeries()) break;
                capcode1Label->setVisible(s.link.autoIncrease1);
                capcode2Label->setVisible(s.link.autoIncrease2);
                series_ = true;
                showEntryCapcodes();
                writeButton->show();
                exitButton->show();
                writeButton->setEnabled(connected_);
                writeButton->setFocus(Qt::OtherFocusReason);
                // Clears running_ and reports done, but returns before unload so the window stays
                // open for Write.
                running_ = false;
                emit operationDone();
                return;
            }
            link_.writeOnePager();
            break;
    }
    running_ = false;
    emit operationDone();
    // Every non-series outcome closes the window, including the Modify Mode refusal and a failed
    // prepareSeries.
    unload();
}

void TransferDialog::writeNextPager() {
    // A probe of a new adapter has the port for a moment: the click is not taken.
    if (running_ || !series_ || link_.probing() || !connected_) return;
    running_ = true;
    // The buttons are off while the pager is written; the focus comes back to where it was.
    QWidget* focused = exitButton->hasFocus() ? static_cast<QWidget*>(exitButton) : writeButton;
    writeButton->setEnabled(false);
    exitButton->setEnabled(false);
    // Captions are shown before the write; during the write, announceCapcodes may replace them
    // with the ledger's capcodes.
    showEntryCapcodes();
    link_.writeOnePager();
    // The capcodes the next pager gets.
    showEntryCapcodes();
    writeButton->setEnabled(connected_);
    exitButton->setEnabled(true);
    // With the board gone, Write stays disabled and the focus moves to Exit instead.
    if (!focused->isEnabled()) focused = exitButton;
    focused->setFocus(Qt::OtherFocusReason);
    // The bar and status line are cleared for the next pager.
    progressBar->setPosition(0);
    statusLabel->setText(QString());
    running_ = false;
    emit operationDone();
}

void TransferDialog::showEntryCapcodes() {
    // The entries show the image's capcodes once the entry being typed was committed.
    try {
        const PagerImage& image = link_.state().image;
        capcode1Label->setText(QStringLiteral(" 1st capcode : ") + QString::fromStdString(capcodeText(image, 0)));
        capcode2Label->setText(QStringLiteral(" 2nd capcode : ") + QString::fromStdString(capcodeText(image, 1)));
    } catch (const ImageError&) {
        // A field outside the image: the entries kept their text, and so do the captions.
    }
}

void TransferDialog::announceCapcodes(const PagerCapcodes& capcodes) {
    // Each capcode is optional; one that is absent leaves its caption unchanged.
    if (capcodes.capcode1)
        capcode1Label->setText(QStringLiteral(" 1st capcode : ") + QString::fromStdString(capcodeDigits(*capcodes.capcode1)));
    if (capcodes.capcode2)
        capcode2Label->setText(QStringLiteral(" 2nd capcode : ") + QString::fromStdString(capcodeDigits(*capcodes.capcode2)));
}

void TransferDialog::endRun() {
    if (running_) return;
    unload();
}

}  // namespace ql480::gui
