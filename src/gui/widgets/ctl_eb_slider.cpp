/*
 * A slider control whose lengths are kept in twips: the stored value maps linearly to a thumb
 * offset along the groove, and mouse clicks or drags map the offset back to a value. Setters keep
 * min_ <= stored_ <= max_ and report each property by name through propertyChanged, while Changed
 * follows a new value from setValue or the mouse. updatePosition must run after anything that
 * alters the range, the value, the thumb width, the orientation or the size, since painting and
 * the press hit test read thumbOffset_. loadProperties and saveProperties exchange the non-default
 * properties with a map.
 */
#include "gui/widgets/ctl_eb_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "gui/widgets/twips.h"

namespace ql480::gui {

ctlEBSlider::ctlEBSlider(QWidget* parent) : QWidget(parent) {
    sliderColor_ = palette().color(QPalette::Button);
    setOrientation(0);
    setBorderStyle(0);
    updatePosition();
}

// Orientation 1 reverses the reading: with Min 0 and Max 10, a stored 3 reads as 7, so the top end
// of a vertical slider reads Max.
int ctlEBSlider::value() const { return orientation_ == 1 ? max_ + min_ - stored_ : stored_; }

// The control's length along its orientation, converted from pixels to twips.
int ctlEBSlider::grooveLength() const {
    return pixelsToTwips(orientation_ == 1 ? height() : width());
}

QRect ctlEBSlider::thumbRect() const {
    // The twip offset is rounded to pixels: 600 twips gives 40 px.
    const int along = static_cast<int>(std::lround(thumbOffset_ / kTwipsPerPixel));
    const int length = twipsToPixels(sliderWidth_);
    if (orientation_ == 1) return {0, along, std::max(1, width() - 1), length};
    return {along, 0, length, std::max(1, height() - 1)};
}

// A zero range returns early and leaves the last offset. E.g. a 100 px wide horizontal slider has
// l = 1500 twips; with thumb width 300, Min 0, Max 10 and stored 5 the offset is (1500 - 300) / 10
// * 5 = 600 twips.
void ctlEBSlider::updatePosition() {
    if (max_ == min_) return;
    const double l = grooveLength();
    const double t = sliderWidth_;
    thumbOffset_ = (l - t) / (max_ - min_) * (stored_ - min_);
    update();
}

void ctlEBSlider::setMin(int NewValue) {
    // A Min above Max is ignored; a Min equal to Max is kept and leaves the thumb where it was, as
    // updatePosition stops on a zero range.
    if (NewValue > max_) return;
    min_ = NewValue;
    emit propertyChanged(QStringLiteral("Min"));
    if (stored_ < min_) {
        stored_ = min_;
        emit propertyChanged(QStringLiteral("Value"));
    }
    updatePosition();
}

void ctlEBSlider::setMax(int NewValue) {
    // Max must stay strictly above Min; otherwise nothing changes and no signal is sent.
    if (NewValue <= min_) return;
    max_ = NewValue;
    emit propertyChanged(QStringLiteral("Max"));
    if (stored_ > max_) {
        stored_ = max_;
        emit propertyChanged(QStringLiteral("Value"));
    }
    updatePosition();
}

void ctlEBSlider::setValue(int NewValue) {
    // Out-of-range values are clamped rather than refused, and both signals fire even when the
    // value is unchanged.
    if (NewValue < min_) NewValue = min_;
    else if (NewValue > max_) NewValue = max_;
    stored_ = NewValue;
    emit propertyChanged(QStringLiteral("Value"));
    updatePosition();
    emit Changed();
}

void ctlEBSlider::setSliderWidth(int NewValue) {
    // The thumb must be shorter than the groove at the moment of the call, so the outcome depends
    // on the current size.
    if (NewValue >= grooveLength()) return;
    sliderWidth_ = NewValue;
    emit propertyChanged(QStringLiteral("SliderWidth"));
    updatePosition();
}

void ctlEBSlider::setSliderColor(const QColor& NewValue) {
    sliderColor_ = NewValue;
    emit propertyChanged(QStringLiteral("SliderColor"));
    update();
}

void ctlEBSlider::setBorderStyle(int NewValue) {
    borderStyle_ = NewValue;
    update();
}

void ctlEBSlider::setOrientation(int NewValue) {
    // Any value other than 1 means horizontal.
    orientation_ = NewValue == 1 ? 1 : 0;
    // The thumb is laid out again along the new direction.
    updatePosition();
}

void ctlEBSlider::resizeEvent(QResizeEvent*) { updatePosition(); }

void ctlEBSlider::paintEvent(QPaintEvent*) {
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
    // The control's own border.
    drawEdge(p, rect(), borderStyle_, pal);
}

double ctlEBSlider::pointerAlong(const QPointF& pos) const {
    return (orientation_ == 1 ? pos.y() : pos.x()) * kTwipsPerPixel;
}

// Sets the value from a thumb offset in twips and emits Changed only, not propertyChanged. E.g.
// with l = 1500, t = 300, Min 0, Max 10: a raw 680 stays 680, becomes 675 (45 px), perUnit is 120,
// and 675 / 120 = 5.625 rounds to a stored 6 under the default rounding mode.
void ctlEBSlider::moveFromMouse(double rawOffsetTwips) {
    const int l = grooveLength();
    const int t = sliderWidth_;
    if (max_ == min_ || l - t <= 0) return;  // no range to map onto
    // Whole twip, then whole pixels (multiples of 15 twips, truncated toward zero).
    long p = std::lrint(rawOffsetTwips);
    p = p / kTwipsPerPixel * kTwipsPerPixel;
    // Clamping to 0 through l - t keeps the whole thumb inside the groove.
    if (p < 0) p = 0;
    else if (p > l - t) p = l - t;
    thumbOffset_ = static_cast<double>(p);
    const double perUnit = static_cast<double>(l - t) / (max_ - min_);
    stored_ = min_ + static_cast<int>(std::nearbyint(p / perUnit));
    update();
    emit Changed();
}

void ctlEBSlider::mousePressEvent(QMouseEvent* event) {
    const double along = pointerAlong(event->position());
    const double t = sliderWidth_;
    // A press on the thumb only starts a drag; a press elsewhere centres the thumb on the pointer
    // at once.
    if (along >= thumbOffset_ && along < thumbOffset_ + t) {
        dragging_ = true;  // the thumb now follows moves with the left button held
        return;
    }
    moveFromMouse(along - t / 2);
}

void ctlEBSlider::mouseMoveEvent(QMouseEvent* event) {
    // Moves are followed only while dragging with the left button alone held.
    if (!dragging_ || event->buttons() != Qt::LeftButton) return;
    // Thumb offset plus the pointer's place within the thumb is the pointer's place along
    // the control.
    moveFromMouse(pointerAlong(event->position()) - sliderWidth_ / 2.0);
}

void ctlEBSlider::mouseReleaseEvent(QMouseEvent* event) {
    // The drag ends once no button is held, not at the release of one particular button.
    if (event->buttons() == Qt::NoButton) dragging_ = false;
}

void ctlEBSlider::loadProperties(const QVariantMap& store) {
    // Min and Max straight into the stored range, as the loader does, then Value.
    min_ = store.value(QStringLiteral("Min"), kDefaultMin).toInt();
    max_ = store.value(QStringLiteral("Max"), kDefaultMax).toInt();
    // Value is taken without clamping to the loaded Min and Max, and no signal is sent.
    stored_ = store.value(QStringLiteral("Value"), kDefaultValue).toInt();
    sliderWidth_ = store.value(QStringLiteral("SliderWidth"), kDefaultSliderWidth).toInt();
    sliderColor_ = store.value(QStringLiteral("SliderColor"), palette().color(QPalette::Button)).value<QColor>();
    // Border and orientation go through their setters, which repaint and lay the thumb out again.
    setBorderStyle(store.value(QStringLiteral("BorderStyle"), 0).toInt());
    setOrientation(store.value(QStringLiteral("Orientation"), 0).toInt());
    updatePosition();
}

// Only properties that differ from their defaults are written, so an untouched slider saves an
// empty map; the colour default is the palette's current Button colour.
QVariantMap ctlEBSlider::saveProperties() const {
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
