/*
 * Draws a push button from two gradient face pixmaps, one at rest and one held down, with a
 * caption centred over them in a colour that follows the state: UpColor at rest, DnColor while
 * held, a fixed grey when disabled. Mouse press, Space press and focus changes set down_, keyDown_
 * and focusFrame_, and each release path restores the caption colour before clicked may fire. The
 * faces are rebuilt on resize, and the caption rectangle is recomputed when the size, font,
 * caption or visibility changes. CloseBox is a small fixed-size button painted directly, with the
 * same press-and-release click rule.
 */
#include "gui/widgets/face_button.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "gui/widgets/size_units.h"

namespace ql480::gui {

const QColor FaceButton::kDefaultUpColor = QColor(0xFF, 0xFF, 0xFF);
const QColor FaceButton::kDefaultDnColor = QColor(0, 0, 0);
const QColor FaceButton::kDisabledColor = QColor(0xC0, 0xC0, 0xC0);

namespace {
// The two faces: a rounded blue bar, lighter at rest, darker while held down.
QPixmap face(const QSize& size, bool down) {
    // expandedTo keeps the pixmap at least 1 by 1, so a zero-sized widget still gets a face to
    // paint.
    QPixmap pm(size.expandedTo(QSize(1, 1)));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    if (down) {
        g.setColorAt(0, QColor(0x9d, 0xb8, 0xd8));
        g.setColorAt(1, QColor(0x5a, 0x7f, 0xb0));
    } else {
        g.setColorAt(0, QColor(0x4a, 0x78, 0xb8));
        g.setColorAt(0.5, QColor(0x23, 0x4f, 0x91));
        g.setColorAt(1, QColor(0x17, 0x36, 0x6b));
    }
    p.setPen(QColor(0x10, 0x24, 0x48));
    p.setBrush(g);
    // The half-pixel inset puts the 1 px outline on whole pixels inside the pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 4, 4);
    return pm;
}
}  // namespace

FaceButton::FaceButton(QWidget* parent) : QWidget(parent) {
    // Initial creation: white caption, black while pressed, enabled.
    upColor_ = kDefaultUpColor;
    dnColor_ = kDefaultDnColor;
    captionColor_ = upColor_;
    // Hover events are turned off; nothing here reacts to them.
    setAttribute(Qt::WA_Hover, false);
    // A button of the keyboard too: Tab reaches it and Space presses it.
    setFocusPolicy(Qt::StrongFocus);
    centreCaption();
}

void FaceButton::centreCaption() {
    // Measured in the widget's font. E.g. width 81 and a caption 40 px wide give (81 - 40) / 2 +
    // 0.5 = 21, so left is 21; a caption wider than the button gives a negative left, e.g. -5.5 +
    // 0.5 = -5.
    const QFontMetrics fm(font());
    const QSize label(fm.horizontalAdvance(caption_), fm.height());
    // Halves go up: add 0.5, then drop the fraction.
    const int left = static_cast<int>(std::floor((width() - label.width()) / 2.0 + 0.5));
    const int top = static_cast<int>(std::floor((height() - label.height()) / 2.0 + 0.5));
    captionRect_ = QRect(QPoint(left, top), label);
    update();
}

void FaceButton::applyEnabledColour() {
    // A disabled button shows kDisabledColor whatever UpColor holds.
    captionColor_ = isEnabled() ? upColor_ : kDisabledColor;
    update();
}

void FaceButton::setCaption(const QString& text) {
    caption_ = text;
    emit propertyChanged(QStringLiteral("Caption"));
    centreCaption();
}

void FaceButton::setUpColor(const QColor& colour) {
    upColor_ = colour;
    emit propertyChanged(QStringLiteral("UpColor"));
    captionColor_ = upColor_;  // shown at once, even on a disabled button
    update();
}

void FaceButton::setDnColor(const QColor& colour) {
    dnColor_ = colour;
    // No repaint here: the new colour shows at the next press.
    emit propertyChanged(QStringLiteral("DnColor"));
}

void FaceButton::resizeEvent(QResizeEvent*) {
    imgUp_ = face(size(), false);
    imgDn_ = face(size(), true);
    centreCaption();
}

void FaceButton::showEvent(QShowEvent*) {
    // Recomputed on showing, as the size or font may have changed while the widget was hidden.
    centreCaption();
    applyEnabledColour();
}

void FaceButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        emit propertyChanged(QStringLiteral("Font"));
        centreCaption();
    } else if (event->type() == QEvent::EnabledChange) {
        emit propertyChanged(QStringLiteral("Enabled"));
        // Disabling drops any held state, so a later release cannot click a button that was
        // disabled while down.
        if (!isEnabled()) down_ = keyDown_ = false;
        applyEnabledColour();
    }
    // The base handler still runs for every change type.
    QWidget::changeEvent(event);
}

void FaceButton::press() {
    down_ = true;
    // The caption takes DnColor while held; the face itself swaps at the next paint, from down_.
    captionColor_ = dnColor_;
    update();
}

// Any mouse button shows the press, but only a left-button release inside the button counts as a
// click.
void FaceButton::mousePressEvent(QMouseEvent*) { press(); }

void FaceButton::keyPressEvent(QKeyEvent* event) {
    // Only an unmodified Space presses; other keys go to the base handler.
    if (event->key() != Qt::Key_Space || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A held key presses once: the click comes with its release.
    if (!event->isAutoRepeat()) {
        keyDown_ = true;
        // A Space press shows the focus frame even when the focus came by the mouse.
        focusFrame_ = true;
        press();
    }
    event->accept();
}

void FaceButton::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Every Space release is accepted here, whether or not it clicks.
    event->accept();
    // Only a Space pressed here clicks: the release of the key that opened the window does not.
    if (event->isAutoRepeat() || !keyDown_) return;
    // The rest state is restored before clicked is emitted, so a connected slot sees the button
    // up.
    keyDown_ = false;
    down_ = false;
    captionColor_ = upColor_;
    update();
    if (isEnabled()) emit clicked();
}

void FaceButton::focusInEvent(QFocusEvent* event) {
    // The frame shows only when Tab or Backtab brought the focus, not a mouse click.
    focusFrame_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void FaceButton::focusOutEvent(QFocusEvent* event) {
    // Losing the focus with Space held cancels the press without a click.
    if (keyDown_) {
        keyDown_ = false;
        down_ = false;
        captionColor_ = isEnabled() ? upColor_ : kDisabledColor;
    }
    focusFrame_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void FaceButton::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the press to have started here, the left button, and the pointer inside on
    // release; releasing outside after dragging off cancels it.
    const bool wasDown = down_;
    down_ = false;
    captionColor_ = upColor_;
    update();
    if (wasDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void FaceButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The faces are rebuilt when the size differs from the cached pixmaps, e.g. on a paint before
    // any resize event.
    if (imgUp_.size() != size()) {
        imgUp_ = face(size(), false);
        imgDn_ = face(size(), true);
    }
    p.drawPixmap(0, 0, down_ ? imgDn_ : imgUp_);
    p.setFont(font());
    p.setPen(captionColor_);
    // TextDontClip lets a caption wider than the button draw past captionRect_.
    p.drawText(captionRect_, Qt::AlignCenter | Qt::TextDontClip, caption_);
    if (focusFrame_ && hasFocus()) {
        // Where Tab has put the focus.
        p.setPen(QPen(captionColor_, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3.5, 3.5, width() - 7.0, height() - 7.0), 2, 2);
    }
}

void FaceButton::loadProperties(const QVariantMap& store) {
    // The font is set before the caption so that setCaption centres with the loaded font.
    if (store.contains(QStringLiteral("Font"))) setFont(store.value(QStringLiteral("Font")).value<QFont>());
    setCaption(store.value(QStringLiteral("Caption"), QStringLiteral("Ncommand")).toString());
    // Both colours are assigned directly, without propertyChanged.
    dnColor_ = store.value(QStringLiteral("DnColor"), kDefaultDnColor).value<QColor>();
    upColor_ = store.value(QStringLiteral("UpColor"), kDefaultUpColor).value<QColor>();
    setEnabled(store.value(QStringLiteral("Enabled"), true).toBool());
    // Sets the caption colour from the loaded UpColor and the enabled state, which the direct
    // assignments above did not do.
    applyEnabledColour();
    centreCaption();
}

QVariantMap FaceButton::saveProperties() const {
    QVariantMap m;
    // The font is saved only when it was set on this widget, not when it is inherited from the
    // parent.
    if (testAttribute(Qt::WA_SetFont)) m.insert(QStringLiteral("Font"), font());
    // Only non-default values are written, so an untouched button saves an empty map.
    if (caption_ != QStringLiteral("Ncommand")) m.insert(QStringLiteral("Caption"), caption_);
    if (dnColor_ != kDefaultDnColor) m.insert(QStringLiteral("DnColor"), dnColor_);
    if (upColor_ != kDefaultUpColor) m.insert(QStringLiteral("UpColor"), upColor_);
    if (!isEnabled()) m.insert(QStringLiteral("Enabled"), false);
    return m;
}

// The fixed size in units is 255 / 15 = 17 px wide and 270 / 15 = 18 px high.
CloseBox::CloseBox(QWidget* parent) : QWidget(parent) {
    // Whatever size the container asks for, the box keeps its own.
    setFixedSize(unitsToPixels(kWidthUnits), unitsToPixels(kHeightUnits));
}

void CloseBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width() - 1.0, height() - 1.0);
    p.setPen(QColor(0x10, 0x24, 0x48));
    // Red while held, blue at rest.
    p.setBrush(down_ ? QColor(0xb0, 0x30, 0x30) : QColor(0x23, 0x4f, 0x91));
    p.drawRoundedRect(r, 3, 3);
    p.setPen(QPen(Qt::white, 2));
    // The cross runs corner to corner, 5 px in from each side.
    const double m = 5;
    p.drawLine(QPointF(m, m), QPointF(width() - m, height() - m));
    p.drawLine(QPointF(width() - m, m), QPointF(m, height() - m));
}

void CloseBox::mousePressEvent(QMouseEvent*) {
    down_ = true;
    update();
}

void CloseBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasDown = down_;
    down_ = false;
    update();
    // Clicks by the same rule as FaceButton: pressed here, left button, released inside.
    if (wasDown && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace ql480::gui
