/*
 * A slider that maps a stored integer between Min and Max onto a thumb offset measured in size
 * units along the groove, 15 units to a pixel. Mouse presses, drags and the arrow, Home and End
 * keys change the value; valueChanged reports each new value, while propertyChanged names each
 * property a setter changed. Every change of range, value, thumb width, orientation or size reruns
 * updatePosition, since painting and the press hit test read thumbOffset_. A vertical slider
 * stores its number upside down, and value() turns it back.
 */
#include "gui/widgets/snap_slider.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gui/widgets/size_units.h"

namespace ql480::gui {

SnapSlider::SnapSlider(QWidget* parent) : QWidget(parent) {
    sliderColor_ = palette().color(QPalette::Button);
    setFocusPolicy(Qt::StrongFocus);
    setOrientation(0);
    setBorderStyle(0);
    updatePosition();
}

// For orientation 1 the reading is Max + Min - stored: with Min 0 and Max 10, a stored 2 reads 8,
// so the top of a vertical slider reads Max.
int SnapSlider::value() const { return orientation_ == 1 ? max_ + min_ - stored_ : stored_; }

int SnapSlider::grooveLength() const {
    // The groove length in units: a 100 px control is 1500 units.
    return pixelsToUnits(orientation_ == 1 ? height() : width());
}

QRect SnapSlider::thumbRect() const {
    // Units to pixels: an offset of 600 units is drawn at pixel 40.
    const int along = static_cast<int>(std::lround(thumbOffset_ / kUnitsPerPixel));
    const int length = unitsToPixels(sliderWidth_);
    if (orientation_ == 1) return {0, along, std::max(1, width() - 1), length};
    return {along, 0, length, std::max(1, height() - 1)};
}

void SnapSlider::updatePosition() {
    // With Min equal to Max there is nothing to map and the old offset stays. Otherwise, e.g. l =
    // 1500, thumb 300, Min 0, Max 10 and stored 5 give (1500 - 300) / 10 * 5 = 600.
    if (max_ == min_) return;
    const double l = grooveLength();
    const double t = sliderWidth_;
    thumbOffset_ = (l - t) / (max_ - min_) * (stored_ - min_);
    update();
}

void SnapSlider::setMin(int newValue) {
    // Min may reach Max but not pass it; a refused value sends no signal.
    if (newValue > max_) return;
    min_ = newValue;
    emit propertyChanged(QStringLiteral("Min"));
    if (stored_ < min_) {
        stored_ = min_;
        emit propertyChanged(QStringLiteral("Value"));
    }
    updatePosition();
}

void SnapSlider::setMax(int newValue) {
    // Max must stay strictly above Min.
    if (newValue <= min_) return;
    max_ = newValue;
    emit propertyChanged(QStringLiteral("Max"));
    if (stored_ > max_) {
        stored_ = max_;
        emit propertyChanged(QStringLiteral("Value"));
    }
    updatePosition();
}

void SnapSlider::setValue(int newValue) {
    // Out-of-range values are clamped rather than refused, and both signals fire even if the
    // stored number is unchanged.
    if (newValue < min_) newValue = min_;
    else if (newValue > max_) newValue = max_;
    stored_ = newValue;
    emit propertyChanged(QStringLiteral("Value"));
    updatePosition();
    emit valueChanged();
}

void SnapSlider::setSliderWidth(int newValue) {
    // The thumb must be shorter than the groove at its present size.
    if (newValue >= grooveLength()) return;
    sliderWidth_ = newValue;
    emit propertyChanged(QStringLiteral("SliderWidth"));
    updatePosition();
}

void SnapSlider::setSliderColor(const QColor& newValue) {
    sliderColor_ = newValue;
    emit propertyChanged(QStringLiteral("SliderColor"));
    update();
}

void SnapSlider::setBorderStyle(int newValue) {
    borderStyle_ = newValue;
    update();
}

void SnapSlider::setOrientation(int newValue) {
    // Any value but 1 selects horizontal.
    orientation_ = newValue == 1 ? 1 : 0;
    // The thumb is laid out again along the new direction.
    updatePosition();
}

void SnapSlider::resizeEvent(QResizeEvent*) { updatePosition(); }

void SnapSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width() - 1;   // one pixel less, as the groove and thumb are laid out
    const int h = height() - 1;
    const QPalette pal = palette();
    // Groove: shadow line with the highlight line under it.
    if (orientation_ == 1) {
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(w / 2, 1, w / 2, h - 1);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(w / 2 + 1, 1, w / 2 + 1, h - 1);
    } else {
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(1, h / 2, w - 1, h / 2);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(1, h / 2 + 1, w - 1, h / 2 + 1);
    }
    // Thumb: filled with SliderColor, raised inner edge.
    const QRect thumb = thumbRect();
    p.fillRect(thumb, sliderColor_);
    drawEdge(p, thumb, EdgeRaisedInner, pal);
    // The dotted frame inside the thumb marks keyboard focus.
    if (focusFrame_ && hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(thumb.adjusted(2, 2, -3, -3));
    }
    // The control's own border.
    drawEdge(p, rect(), borderStyle_, pal);
}

void SnapSlider::keyPressEvent(QKeyEvent* event) {
    // Steps in what Value reads: up and right towards Max, down and left towards Min.
    int wanted = value();
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up: wanted += 1; break;
        case Qt::Key_Left:
        case Qt::Key_Down: wanted -= 1; break;
        case Qt::Key_Home: wanted = min_; break;
        case Qt::Key_End: wanted = max_; break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    // A key step shows the focus frame even when the mouse gave the focus.
    focusFrame_ = true;
    // E.g. vertical, Min 0, Max 10, stored 3 reads 7; Up gives 8, which is written back as 10 + 0
    // - 8 = 2.
    wanted = std::clamp(wanted, min_, max_);
    // At either end the value does not change, and only a repaint follows, to show the focus
    // frame.
    if (wanted == value()) {
        update();
        return;
    }
    // Value is written as the stored number; a vertical slider reads it the other way round.
    setValue(orientation_ == 1 ? max_ + min_ - wanted : wanted);
}

void SnapSlider::focusInEvent(QFocusEvent* event) {
    // Only Tab and Backtab turn the frame on.
    focusFrame_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void SnapSlider::focusOutEvent(QFocusEvent* event) {
    focusFrame_ = false;
    update();
    QWidget::focusOutEvent(event);
}

double SnapSlider::pointerAlong(const QPointF& pos) const {
    return (orientation_ == 1 ? pos.y() : pos.x()) * kUnitsPerPixel;
}

void SnapSlider::moveFromMouse(double rawOffset) {
    const int l = grooveLength();
    const int t = sliderWidth_;
    if (max_ == min_ || l - t <= 0) return;  // no range to map onto
    // Whole twip, then whole pixels (multiples of 15 twips, truncated toward zero).
    long p = std::lrint(rawOffset);
    p = p / kUnitsPerPixel * kUnitsPerPixel;
    // The offset is kept between 0 and l - t so the thumb stays inside the groove.
    if (p < 0) p = 0;
    else if (p > l - t) p = l - t;
    thumbOffset_ = static_cast<double>(p);
    const double perUnit = static_cast<double>(l - t) / (max_ - min_);
    // stored_ counts from the top or left, so a vertical slider's value() reverses it.
    stored_ = min_ + static_cast<int>(std::nearbyint(p / perUnit));
    update();
    emit valueChanged();
}

void SnapSlider::mousePressEvent(QMouseEvent* event) {
    const double along = pointerAlong(event->position());
    const double t = sliderWidth_;
    // A press on the thumb only starts dragging; elsewhere the thumb's centre jumps to the
    // pointer.
    if (along >= thumbOffset_ && along < thumbOffset_ + t) {
        dragging_ = true;  // the thumb now follows moves with the left button held
        return;
    }
    moveFromMouse(along - t / 2);
}

void SnapSlider::mouseMoveEvent(QMouseEvent* event) {
    // Dragging follows only while the left button alone is held.
    if (!dragging_ || event->buttons() != Qt::LeftButton) return;
    // Thumb offset plus the pointer's place within the thumb is the pointer's place along
    // the control.
    moveFromMouse(pointerAlong(event->position()) - sliderWidth_ / 2.0);
}

void SnapSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging ends once every button is up.
    if (event->buttons() == Qt::NoButton) dragging_ = false;
}

void SnapSlider::loadProperties(const QVariantMap& store) {
    // Min and Max straight into the stored range, as the loader does, then Value.
    min_ = store.value(QStringLiteral("Min"), kDefaultMin).toInt();
    max_ = store.value(QStringLiteral("Max"), kDefaultMax).toInt();
    // Value is not clamped to the loaded range, and no signal is sent.
    stored_ = store.value(QStringLiteral("Value"), kDefaultValue).toInt();
    sliderWidth_ = store.value(QStringLiteral("SliderWidth"), kDefaultSliderWidth).toInt();
    sliderColor_ = store.value(QStringLiteral("SliderColor"), palette().color(QPalette::Button)).value<QColor>();
    // Border and orientation go through their setters, which repaint.
    setBorderStyle(store.value(QStringLiteral("BorderStyle"), 0).toInt());
    setOrientation(store.value(QStringLiteral("Orientation"), 0).toInt());
    updatePosition();
}

// Writes only properties that differ from their defaults; SliderColor is compared with the
// palette's current Button colour.
QVariantMap SnapSlider::saveProperties() const {
    QVariantMap m;
    if (min_ != kDefaultMin) m.insert(QStringLiteral("Min"), min_);
    if (max_ != kDefaultMax) m.insert(QStringLiteral("Max"), max_);
    if (stored_ != kDefaultValue) m.insert(QStringLiteral("Value"), stored_);
    if (sliderWidth_ != kDefaultSliderWidth) m.insert(QStringLiteral("SliderWidth"), sliderWidth_);
    if (sliderColor_ != palette().color(QPalette::Button)) m.insert(QStringLiteral("SliderColor"), sliderColor_);
    if (borderStyle_ != 0) m.insert(QStringLiteral("BorderStyle"), borderStyle_);
    if (orientation_ != 0) m.insert(QStringLiteral("Orientation"), orientation_);
    return m;
}

}  // namespace ql480::gui
